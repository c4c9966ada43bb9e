// velmorastine-bridge: the bridge without a window. One JSON request per input line, one
// envelope per output line, for scripts, tests and users.
#include <cstdlib>
#include <memory>
#include <exception>
#include <iostream>
#include <string>

#include "app/dispatcher.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::unique_ptr<velmo::Api> api;
  try {
    api = std::make_unique<velmo::Api>();
  } catch (const std::exception& e) {
    std::cerr << "velmorastine-bridge: nie udało się uruchomić: " << e.what() << "\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::cout << velmo::to_compact_json(velmo::dispatch_request_text(*api, line)) << '\n'
              << std::flush;
  }
  // The bridge is never destroyed: a background scan may still run, and the process ends
  // here without waiting for it.
  std::cout.flush();
  std::_Exit(0);
}
