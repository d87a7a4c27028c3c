// A file descriptor with whole-buffer reads and writes.  Every failure raises IoError naming the
// file and the system's reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace px {

// Bytes laid over a file's content when it is read, and the size it then has: the file as a
// rollback would leave it, for a reader that may not write.
struct Overlay {
  struct Patch {
    uint64_t offset;
    std::vector<uint8_t> bytes;
  };
  uint64_t size = 0;
  bool absent = false;          // the file's own bytes are not part of it
  std::vector<Patch> patches;  // sorted, disjoint
};

class File {
 public:
  // Create truncates or makes the file; Update makes it or opens it as it is.
  enum class Mode { Read, ReadWrite, Create, Update };

  File() = default;
  File(const std::string& path, Mode mode);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Reads (and size()) from now on see the file through the overlay.
  void setOverlay(std::shared_ptr<const Overlay> overlay) { overlay_ = std::move(overlay); }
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
  // Asks the system to start reading the whole file into memory, without waiting for it.
  void adviseWillNeed() const;
  // Asks the system to start writing a range to disk now, without waiting for it.
  void startWriteback(uint64_t offset, uint64_t n);

  // Takes an advisory lock without waiting; false when another process holds a conflicting one.
  // Called again on the same file, it changes the lock's kind.
  bool tryLock(bool exclusive);

  // What identifies the file on this system, and how many names (hard links) it has.
  struct Identity {
    uint64_t device, inode, links;
  };
  Identity identity() const;

  static bool exists(const std::string& path);     // a regular file
  static bool existsAny(const std::string& path);  // anything at all
  static void remove(const std::string& path);  // missing is fine
  static void rename(const std::string& from, const std::string& to);
  static std::string directoryOf(const std::string& path);
  // A name beside `path` for the file that will replace it: hidden, and unique to this process
  // and call (".<name>.kova-new-<pid>-<n>").
  static std::string temporaryNameFor(const std::string& path);
  // Removes this program's temporary files for `path` that a writer killed part-way left behind:
  // regular files of the current user, of that name pattern only, untouched for 15 minutes.
  static void removeStaleTemporaries(const std::string& path);
  // The path with symbolic links, "." and ".." resolved; for a file that does not exist yet, its
  // folder's real path with its name.
  static std::string realPath(const std::string& path);
  // Whether this process may change the file and make and remove files beside it.
  static bool canWrite(const std::string& path);
  static void syncDirectoryOf(const std::string& path);

 private:
  [[noreturn]] void fail(const char* what) const;
  size_t readRaw(uint64_t offset, void* buf, size_t n) const;
  int fd_ = -1;
  std::shared_ptr<const Overlay> overlay_;
  std::string path_;
};

}  // namespace px
