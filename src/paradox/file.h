// A file descriptor with whole-buffer reads and writes.  Every failure raises IoError naming the
// file and the system's reason.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace px {

class File {
 public:
  enum class Mode { Read, ReadWrite, Create };  // Create truncates or makes the file

  File() = default;
  File(const std::string& path, Mode mode);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  void close();

  // Reads exactly n bytes at offset; fewer available is an error.
  void readAt(uint64_t offset, void* buf, size_t n) const;
  // Reads up to n bytes at offset; returns how many.
  size_t readSomeAt(uint64_t offset, void* buf, size_t n) const;
  void writeAt(uint64_t offset, const void* buf, size_t n);
  // Writes the buffers one after another from offset (one system call for many blocks).
  void writeAt(uint64_t offset, const std::vector<std::pair<const void*, size_t>>& buffers);
  // Reads into the buffers one after another from offset; returns the bytes read (fewer at the end
  // of the file).
  size_t readSomeAt(uint64_t offset, const std::vector<std::pair<void*, size_t>>& buffers) const;
  uint64_t size() const;
  void truncate(uint64_t size);
  void sync();  // data and size on disk
  // Asks the system to start writing a range to disk now, without waiting for it.
  void startWriteback(uint64_t offset, uint64_t n);

  // Takes an advisory lock without waiting; false when another process holds a conflicting one.
  bool tryLock(bool exclusive);

  static bool exists(const std::string& path);
  static void remove(const std::string& path);  // missing is fine
  static void syncDirectoryOf(const std::string& path);

 private:
  [[noreturn]] void fail(const char* what) const;
  int fd_ = -1;
  std::string path_;
};

}  // namespace px
