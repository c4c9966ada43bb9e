// Folders as handles. A sub-folder is opened relative to its parent's handle (NtCreateFile
// with a root directory, like openat), files and sub-folders are deleted through handles
// opened on the reparse point itself and checked before the delete disposition is set, so a
// name swapped for a junction or link never leads outside the open folder. Listing uses
// FindFirstFileExW and tests the reparse attribute itself: the C++ library on this platform
// treats links as what they point at.
#include <windows.h>
#include <winternl.h>

#include <system_error>

#include "platform/fs_walk.h"
#include "platform/text.h"

namespace velmo {
namespace {

// Throws the Win32 code under the system category, so the message is the system's own text, with
// the displayed path converted to UTF-8 as the context.
[[noreturn]] void fail(DWORD err, const std::wstring& path) {
  throw std::system_error(static_cast<int>(err), std::system_category(), wide_to_utf8(path));
}

// Treats both INVALID_HANDLE_VALUE, which CreateFileW returns on failure, and nullptr as empty.
// The folder methods call release() only after their checks pass, so a handle they reject is
// closed when they throw.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE v) : h(v) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE release() {
    HANDLE v = h;
    h = INVALID_HANDLE_VALUE;
    return v;
  }
};

// Opens `name` inside the folder `root` without following a reparse point at `name`.
HANDLE open_relative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG options,
                     const std::wstring& shown_path) {
  // UNICODE_STRING lengths count bytes and need no terminating NUL: the name "abc" gives Length 6.
  UNICODE_STRING us;
  us.Buffer = const_cast<PWSTR>(name.c_str());
  us.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  us.MaximumLength = us.Length;
  OBJECT_ATTRIBUTES oa;
  // Passing `root` makes `name` resolve inside the open folder, the way openat does.
  // OBJ_CASE_INSENSITIVE matches names as Win32 paths do.
  InitializeObjectAttributes(&oa, &us, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  // FILE_OPEN opens only something that already exists. FILE_OPEN_REPARSE_POINT opens a link or
  // junction itself instead of its target. SYNCHRONIZE must come with FILE_SYNCHRONOUS_IO_NONALERT
  // for the handle to do synchronous I/O.
  const NTSTATUS st =
      NtCreateFile(&h, access | SYNCHRONIZE, &oa, &io, nullptr, 0,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  // A negative NTSTATUS means failure. It is converted to a Win32 code so that fail() reports it
  // under the same category as every other error.
  if (st < 0) fail(RtlNtStatusToDosError(st), shown_path);
  return h;
}

BY_HANDLE_FILE_INFORMATION info_of(HANDLE h, const std::wstring& shown_path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) fail(GetLastError(), shown_path);
  return info;
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& i) {
  // Joins the two 32-bit halves: a high part of 1 and a low part of 0 give 4294967296.
  return (static_cast<std::uint64_t>(i.nFileSizeHigh) << 32) | i.nFileSizeLow;
}

// The file or folder is only marked here. The system removes it once the last handle to it closes,
// which happens when the caller's Handle goes out of scope.
void set_delete_disposition(HANDLE h, const std::wstring& shown_path) {
  FILE_DISPOSITION_INFO d{};
  d.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d))
    fail(GetLastError(), shown_path);
}

class WinFolder final : public Folder {
 public:
  WinFolder(HANDLE h, std::wstring path) : h_(h), path_(std::move(path)) {}
  ~WinFolder() override { CloseHandle(h_); }
  WinFolder(const WinFolder&) = delete;
  WinFolder& operator=(const WinFolder&) = delete;

  void list(Listing& out) override {
    out.clear();
    WIN32_FIND_DATAW d{};
    const std::wstring pattern = path_ + (ends_with_sep() ? L"*" : L"\\*");
    // Listing goes by path, not by handle. FindExInfoBasic skips short names, and
    // FIND_FIRST_EX_LARGE_FETCH asks for larger batches.
    HANDLE f = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (f == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND) return;  // nothing at all, not even "."
      fail(err, path_);
    }
    do {
      const std::wstring_view n(d.cFileName);
      if (n == L"." || n == L"..") continue;
      const DWORD a = d.dwFileAttributes;
      // The reparse flag is tested first because a junction also carries the directory flag. Every
      // other non-folder counts as a file, so this listing never reports `other`.
      const EntryKind kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::link
                             : (a & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::folder
                                                                : EntryKind::file;
      out.add(wide_to_utf8(n), kind);
    } while (FindNextFileW(f, &d));
    // The loop ends when FindNextFileW fails. The error is read before FindClose, since that call
    // may overwrite it.
    const DWORD err = GetLastError();
    FindClose(f);
    if (err != ERROR_NO_MORE_FILES) fail(err, path_);
  }

  std::unique_ptr<Folder> open_sub(std::string_view name) override {
    const std::wstring n = utf8_to_wide(name);
    const std::wstring shown = child(n);
    // FILE_DIRECTORY_FILE makes the open fail on anything that is not a folder.
    Handle h(open_relative(h_, n, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE,
                           shown));
    const auto info = info_of(h.h, shown);
    // The reparse test runs on the object already opened, so a name swapped between the check and
    // the use cannot slip through.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) fail(ERROR_CANT_ACCESS_FILE, shown);
    return std::make_unique<WinFolder>(h.release(), shown);
  }

  std::uint64_t file_size(std::string_view name, bool follow) override {
    const std::wstring shown = child(utf8_to_wide(name));
    // Without the open-reparse flag, CreateFileW follows a link to its target.
    // FILE_FLAG_BACKUP_SEMANTICS lets it open a folder too. This branch resolves the full path
    // rather than opening relative to h_.
    if (follow) {
      Handle h(CreateFileW(shown.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      if (h.h == INVALID_HANDLE_VALUE) fail(GetLastError(), shown);
      return size_of(info_of(h.h, shown));
    }
    // Without following, GetFileAttributesExW reports the entry at the name itself.
    WIN32_FILE_ATTRIBUTE_DATA d{};
    if (!GetFileAttributesExW(shown.c_str(), GetFileExInfoStandard, &d))
      fail(GetLastError(), shown);
    return (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
  }

  std::uint64_t remove_file(std::string_view name) override {
    const std::wstring n = utf8_to_wide(name);
    const std::wstring shown = child(n);
    // FILE_NON_DIRECTORY_FILE makes the open fail on a folder. DELETE access is needed to set the
    // disposition later.
    Handle h(open_relative(h_, n, DELETE | FILE_READ_ATTRIBUTES, FILE_NON_DIRECTORY_FILE, shown));
    const auto info = info_of(h.h, shown);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) fail(ERROR_CANT_ACCESS_FILE, shown);
    // A read-only file refuses the disposition: it counts as not deleted, as intended.
    set_delete_disposition(h.h, shown);
    // The size is taken from information read before deletion was requested.
    return size_of(info);
  }

  void remove_empty_folder(std::string_view name) override {
    const std::wstring n = utf8_to_wide(name);
    const std::wstring shown = child(n);
    Handle h(open_relative(h_, n, DELETE | FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE, shown));
    const auto info = info_of(h.h, shown);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) fail(ERROR_CANT_ACCESS_FILE, shown);
    set_delete_disposition(h.h, shown);  // ERROR_DIR_NOT_EMPTY when something is inside
  }

 private:
  bool ends_with_sep() const {
    return !path_.empty() && (path_.back() == L'\\' || path_.back() == L'/');
  }
  std::wstring child(const std::wstring& n) const {
    // For example, "C:\data" and "a.txt" give "C:\data\a.txt", and "C:\" gives "C:\a.txt".
    return path_ + (ends_with_sep() ? L"" : L"\\") + n;
  }

  HANDLE h_;
  std::wstring path_;
};

class WinFileSystem final : public FileSystem {
 public:
  // Only not-found errors count as missing. Any other open failure falls back to reading the
  // attributes. This method never returns PathKind::other.
  PathKind status(const std::string& path) override {
    const std::wstring w = utf8_to_wide(path);
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so a link reports what it points at.
    Handle h(CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD attrs;
    if (h.h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      // The file opened but its information cannot be read, so it is reported as missing.
      if (!GetFileInformationByHandle(h.h, &info)) return PathKind::missing;
      attrs = info.dwFileAttributes;
    } else {
      const DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return PathKind::missing;
      attrs = GetFileAttributesW(w.c_str());  // in use or locked: it still exists
      if (attrs == INVALID_FILE_ATTRIBUTES) return PathKind::missing;
    }
    return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::folder : PathKind::file;
  }

  std::unique_ptr<Folder> open_folder(const std::string& path) override {
    std::wstring w = utf8_to_wide(path);
    // Unlike open_sub, this open follows links, so a start path that is a link opens the folder it
    // points at.
    Handle h(CreateFileW(w.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (h.h == INVALID_HANDLE_VALUE) fail(GetLastError(), w);
    const auto info = info_of(h.h, w);
    // A path that exists but is not a folder is refused with ERROR_DIRECTORY.
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) fail(ERROR_DIRECTORY, w);
    return std::make_unique<WinFolder>(h.release(), std::move(w));
  }
};

}  // namespace

FileSystem& real_file_system() {
  static auto* fs = new WinFileSystem;  // never destroyed: see the header
  return *fs;
}

}  // namespace velmo
