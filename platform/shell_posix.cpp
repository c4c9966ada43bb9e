#include <system_error>

#include "platform/shell.h"

namespace velmo {
namespace {

// No Windows shell here: nothing is started, and the starts fail instead of pretending.
class PosixShell final : public Shell {
 public:
  bool is_user_an_admin() override { return false; }

  std::int64_t shell_execute(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                             std::int32_t) override {
    throw std::system_error(std::make_error_code(std::errc::function_not_supported),
                            "ShellExecuteW");
  }

  ShellExecuteOutcome shell_execute_ex(const ShellExecuteInfo&) override {
    throw std::system_error(std::make_error_code(std::errc::function_not_supported),
                            "ShellExecuteExW");
  }

  // No start ever succeeds, so no handle ever reaches these.
  std::uint32_t wait_for(ShellHandle, std::uint32_t) override { return 0; }
  std::uint32_t get_exit_code(ShellHandle) override { return 0; }
  void close(ShellHandle) override {}
};

}  // namespace

Shell& real_shell() {
  static PosixShell shell;
  return shell;
}

}  // namespace velmo
