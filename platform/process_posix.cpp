#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/process.h"

extern char** environ;

namespace velmo {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int* out() { return &fd_; }

 private:
  int fd_ = -1;
};

[[noreturn]] void fail(int err) {
  throw std::system_error(err, std::generic_category());
}

void make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  // Close-on-exec: the child gets only the copies placed on its descriptors 1 and 2, so a
  // second child started meanwhile cannot hold this pipe open.
  if (::pipe2(fds, O_CLOEXEC) != 0) fail(errno);
  *read_end.out() = fds[0];
  *write_end.out() = fds[1];
}

class SpawnActions {
 public:
  SpawnActions() {
    if (int e = posix_spawn_file_actions_init(&a_)) fail(e);
  }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  void dup2(int from, int to) {
    if (int e = posix_spawn_file_actions_adddup2(&a_, from, to)) fail(e);
  }
  void open(int fd, const char* path, int flags) {
    if (int e = posix_spawn_file_actions_addopen(&a_, fd, path, flags, 0)) fail(e);
  }
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_;
};

std::int64_t exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

int wait_blocking(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

// Milliseconds left before `deadline`, rounded up so a poll never wakes a hair too early.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

// Reads both outputs until each is closed or the deadline passes; both at once, so a child
// that fills one pipe while we wait on the other never blocks. False: the deadline passed.
bool drain(Fd& out_fd, Fd& err_fd, std::string& out, std::string& err,
           const std::optional<Clock::time_point>& deadline) {
  Fd* fds[2] = {&out_fd, &err_fd};
  std::string* sinks[2] = {&out, &err};
  char buf[65536];
  for (;;) {
    pollfd pfds[2];
    int which[2];
    nfds_t n = 0;
    for (int i = 0; i < 2; ++i) {
      if (fds[i]->get() < 0) continue;
      pfds[n] = {fds[i]->get(), POLLIN, 0};
      which[n++] = i;
    }
    if (n == 0) return true;
    int wait_ms = -1;
    if (deadline) {
      wait_ms = remaining_ms(*deadline);
      if (wait_ms == 0) return false;
    }
    const int r = ::poll(pfds, n, wait_ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    for (nfds_t k = 0; k < n; ++k) {
      if (pfds[k].revents == 0) continue;
      const int i = which[k];
      const ssize_t got = ::read(fds[i]->get(), buf, sizeof buf);
      if (got > 0)
        sinks[i]->append(buf, static_cast<size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        fds[i]->reset();
    }
  }
}

// Waits for the child to end by the deadline; false when it is still running then.
bool wait_until(pid_t pid, Clock::time_point deadline, int& status) {
  auto nap = std::chrono::milliseconds(1);
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;  // nothing left to wait for
    const auto now = Clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(nap, deadline - now));
    if (nap < std::chrono::milliseconds(20)) nap *= 2;
  }
}

class PosixProcessRunner final : public ProcessRunner {
 public:
  ProcessResult run(const ProcessRequest& request) override {
    const bool capture = request.capture && request.wait;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Fd out_r, out_w, err_r, err_w;
    SpawnActions actions;
    // The child never reads our standard input: a host may be speaking a protocol on it.
    actions.open(0, "/dev/null", O_RDONLY);
    if (capture) {
      make_pipe(out_r, out_w);
      make_pipe(err_r, err_w);
      actions.dup2(out_w.get(), 1);
      actions.dup2(err_w.get(), 2);
    }
    pid_t pid = 0;
    if (int e = ::posix_spawnp(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(),
                               environ)) {
      fail(e);
    }
    out_w.reset();
    err_w.reset();

    ProcessResult result;
    if (!request.wait) {
      // Reaped in the background so a detached start leaves no zombie behind.
      std::thread([pid] { wait_blocking(pid); }).detach();
      return result;
    }
    std::optional<Clock::time_point> deadline;
    if (request.timeout) deadline = Clock::now() + *request.timeout;

    bool in_time = true;
    if (capture) {
      try {
        in_time = drain(out_r, err_r, result.out, result.err, deadline);
      } catch (...) {
        ::kill(pid, SIGKILL);
        wait_blocking(pid);
        throw;
      }
    }
    int status = 0;
    if (in_time) {
      if (deadline)
        in_time = wait_until(pid, *deadline, status);
      else
        status = wait_blocking(pid);
    }
    if (!in_time) {
      ::kill(pid, SIGKILL);
      status = wait_blocking(pid);
      result.timed_out = true;
    }
    result.exit_code = exit_code_of(status);
    return result;
  }
};

}  // namespace

ProcessRunner& real_process_runner() {
  static PosixProcessRunner runner;
  return runner;
}

}  // namespace velmo
