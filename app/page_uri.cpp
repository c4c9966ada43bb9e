/*
 * Builds the page's file URI with GLib and compares URIs, ignoring any fragment.
 */
#include "app/page_uri.h"

#include <glib.h>

#include <stdexcept>

namespace velmo {

std::string file_uri(const std::string& absolute_path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(absolute_path.c_str(), nullptr, &error);
  // The GLib error message is thrown; a missing error falls back to fixed text.
  if (uri == nullptr) {
    std::string message = error != nullptr ? error->message : "g_filename_to_uri failed";
    g_clear_error(&error);
    throw std::runtime_error(message);
  }
  std::string result(uri);
  g_free(uri);
  return result;
}

bool is_page_uri(std::string_view uri, std::string_view page_uri) {
  if (page_uri.empty()) return false;
  const size_t hash = uri.find('#');
  if (hash != std::string_view::npos) uri = uri.substr(0, hash);
  return uri == page_uri;
}

}  // namespace velmo
