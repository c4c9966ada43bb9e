#pragma once
// The program's own failures (each carries a complete Polish sentence for the user) and the
// small record that names a service operation in a diagnostic.
#include <source_location>
#include <stdexcept>
#include <string>

namespace velmo {

enum class FailureKind { runtime, permission, invalid_value };

class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  FailureKind kind() const noexcept { return kind_; }

 private:
  FailureKind kind_;
};

struct RuntimeFailure : Failure {
  explicit RuntimeFailure(const std::string& m) : Failure(FailureKind::runtime, m) {}
};
struct PermissionFailure : Failure {
  explicit PermissionFailure(const std::string& m) : Failure(FailureKind::permission, m) {}
};
struct InvalidValueFailure : Failure {
  explicit InvalidValueFailure(const std::string& m) : Failure(FailureKind::invalid_value, m) {}
};

// Where a service operation lives, for the second level of a failure's diagnostic. Declared
// next to the operation it names, so the line points a reader at it.
struct OpSite {
  const char* unit;
  unsigned line;
  const char* operation;
};

consteval OpSite op_site(const char* operation,
                         std::source_location loc = std::source_location::current()) {
  return {loc.file_name(), static_cast<unsigned>(loc.line()), operation};
}

// The kind's name as the diagnostic spells it ("RuntimeFailure", "SystemError", ...).
std::string failure_kind_name(const std::exception& e);

// Shortens a compiler-given file name to its path below the project ("core/cleaner.h").
std::string source_unit(const char* file_name);

}  // namespace velmo
