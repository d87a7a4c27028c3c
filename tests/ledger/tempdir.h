// A temporary working folder for a test; optionally the current directory while it lives.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kova::testing {

class TempDir {
 public:
  // mkdtemp replaces the six X's in place, so the template string must be writable. With enter,
  // the previous working directory is saved first, so the destructor can return to it.
  explicit TempDir(bool enter = false) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kova-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    if (enter) {
      old_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  // Returns to the old directory before removing the folder. The error-code overload of remove_all
  // keeps a failed removal from throwing out of the destructor.
  ~TempDir() {
    if (!old_.empty()) std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  // Stays empty unless the constructor entered the folder; the destructor relies on that.
  std::filesystem::path old_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts only the direct entries of dir, without going into subfolders.
inline size_t fileCount(const std::filesystem::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

}  // namespace kova::testing
