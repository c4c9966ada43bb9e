// Whole-file replacement and renaming without replacing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "tests/fakes/startup_scratch.h"

namespace velmo {
namespace {

// Counts only the direct entries of dir, so one temporary file left beside the target would raise
// the count from 1 to 2.
size_t entries(const std::string& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                           std::filesystem::directory_iterator()));
}

TEST(AtomicFile, CreatesAndReplacesLeavingNoTemporaryFile) {
  ScratchEnv env;
  const std::string dir = env.dir("w"), file = dir + "/f.json";
  write_file_atomically(file, "first");
  EXPECT_EQ(StartupScratch::read(file), "first");
  // Built with an explicit length of 7 so the embedded null byte is part of the content; the
  // C-string constructor would stop after two characters.
  write_file_atomically(file, std::string("se\0cond", 7));
  EXPECT_EQ(StartupScratch::read(file), std::string("se\0cond", 7));
  // An empty write still replaces the file instead of leaving the earlier content in place.
  write_file_atomically(file, "");
  EXPECT_EQ(StartupScratch::read(file), "");
  // Three writes and still one entry, so no temporary file outlived any of them.
  EXPECT_EQ(entries(dir), 1u);
}

TEST(AtomicFile, AFailedReplacementKeepsTheOldAndRemovesTheTemporary) {
  ScratchEnv env;
  const std::string dir = env.dir("w");
  // A non-empty folder cannot be replaced by a file: the last step fails.
  const std::string blocked = dir + "/blocked";
  std::filesystem::create_directory(blocked);
  StartupScratch::write(blocked + "/inside", "old");
  EXPECT_THROW(write_file_atomically(blocked, "new"), std::system_error);
  EXPECT_EQ(StartupScratch::read(blocked + "/inside"), "old");
  // Only the blocked folder remains, so the failed attempt removed its temporary file.
  EXPECT_EQ(entries(dir), 1u);
  // A folder that does not exist fails at the first step.
  try {
    write_file_atomically(dir + "/missing/f", "x");
    ADD_FAILURE();
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);  // names the path
  }
}

TEST(AtomicFile, RenameNeverReplaces) {
  ScratchEnv env;
  const std::string dir = env.dir("r");
  StartupScratch::write(dir + "/a", "a");
  StartupScratch::write(dir + "/b", "b");
  // The target exists, so the rename throws and both files keep their contents.
  EXPECT_THROW(rename_no_replace(dir + "/a", dir + "/b"), std::system_error);
  EXPECT_EQ(StartupScratch::read(dir + "/a"), "a");
  EXPECT_EQ(StartupScratch::read(dir + "/b"), "b");
  rename_no_replace(dir + "/a", dir + "/c");
  EXPECT_EQ(StartupScratch::read(dir + "/c"), "a");
  EXPECT_FALSE(StartupScratch::exists(dir + "/a"));
  std::filesystem::create_directory(dir + "/d");
  // Folders can be renamed as well as files.
  rename_no_replace(dir + "/d", dir + "/e");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/e"));
  // Renaming a folder onto an existing file throws, and so does renaming a source that does not
  // exist.
  EXPECT_THROW(rename_no_replace(dir + "/e", dir + "/c"), std::system_error);
  EXPECT_THROW(rename_no_replace(dir + "/nope", dir + "/f"), std::system_error);
}

}  // namespace
}  // namespace velmo
