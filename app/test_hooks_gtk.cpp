// Test builds only. Environment variables read here:
//   VELMO_TEST_SCRIPT=file.js   body of an async JavaScript function, run in the page once it has
//                               loaded; its result is printed on stdout (texts as they are, other
//                               values as JSON) and the program quits (status 3 if it threw).
//   VELMO_TEST_FAIL_STARTUP=txt building the bridge fails with this message.
//   VELMO_TEST_TRACE=1          prints "velmo-test: first-reply <unix time in ns>" on stderr
//                               when the first bridge answer is handed to the page.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/test_hooks.h"
#include "core/failure.h"
#include "platform/env.h"

namespace velmo::test_hooks {
namespace {

int g_exit_code = 0;
bool g_script_started = false;
bool g_first_reply_seen = false;

void script_done(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value == nullptr) {
    std::fprintf(stderr, "velmo-test: script failed: %s\n", error ? error->message : "?");
    g_clear_error(&error);
    g_exit_code = 3;
  } else {
    gchar* text =
        jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
    std::printf("%s\n", text != nullptr ? text : "undefined");
    g_free(text);
    g_object_unref(value);
  }
  std::fflush(stdout);
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || g_script_started) return;
  g_script_started = true;
  std::ifstream in(*get_env("VELMO_TEST_SCRIPT"), std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "velmo-test: cannot read VELMO_TEST_SCRIPT\n");
    g_exit_code = 3;
    gtk_main_quit();
    return;
  }
  const std::string script = body.str();
  webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, script_done, nullptr);
}

}  // namespace

void before_bridge() {
  if (auto message = get_env("VELMO_TEST_FAIL_STARTUP")) throw RuntimeFailure(*message);
}

void watch(WebKitWebView* view) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (get_env("VELMO_TEST_SCRIPT"))
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

void reply_sent() {
  if (g_first_reply_seen || !get_env("VELMO_TEST_TRACE")) return;
  g_first_reply_seen = true;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  std::fprintf(stderr, "velmo-test: first-reply %lld\n", static_cast<long long>(ns));
}

int exit_code() {
  return g_exit_code;
}

}  // namespace velmo::test_hooks
