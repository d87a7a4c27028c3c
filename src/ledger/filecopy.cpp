#include "ledger/filecopy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace kova {
namespace {

constexpr size_t kChunk = 8192;
constexpr size_t kMaxName = 79;

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes now and reports whether the close itself succeeded (it can report a late write error).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Removes the temporary file unless the copy completed.
class TempGuard {
 public:
  explicit TempGuard(std::string path) : path_(std::move(path)) {}
  ~TempGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void release() { path_.clear(); }

 private:
  std::string path_;
};

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads until the chunk is full or the file ends, so that a short count means the end.
ssize_t readChunk(int fd, char* data, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, data + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

bool fileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CopyFile(const std::string& source, const std::string& destinationName) {
  const std::string destination = destinationName.substr(0, kMaxName);
  std::vector<char> buffer(kChunk);

  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.get() < 0 || ::flock(in.get(), LOCK_SH | LOCK_NB) != 0 || ::fstat(in.get(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    throw FileOpenError("Cannot open file " + source);

  struct stat dst;
  if (destination.empty() || (::stat(destination.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode)))
    throw FileCreateError("Cannot create file " + destination);

  // The temporary name stays in the destination's folder so that the rename cannot cross file
  // systems.
  const auto slash = destination.rfind('/');
  const std::string dir = directoryOf(destination);
  const std::string pattern = slash == std::string::npos
                                  ? "." + destination + ".XXXXXX"
                                  : destination.substr(0, slash + 1) + "." + destination.substr(slash + 1) + ".XXXXXX";
  std::vector<char> tmpl(pattern.begin(), pattern.end());
  tmpl.push_back('\0');
  Fd out(::mkostemp(tmpl.data(), O_CLOEXEC));
  if (out.get() < 0) throw FileCreateError("Cannot create file " + destination);
  const std::string tempPath(tmpl.data());
  TempGuard guard(tempPath);

  // A new file gets the permissions an ordinary create would give it.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(out.get(), 0666 & ~mask) != 0) throw FileCreateError("Cannot create file " + destination);

  for (;;) {
    ssize_t n = readChunk(in.get(), buffer.data(), kChunk);
    if (n < 0) throw FileIoError("Cannot read file " + source);
    if (n > 0 && !writeAll(out.get(), buffer.data(), static_cast<size_t>(n)))
      throw FileIoError("Cannot write file " + destination);
    if (static_cast<size_t>(n) < kChunk) break;
  }
  if (::fsync(out.get()) != 0 || !out.close()) throw FileIoError("Cannot write file " + destination);
  if (::rename(tempPath.c_str(), destination.c_str()) != 0)
    throw FileCreateError("Cannot create file " + destination);
  guard.release();

  // Make the new directory entry durable as well.
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) ::fsync(d.get());
}

}  // namespace kova
