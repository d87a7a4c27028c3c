/*
 * Copies a file through a temporary file in the destination's folder, which is flushed and renamed
 * over the destination only after every byte is written. An Fd guard closes descriptors on every
 * exit, and ReplacingFile's destructor deletes its temporary file unless commit() renamed it.
 * Before each temporary file is made, stale leftovers of the same name pattern for that
 * destination are removed.
 */
#include "ledger/filecopy.h"

#include <fcntl.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <vector>

namespace kova {
namespace {

constexpr size_t kChunk = 8192;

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

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  // A bare name lives in the current folder, and a name just under the root lives in the root:
  // "a/b" gives "a", and "/b" gives "/".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr const char* kTemporaryMark = ".kova-tmp-";
constexpr size_t kTemporaryRandom = 6;  // the X's of mkostemp
constexpr size_t kMaxBaseInTemporary = 200;  // keeps the temporary name within NAME_MAX

std::string baseNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name>.kova-tmp-" for the destination's base name.
std::string temporaryPrefix(const std::string& destination) {
  // For "/data/fund.db" this gives ".fund.db.kova-tmp-"; the base name is cut to 200 characters
  // first.
  return "." + baseNameOf(destination).substr(0, kMaxBaseInTemporary) + kTemporaryMark;
}

bool isTemporarySuffix(const std::string& s) {
  if (s.size() != kTemporaryRandom) return false;
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void syncDirectory(const std::string& dir) {
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) ::fsync(d.get());
}

bool writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that makes no progress counts as a failure, so the loop cannot spin forever.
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

int removeStaleTemporaries(const std::string& destination, int olderThanMinutes) {
  const std::string dir = directoryOf(destination);
  const std::string prefix = temporaryPrefix(destination);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  // Files last modified at or before this moment are stale: with 15 minutes, a file written 20
  // minutes ago is removed and one written 10 minutes ago is kept.
  const time_t cutoff = ::time(nullptr) - static_cast<time_t>(olderThanMinutes) * 60;
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // A name passes only if it is exactly this destination's prefix followed by six ASCII letters
    // or digits.
    if (name.size() != prefix.size() + kTemporaryRandom || name.compare(0, prefix.size(), prefix) != 0 ||
        !isTemporarySuffix(name.substr(prefix.size())))
      continue;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW reports a symbolic link as itself, so a link fails the S_ISREG test and
    // is left alone.
    if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime > cutoff) continue;
    if (::unlinkat(::dirfd(d), name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

ReplacingFile::ReplacingFile(const std::string& destination) : destination_(destination) {
  struct stat dst;
  const bool exists = ::stat(destination.c_str(), &dst) == 0;
  // An empty name or an existing directory is refused before any file is made.
  if (destination.empty() || (exists && S_ISDIR(dst.st_mode)))
    throw FileCreateError("Cannot create file " + destination);
  removeStaleTemporaries(destination, kStaleTemporaryMinutes);

  // The temporary file stays in the destination's folder so that the rename cannot cross file
  // systems.
  const auto slash = destination.rfind('/');
  const std::string pattern =
      (slash == std::string::npos ? std::string() : destination.substr(0, slash + 1)) + temporaryPrefix(destination) +
      std::string(kTemporaryRandom, 'X');
  std::vector<char> tmpl(pattern.begin(), pattern.end());
  tmpl.push_back('\0');
  // mkostemp fills in the six X's in place and creates the file exclusively; O_CLOEXEC keeps the
  // descriptor out of child programs.
  fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    throw FileCreateError("Cannot create file " + destination);
  }
  temp_ = tmpl.data();

  mode_t mode;
  if (exists && S_ISREG(dst.st_mode)) {
    // All permission bits, including setuid, setgid and sticky, are copied from the file being
    // replaced.
    mode = dst.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and restored at once; the file
    // then gets 0666 less the mask, for example 0644 under a mask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) {
    error_ = errno;
    ::close(fd_);
    ::unlink(temp_.c_str());
    throw FileCreateError("Cannot create file " + destination);
  }
}

ReplacingFile::~ReplacingFile() {
  // Without commit(), the temporary file is removed and the destination stays as it was; after
  // commit(), temp_ is empty and nothing is removed.
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void ReplacingFile::commit() {
  if (temp_.empty()) return;
  if (::fsync(fd_) != 0) {
    error_ = errno;
    throw FileIoError("Cannot write file " + destination_);
  }
  const int fd = fd_;
  // fd_ is cleared before close(), so the destructor never closes this descriptor a second time,
  // even when close() fails.
  fd_ = -1;
  if (::close(fd) != 0) {  // a late write error shows here
    error_ = errno;
    throw FileIoError("Cannot write file " + destination_);
  }
  if (::rename(temp_.c_str(), destination_.c_str()) != 0) {
    error_ = errno;
    throw FileCreateError("Cannot create file " + destination_);
  }
  // Cleared so the destructor does not unlink the name, which now belongs to the destination.
  temp_.clear();
  // Make the new directory entry durable as well.
  syncDirectory(directoryOf(destination_));
}

bool fileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CopyFile(const std::string& source, const std::string& destinationName) {
  // The name is kept whole: a shortened name would be another file.
  const std::string& destination = destinationName;
  // A name of PATH_MAX characters or more is refused rather than shortened.
  if (destination.size() >= PATH_MAX) throw FileCreateError("Cannot create file " + destination + ": the path is too long");
  std::vector<char> buffer(kChunk);

  // Without blocking: a named pipe in the template's place is refused, not waited on.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  // The non-blocking shared lock fails at once if another process holds an exclusive flock on the
  // source; the lock lasts until `in` is closed.
  if (in.get() < 0 || ::flock(in.get(), LOCK_SH | LOCK_NB) != 0 || ::fstat(in.get(), &st) != 0 ||
      !S_ISREG(st.st_mode))
    throw FileOpenError("Cannot open file " + source);

  // This is made only after the source has opened, so a missing source leaves no temporary file
  // behind.
  ReplacingFile out(destination);

  for (;;) {
    ssize_t n = readChunk(in.get(), buffer.data(), kChunk);
    if (n < 0) throw FileIoError("Cannot read file " + source);
    if (n > 0 && !writeAll(out.fd(), buffer.data(), static_cast<size_t>(n)))
      throw FileIoError("Cannot write file " + destination);
    // readChunk fills the buffer unless the file ends, so a short chunk marks the end: a
    // 20000-byte file reads 8192, 8192 and then 3616 bytes, and stops.
    if (static_cast<size_t>(n) < kChunk) break;
  }
  out.commit();
}

}  // namespace kova
