#include "app/resource_path.h"

#include "platform/text.h"

namespace velmo {

// The executable's folder comes from the platform file beside this one
// (resource_base_linux.cpp / resource_base_win32.cpp).
std::string executable_folder();

const std::string& resource_base() {
  static const std::string base = executable_folder();
  return base;
}

std::string resource_path(std::string_view relative) {
  return resource_path_below(resource_base(), relative, NATIVE_SEP);
}

std::string resource_path_below(std::string_view base, std::string_view relative, char sep) {
  return join_path(base, relative, sep);
}

}  // namespace velmo
