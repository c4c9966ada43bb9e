// velmorastine-web: the page and the bridge served on 127.0.0.1, for browser tests and for users
// who prefer a browser. Prints one line with the address (and this run's token) and serves
// until it is stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/resource_path.h"
#include "app/web_server.h"
#include "app/web_token.h"
#include "platform/env.h"

namespace {

constexpr const char* USAGE =
    "Użycie: velmorastine-web [--ui-dir FOLDER] [--port NUMER]\n"
    "  --ui-dir  folder strony (z index.html); domyślnie ui/ w $VELMO_RESOURCE_DIR,\n"
    "            a bez tej zmiennej ui/ obok programu\n"
    "  --port    port na 127.0.0.1; domyślnie dowolny wolny\n";

struct Options {
  std::filesystem::path ui_dir;
  uint16_t port = 0;
};

std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--ui-dir" || arg == "--port") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--ui-dir") {
        o.ui_dir = value;
        continue;
      }
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return std::nullopt;
      o.port = static_cast<uint16_t>(port);
      continue;
    }
    return std::nullopt;
  }
  if (o.ui_dir.empty()) {
    if (auto base = velmo::get_env("VELMO_RESOURCE_DIR"); base && !base->empty())
      o.ui_dir = std::filesystem::path(*base) / "ui";
    else
      o.ui_dir = velmo::resource_path("ui");
  }
  return o;
}

// The bridge is never destroyed (a background scan may be running), so a stop request ends the
// process at once instead of unwinding.
void stop_now(int) {
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::cerr << USAGE;
    return 2;
  }
  std::signal(SIGINT, stop_now);
  std::signal(SIGTERM, stop_now);
  std::signal(SIGPIPE, SIG_IGN);  // a browser closing a connection mid-answer is no failure

  if (!std::filesystem::is_regular_file(options->ui_dir / "index.html"))
    std::cerr << "velmorastine-web: brak strony " << (options->ui_dir / "index.html").string()
              << "\n";

  velmo::Api* api = nullptr;
  std::unique_ptr<velmo::WebServer> server;
  try {
    api = new velmo::Api();  // lives until the process ends
    server = std::make_unique<velmo::WebServer>(
        *api, velmo::WebServerOptions{options->ui_dir, options->port}, velmo::random_token_hex(16));
    server->bind();
  } catch (const std::exception& e) {
    std::cerr << "velmorastine-web: nie udało się uruchomić: " << e.what() << "\n";
    return 1;
  }
  // One line, flushed: scripts wait for it before they connect.
  std::cout << "Velmorastine: " << server->address() << std::endl;
  const bool served = server->run();
  std::cout.flush();
  _exit(served ? 0 : 1);
}
