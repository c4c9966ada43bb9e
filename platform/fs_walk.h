#pragma once
// The file system as the cleaner sees it: folders opened as handles, names inside them
// deleted relative to the open folder, and walks that never follow a link below the folder
// they start in. Every operation below the start works through an open folder and never
// resolves a full path again, so a sub-folder swapped for a link while a walk runs cannot
// lead it outside. A symbolic link and every other reparse point (junction, mount point)
// counts as a link: never entered, never deleted through, never removed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// What a folder entry is, read without following it. `file` is a regular file (on Windows
// anything that is neither a folder nor a reparse point); `other` covers sockets, pipes and
// devices, which belong to running programs and are left alone.
enum class EntryKind : unsigned char { file, folder, link, other };

// One folder's entries in the order the file system returned them, names packed into one
// buffer so a big folder costs no allocation per name.
class Listing {
 public:
  struct Entry {
    std::uint32_t offset;
    std::uint32_t size;
    EntryKind kind;
  };

  void clear() {
    names_.clear();
    entries_.clear();
  }
  void add(std::string_view name, EntryKind kind) {
    entries_.push_back(
        {static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), kind});
    names_.append(name);
  }
  const std::vector<Entry>& entries() const { return entries_; }
  std::string_view name(const Entry& e) const { return {names_.data() + e.offset, e.size}; }

 private:
  std::string names_;
  std::vector<Entry> entries_;
};

// An open folder. Failures are std::system_error with the platform's message.
class Folder {
 public:
  virtual ~Folder() = default;
  // All entries except "." and "..", in the order the file system returns them.
  virtual void list(Listing& out) = 0;
  // Opens the sub-folder `name`; refuses (fails) when it is a link or not a folder.
  virtual std::unique_ptr<Folder> open_sub(std::string_view name) = 0;
  // Size of the entry `name`; `follow` reads through a final link.
  virtual std::uint64_t file_size(std::string_view name, bool follow) = 0;
  // Reads the size of the regular file `name` and deletes it; returns the size. Refuses a
  // link, a folder or anything but a regular file. No attribute is changed first.
  virtual std::uint64_t remove_file(std::string_view name) = 0;
  // Removes the empty sub-folder `name`; fails when it is not empty or is a link.
  virtual void remove_empty_folder(std::string_view name) = 0;
};

// What a full path is, following links. Errors read as `missing`.
enum class PathKind : unsigned char { missing, file, folder, other };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual PathKind status(const std::string& path) = 0;
  // Opens a start folder; a link at `path` itself is followed.
  virtual std::unique_ptr<Folder> open_folder(const std::string& path) = 0;
};

// The machine's own file system; lives until the process ends (never destroyed, so a scan
// thread still running at exit never meets a dead object).
FileSystem& real_file_system();

// Called once per folder with the folder open, its path text and its listing.
using FolderVisit =
    std::function<void(Folder& folder, const std::string& path, const Listing& listing)>;

// Each folder before its sub-folders, depth first, sub-folders in listing order. The start
// is opened through a link; below it only real sub-folders are entered. A folder that
// cannot be opened or listed is skipped (with everything below it) and the walk goes on.
void walk_top_down(FileSystem& fs, const std::string& start, const FolderVisit& visit);

// Each folder after all of its sub-folders (those listed when it was read), same rules.
void walk_bottom_up(FileSystem& fs, const std::string& start, const FolderVisit& visit);

// `folder` and `name` joined with the platform's separator.
std::string child_path(const std::string& folder, std::string_view name);

}  // namespace velmo
