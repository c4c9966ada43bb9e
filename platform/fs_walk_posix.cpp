// Folders as descriptors: every name below a start folder is resolved relative to its open
// parent (openat, fstatat, unlinkat), never through a full path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <system_error>

#include "platform/fs_walk.h"

namespace velmo {
namespace {

[[noreturn]] void fail(int err, std::string_view what) {
  throw std::system_error(err, std::generic_category(), std::string(what));
}

EntryKind kind_of_mode(mode_t m) {
  if (S_ISREG(m)) return EntryKind::file;
  if (S_ISDIR(m)) return EntryKind::folder;
  if (S_ISLNK(m)) return EntryKind::link;
  return EntryKind::other;
}

// The kernel's directory records, read in bulk (the d_type they carry spares a stat call
// per entry on file systems that fill it in).
struct LinuxDirent64 {
  std::uint64_t d_ino;
  std::int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];  // really as long as the record; NUL-terminated
};

class PosixFolder final : public Folder {
 public:
  explicit PosixFolder(int fd) : fd_(fd) {}
  ~PosixFolder() override { ::close(fd_); }
  PosixFolder(const PosixFolder&) = delete;
  PosixFolder& operator=(const PosixFolder&) = delete;

  void list(Listing& out) override {
    out.clear();
    if (::lseek(fd_, 0, SEEK_SET) < 0) fail(errno, "lseek");
    alignas(8) static thread_local char buf[64 * 1024];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd_, buf, sizeof buf);
      if (n < 0) fail(errno, "getdents64");
      if (n == 0) break;
      for (long pos = 0; pos < n;) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(buf + pos);
        pos += d->d_reclen;
        const char* name = reinterpret_cast<const char*>(d) + offsetof(LinuxDirent64, d_name);
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        out.add(name, kind_of(d->d_type, name));
      }
    }
  }

  std::unique_ptr<Folder> open_sub(std::string_view name) override {
    const std::string n(name);
    const int fd = ::openat(fd_, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) fail(errno, n);
    return std::make_unique<PosixFolder>(fd);
  }

  std::uint64_t file_size(std::string_view name, bool follow) override {
    const std::string n(name);
    struct stat st {};
    if (::fstatat(fd_, n.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) fail(errno, n);
    return static_cast<std::uint64_t>(st.st_size);
  }

  std::uint64_t remove_file(std::string_view name) override {
    const std::string n(name);
    struct stat st {};
    if (::fstatat(fd_, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) fail(errno, n);
    if (!S_ISREG(st.st_mode)) fail(S_ISDIR(st.st_mode) ? EISDIR : EPERM, n);
    // unlinkat removes the name itself: had it become a link meanwhile, the link would go,
    // never what it points at.
    if (::unlinkat(fd_, n.c_str(), 0) != 0) fail(errno, n);
    return static_cast<std::uint64_t>(st.st_size);
  }

  void remove_empty_folder(std::string_view name) override {
    const std::string n(name);
    // AT_REMOVEDIR refuses a link (ENOTDIR) and a folder that is not empty.
    if (::unlinkat(fd_, n.c_str(), AT_REMOVEDIR) != 0) fail(errno, n);
  }

 private:
  EntryKind kind_of(unsigned char type, const char* name) const {
    switch (type) {
      case DT_REG:
        return EntryKind::file;
      case DT_DIR:
        return EntryKind::folder;
      case DT_LNK:
        return EntryKind::link;
      case DT_UNKNOWN:
        break;
      default:
        return EntryKind::other;
    }
    struct stat st {};
    // An entry that vanished since the listing is reported as `other`: nothing is done to it.
    if (::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::other;
    return kind_of_mode(st.st_mode);
  }

  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  PathKind status(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return PathKind::missing;
    if (S_ISREG(st.st_mode)) return PathKind::file;
    if (S_ISDIR(st.st_mode)) return PathKind::folder;
    return PathKind::other;
  }

  std::unique_ptr<Folder> open_folder(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(errno, path);
    return std::make_unique<PosixFolder>(fd);
  }
};

}  // namespace

FileSystem& real_file_system() {
  static auto* fs = new PosixFileSystem;  // never destroyed: see the header
  return *fs;
}

}  // namespace velmo
