#include <filesystem>
#include <string>

namespace velmo {

// The kernel's link for the running image already names the resolved, absolute file.
std::string executable_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace velmo
