/*
 * Classifies a failed registry operation into one of three kinds. The message becomes the
 * exception text, and a numeric code defaults to 0 when the failure has no system code.
 */
#pragma once
// The three ways a registry operation fails; each carries the system's own description.
#include <stdexcept>
#include <string>

namespace velmo {

enum class RegistryErrorKind { not_found, access_denied, other };

class RegistryError : public std::runtime_error {
 public:
  RegistryError(RegistryErrorKind kind, const std::string& message, long code = 0)
      : std::runtime_error(message), kind_(kind), code_(code) {}
  RegistryErrorKind kind() const noexcept { return kind_; }
  long code() const noexcept { return code_; }

 private:
  RegistryErrorKind kind_;
  long code_;
};

// Any kind other than not_found and access_denied falls to the default name.
inline const char* registry_error_kind_name(RegistryErrorKind k) {
  switch (k) {
    case RegistryErrorKind::not_found: return "RegistryNotFound";
    case RegistryErrorKind::access_denied: return "RegistryAccessDenied";
    default: return "RegistryError";
  }
}

}  // namespace velmo
