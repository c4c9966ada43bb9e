#pragma once
// A file system over the real one that fails where a test says so: folders that cannot be
// opened, files that cannot be deleted or measured, sub-folders that cannot be removed, and
// a hook on every status check (to hold a scan in place or to fail it outright). Tests run
// as root, where permission bits stop nothing, so these failures are played here.
#include <cerrno>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "platform/fs_walk.h"
#include "platform/recycle_bin.h"

namespace velmo {

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& real = real_file_system()) : real_(real) {}

  // Full path texts as the walk builds them (folder path, separator, name).
  std::set<std::string> unreadable_folders;
  std::set<std::string> undeletable_files;
  std::set<std::string> unmeasurable_files;
  std::set<std::string> unremovable_folders;
  std::function<void(const std::string& path)> on_status;

  PathKind status(const std::string& path) override {
    if (on_status) on_status(path);
    return real_.status(path);
  }

  std::unique_ptr<Folder> open_folder(const std::string& path) override {
    if (unreadable_folders.count(path)) deny(path);
    return std::make_unique<FaultyFolder>(*this, real_.open_folder(path), path);
  }

 private:
  [[noreturn]] static void deny(const std::string& path) {
    throw std::system_error(EACCES, std::generic_category(), path);
  }

  class FaultyFolder : public Folder {
   public:
    FaultyFolder(FaultyFileSystem& fs, std::unique_ptr<Folder> real, std::string path)
        : fs_(fs), real_(std::move(real)), path_(std::move(path)) {}

    void list(Listing& out) override { real_->list(out); }

    std::unique_ptr<Folder> open_sub(std::string_view name) override {
      const std::string p = child_path(path_, name);
      if (fs_.unreadable_folders.count(p)) deny(p);
      return std::make_unique<FaultyFolder>(fs_, real_->open_sub(name), p);
    }

    std::uint64_t file_size(std::string_view name, bool follow) override {
      const std::string p = child_path(path_, name);
      if (fs_.unmeasurable_files.count(p)) deny(p);
      return real_->file_size(name, follow);
    }

    std::uint64_t remove_file(std::string_view name) override {
      const std::string p = child_path(path_, name);
      if (fs_.undeletable_files.count(p)) deny(p);
      return real_->remove_file(name);
    }

    void remove_empty_folder(std::string_view name) override {
      const std::string p = child_path(path_, name);
      if (fs_.unremovable_folders.count(p)) deny(p);
      real_->remove_empty_folder(name);
    }

   private:
    FaultyFileSystem& fs_;
    std::unique_ptr<Folder> real_;
    std::string path_;
  };

  FileSystem& real_;
};

// Records what the cleaner asked of the recycle bin and answers with a chosen code.
class FakeRecycleBin : public RecycleBin {
 public:
  std::int32_t result = 0;
  int calls = 0;
  std::int32_t empty_all() override {
    ++calls;
    return result;
  }
};

}  // namespace velmo
