#pragma once
// The system tools: a fixed catalogue of Windows programs, settings pages and folders, opened
// through the shell or started directly, with the consent prompt where a tool needs
// administrator rights and the program does not have them.
#include <cstdint>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/json.h"
#include "platform/os.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace velmo {

// Windows' own values. <windows.h> defines the same names as macros of the same values; a
// file that has included it uses those.
#ifndef SW_HIDE
inline constexpr std::int32_t SW_HIDE = 0;
#endif
#ifndef SW_SHOWNORMAL
inline constexpr std::int32_t SW_SHOWNORMAL = 1;
#endif
#ifndef SEE_MASK_NOCLOSEPROCESS
inline constexpr std::uint32_t SEE_MASK_NOCLOSEPROCESS = 0x40;
#endif
#ifndef INFINITE
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFF;
#endif
#ifndef ERROR_CANCELLED
inline constexpr std::uint32_t ERROR_CANCELLED = 1223;
#endif

// How an elevated start behaves; given by name: {.wait = true, .hidden = true}.
struct ElevatedStart {
  bool wait = false;    // wait for the program's end and fail on a non-zero exit code
  bool hidden = false;  // start it with its window hidden
};

class ToolsService {
 public:
  explicit ToolsService(Shell& shell = real_shell(),
                        ProcessRunner& processes = real_process_runner(),
                        bool is_windows = IS_WINDOWS)
      : shell_(shell), processes_(processes), is_windows_(is_windows) {}

  // Opens the tool named by `tool_id` (a JSON text) and answers {"message": ...}.
  static constexpr OpSite RUN_SITE = op_site("ToolsService::run");
  Json run(const Json& tool_id);

  // Asked afresh each time; false outside Windows without asking the shell.
  bool _is_admin();
  // Opens `target` by its shell association; fails with a RuntimeFailure naming it.
  void _shell_open(const std::string& target,
                   const std::optional<std::string>& parameters = std::nullopt);
  // Starts `executable` through the consent prompt ("runas"); an empty `parameters` gives the
  // shell no parameter text at all.
  bool _run_elevated(const std::string& executable, const std::string& parameters = "",
                     ElevatedStart how = {});
  void _settings(const std::string& uri);

 private:
  void _flush_dns();
  void _start_direct(const char* program, std::initializer_list<const char*> args);

  Shell& shell_;
  ProcessRunner& processes_;
  bool is_windows_;
};

}  // namespace velmo
