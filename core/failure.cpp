/*
 * Names the kind of a caught exception for a diagnostic, and shortens a compiler-given source file
 * name to its path below the project folder.
 */
#include "core/failure.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/registry_error.h"

namespace velmo {

std::string failure_kind_name(const std::exception& e) {
  if (auto* f = dynamic_cast<const Failure*>(&e)) {
    switch (f->kind()) {
      case FailureKind::runtime: return "RuntimeFailure";
      case FailureKind::permission: return "PermissionFailure";
      case FailureKind::invalid_value: return "InvalidValueFailure";
    }
  }
  if (auto* r = dynamic_cast<const RegistryError*>(&e)) return registry_error_kind_name(r->kind());
  // A filesystem_error is also a system_error, so it has to be tested first or it would be named
  // SystemError.
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&e)) return "FilesystemError";
  if (dynamic_cast<const std::system_error*>(&e)) return "SystemError";
  if (dynamic_cast<const std::invalid_argument*>(&e)) return "InvalidArgument";
  if (dynamic_cast<const std::out_of_range*>(&e)) return "OutOfRange";
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "BadAlloc";
  return "Exception";
}

std::string source_unit(const char* file_name) {
  std::string_view f(file_name);
  // Markers are tried in this order and the first one found wins. Example: in
  // "/src/core/cleaner.h", rfind of "/core/" is 4, and the text after that slash is
  // "core/cleaner.h". With no marker, the name comes back whole.
  for (std::string_view top : {"/app/", "/core/", "/platform/", "\\app\\", "\\core\\", "\\platform\\"}) {
    if (auto at = f.rfind(top); at != std::string_view::npos) return std::string(f.substr(at + 1));
  }
  return std::string(f);
}

}  // namespace velmo
