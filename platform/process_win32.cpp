#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/win32_error.h"

namespace velmo {
namespace {

using Clock = std::chrono::steady_clock;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(HANDLE h) {
    reset();
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
    return *this;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

[[noreturn]] void fail_last_error() {
  throw win32_error(GetLastError());
}

// An anonymous pipe cannot be read with a time-out, so the read end is a uniquely named pipe
// opened for overlapped reading; the child's end is an ordinary inheritable handle.
void make_pipe(Handle& read_end, Handle& write_end) {
  static std::atomic<unsigned long> counter{0};
  const std::wstring name = L"\\\\.\\pipe\\velmorastine-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(++counter);
  read_end = CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0,
      nullptr);
  if (!read_end) fail_last_error();
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  write_end = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
  if (!write_end) fail_last_error();
}

// One output of the child, read with overlapped I/O so both outputs and the time-out are
// served by one wait.
struct Reader {
  HANDLE pipe = nullptr;
  std::string* sink = nullptr;
  Handle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  OVERLAPPED ov{};
  std::vector<char> buf = std::vector<char>(65536);  // on the heap: callers' threads may be small
  bool open = true;
  bool pending = false;

  void start() {
    ov = OVERLAPPED{};
    ov.hEvent = event.get();
    if (ReadFile(pipe, buf.data(), static_cast<DWORD>(buf.size()), nullptr, &ov) ||
        GetLastError() == ERROR_IO_PENDING) {
      pending = true;  // a read that completed at once still signals the event
    } else {
      open = false;  // ERROR_BROKEN_PIPE: the child's end is closed
    }
  }
  void finish() {
    DWORD got = 0;
    pending = false;
    if (GetOverlappedResult(pipe, &ov, &got, FALSE))
      sink->append(buf.data(), got);
    else
      open = false;
  }
  // Cancels a read still in progress and waits until the system has let go of the buffer.
  void cancel() {
    if (!pending) return;
    CancelIoEx(pipe, &ov);
    DWORD got = 0;
    GetOverlappedResult(pipe, &ov, &got, TRUE);
    pending = false;
  }
};

DWORD remaining_ms(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
}

// Reads both outputs until each is closed; false when the deadline passes first.
bool drain(Reader* readers, const std::optional<Clock::time_point>& deadline) {
  for (;;) {
    HANDLE events[2];
    Reader* owners[2];
    DWORD n = 0;
    for (int i = 0; i < 2; ++i) {
      Reader& r = readers[i];
      if (r.open && !r.pending) r.start();
      if (r.pending) {
        events[n] = r.event.get();
        owners[n++] = &r;
      }
    }
    if (n == 0) return true;
    const DWORD w = WaitForMultipleObjects(n, events, FALSE, remaining_ms(deadline));
    if (w == WAIT_TIMEOUT) return false;
    if (w >= WAIT_OBJECT_0 + n) fail_last_error();
    owners[w - WAIT_OBJECT_0]->finish();
  }
}

// Lets the child inherit exactly the given handles, not every inheritable handle that
// another thread of this process happens to hold at that moment.
class InheritList {
 public:
  explicit InheritList(std::initializer_list<HANDLE> handles) : handles_(handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) fail_last_error();
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      fail_last_error();
    }
  }
  ~InheritList() { DeleteProcThreadAttributeList(list_); }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

class Win32ProcessRunner final : public ProcessRunner {
 public:
  ProcessResult run(const ProcessRequest& request) override {
    const bool capture = request.capture && request.wait;
    // CreateProcessW may write into the command line, so it gets its own buffer.
    std::wstring command = utf8_to_wide(windows_command_line(request.program, request.args));

    Handle out_r, out_w, err_r, err_w, nul;
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    DWORD flags = request.creation_flags;
    std::optional<InheritList> inherit;
    if (capture) {
      make_pipe(out_r, out_w);
      make_pipe(err_r, err_w);
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                        OPEN_EXISTING, 0, nullptr);
      if (!nul) fail_last_error();
      si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
      si.StartupInfo.hStdInput = nul.get();
      si.StartupInfo.hStdOutput = out_w.get();
      si.StartupInfo.hStdError = err_w.get();
      inherit.emplace(std::initializer_list<HANDLE>{nul.get(), out_w.get(), err_w.get()});
      si.lpAttributeList = inherit->get();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION pi{};
    // No application name: the system searches for the program as a command line would.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, capture ? TRUE : FALSE, flags,
                        nullptr, nullptr, &si.StartupInfo, &pi)) {
      fail_last_error();
    }
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);
    out_w.reset();
    err_w.reset();
    nul.reset();

    ProcessResult result;
    if (!request.wait) return result;

    std::optional<Clock::time_point> deadline;
    if (request.timeout) deadline = Clock::now() + *request.timeout;
    bool in_time = true;
    if (capture) {
      Reader readers[2];
      readers[0].pipe = out_r.get();
      readers[0].sink = &result.out;
      readers[1].pipe = err_r.get();
      readers[1].sink = &result.err;
      try {
        in_time = drain(readers, deadline);
      } catch (...) {
        TerminateProcess(process.get(), 1);
        for (auto& r : readers) r.cancel();
        throw;
      }
      if (!in_time) {
        TerminateProcess(process.get(), 1);
        for (auto& r : readers) r.cancel();
      }
    }
    if (in_time && WaitForSingleObject(process.get(), remaining_ms(deadline)) != WAIT_OBJECT_0) {
      in_time = false;
      TerminateProcess(process.get(), 1);
    }
    if (!in_time) {
      WaitForSingleObject(process.get(), 5000);
      result.timed_out = true;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) result.exit_code = code;
    return result;
  }
};

}  // namespace

ProcessRunner& real_process_runner() {
  static Win32ProcessRunner runner;
  return runner;
}

}  // namespace velmo
