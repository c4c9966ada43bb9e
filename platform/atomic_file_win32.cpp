/*
 * Replaces a file by writing the new content to a randomly named sibling created with CREATE_NEW.
 * The data is written in chunks, flushed and closed, then moved over the target with MoveFileExW
 * in replace and write-through mode. The `abandon` lambda closes any open handle, deletes the
 * temporary file and throws. rename_no_replace is one MoveFileExW call without the replace flag.
 */
#include <windows.h>

#include <algorithm>
#include <random>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/system_message.h"
#include "platform/text.h"

namespace velmo {
namespace {

[[noreturn]] void fail(DWORD code, const std::string& path) {
  // The system's own wording, like every platform failure, with the path in front.
  throw std::system_error(static_cast<int>(code), windows_category(), path);
}

// The temporary file sits in the target's folder, so the final move stays on one volume. A
// separator of either kind is accepted; "C:\d\a.json" gives "C:\d\.a.json.tmp-" followed by two
// random numbers.
std::wstring temp_name_for(const std::wstring& path) {
  std::random_device rd;
  const auto slash = path.find_last_of(L"\\/");
  const std::wstring dir = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
  const std::wstring base = slash == std::wstring::npos ? path : path.substr(slash + 1);
  return dir + L"." + base + L".tmp-" + std::to_wstring(rd()) + std::to_wstring(rd());
}

}  // namespace

void write_file_atomically(const std::string& path, std::string_view content) {
  const std::wstring target = utf8_to_wide(path);
  const std::wstring temp = temp_name_for(target);
  // CREATE_NEW fails on an existing name, so another file is never overwritten. A share mode of 0
  // keeps others from opening the file while it is written.
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) fail(GetLastError(), path);

  auto abandon = [&](DWORD code) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    DeleteFileW(temp.c_str());
    fail(code, path);
  };
  size_t done = 0;
  while (done < content.size()) {
    // WriteFile counts in a DWORD, so the data goes in pieces of at most 1 GiB; 3 GiB takes three
    // calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size() - done, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(h, content.data() + done, chunk, &written, nullptr)) abandon(GetLastError());
    done += written;
  }
  if (!FlushFileBuffers(h)) abandon(GetLastError());
  const BOOL closed = CloseHandle(h);
  // The handle is marked closed before `closed` is judged, so abandon never closes it a second
  // time.
  h = INVALID_HANDLE_VALUE;
  if (!closed) abandon(GetLastError());
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    abandon(GetLastError());
}

void rename_no_replace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
  if (!MoveFileExW(utf8_to_wide(from).c_str(), utf8_to_wide(to).c_str(), 0))
    fail(GetLastError(), from);
}

}  // namespace velmo
