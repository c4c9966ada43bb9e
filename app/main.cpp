// velmorastine: the desktop program. Builds the bridge, opens the one window on the local page
// and runs until the window is closed.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/api.h"
#include "app/page_uri.h"
#include "app/resource_path.h"
#include "app/test_hooks.h"
#include "app/window_gtk.h"

namespace {

// Start-up failed before any window: say why on stderr, and in a dialog when there is a display
// (someone who started the program from a menu would otherwise see nothing at all).
int report_startup_failure(const std::string& reason) {
  std::cerr << velmo::APP_NAME << ": nie udało się uruchomić programu: " << reason << std::endl;
  if (gtk_init_check(nullptr, nullptr)) {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                               "Nie udało się uruchomić programu %s.", velmo::APP_NAME);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Velmorastine – błąd uruchomienia");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }
  return 1;
}

// Ends the process without running destructors: the bridge and a scan thread that may still be
// running stay untouched, and closing the window ends the program at once.
[[noreturn]] void end_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

int main() {
  velmo::Api* api = nullptr;  // never destroyed, see end_process
  try {
    velmo::test_hooks::before_bridge();
    api = new velmo::Api();
  } catch (const std::exception& e) {
    end_process(report_startup_failure(e.what()));
  }

  velmo::WindowSettings settings;
  try {
    settings.title = velmo::APP_NAME;
    settings.page_uri = velmo::file_uri(velmo::resource_path("ui/index.html"));
    settings.width = 1440;
    settings.height = 900;
    settings.min_width = 1120;
    settings.min_height = 720;
    settings.resizable = true;
    settings.framed = true;
    settings.background = "#0b0d10";
    settings.debug = false;
    const std::string icon = velmo::resource_path("assets/Velmorastine.ico");
    std::error_code ec;
    if (std::filesystem::is_regular_file(icon, ec)) settings.icon_path = icon;
  } catch (const std::exception& e) {
    end_process(report_startup_failure(e.what()));
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << velmo::APP_NAME
              << ": nie można otworzyć okna: brak dostępu do ekranu (sprawdź zmienną DISPLAY)."
              << std::endl;
    end_process(1);
  }
  velmo::run_window(*api, settings);
  end_process(velmo::test_hooks::exit_code());
}
