#include "platform/fs_walk.h"

#include <system_error>

#include "platform/os.h"

namespace velmo {

std::string child_path(const std::string& folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out = folder;
  if (!out.empty() && out.back() != '/' && out.back() != NATIVE_SEP) out += NATIVE_SEP;
  out.append(name);
  return out;
}

namespace {

// One level of a walk: the open folder, its path and what listing it gave.
struct Frame {
  std::unique_ptr<Folder> folder;
  std::string path;
  Listing listing;
  size_t next = 0;  // next entry to consider for descent
};

// Lists the folder; false when it is to be skipped.
bool list_frame(Frame& f) {
  try {
    f.folder->list(f.listing);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

std::unique_ptr<Folder> try_open_start(FileSystem& fs, const std::string& start) {
  try {
    return fs.open_folder(start);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

std::unique_ptr<Folder> try_open_sub(Folder& parent, std::string_view name) {
  try {
    return parent.open_sub(name);
  } catch (const std::system_error&) {
    return nullptr;
  }
}

// The walk keeps one open folder per level (descents go through the parent's handle), so
// its depth is bounded only by how many handles the process may hold; a level that cannot
// be opened is skipped like an unreadable folder.
void walk(FileSystem& fs, const std::string& start, const FolderVisit& visit, bool top_down) {
  std::vector<Frame> stack;
  auto push = [&](std::unique_ptr<Folder> folder, std::string path) {
    Frame f{std::move(folder), std::move(path), {}, 0};
    if (!list_frame(f)) return;
    if (top_down) visit(*f.folder, f.path, f.listing);
    stack.push_back(std::move(f));
  };
  if (auto root = try_open_start(fs, start)) push(std::move(root), start);

  while (!stack.empty()) {
    Frame& top = stack.back();
    const auto& entries = top.listing.entries();
    while (top.next < entries.size() && entries[top.next].kind != EntryKind::folder) ++top.next;
    if (top.next < entries.size()) {
      const std::string_view name = top.listing.name(entries[top.next++]);
      auto sub = try_open_sub(*top.folder, name);
      if (sub) {
        std::string path = child_path(top.path, name);
        push(std::move(sub), std::move(path));  // may reallocate: `top` is not used after
      }
      continue;
    }
    if (!top_down) visit(*top.folder, top.path, top.listing);
    stack.pop_back();
  }
}

}  // namespace

void walk_top_down(FileSystem& fs, const std::string& start, const FolderVisit& visit) {
  walk(fs, start, visit, true);
}

void walk_bottom_up(FileSystem& fs, const std::string& start, const FolderVisit& visit) {
  walk(fs, start, visit, false);
}

}  // namespace velmo
