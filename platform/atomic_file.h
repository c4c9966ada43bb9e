#pragma once
// Replacing a whole file so that a reader, or the file after a crash, only ever holds the
// old content or the new one, never a mix; and renaming without replacing.
#include <string>
#include <string_view>

namespace velmo {

// Writes `content` to a temporary file in the folder of `path`, flushes it to the disk and
// renames it over `path`. On any failure the earlier content of `path` stays as it was, the
// temporary file is removed and a std::system_error (the platform's message, prefixed with
// the path) is thrown. Paths are UTF-8.
void write_file_atomically(const std::string& path, std::string_view content);

// Renames `from` to `to` (files and folders alike); never replaces an existing `to`: then it
// fails with a std::system_error, as it does for any other failure.
void rename_no_replace(const std::string& from, const std::string& to);

}  // namespace velmo
