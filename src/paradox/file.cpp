/*
 * Wraps a file descriptor with reads and writes that retry after a signal interrupts them and
 * carry on after partial transfers; fail() turns each system failure into an IoError. Most
 * operations go through Env::current(), so a test Env sees them. With an overlay set, reads and
 * size() see the overlay's size and patches, with zeros past the real end, while writes still
 * reach the file. Static helpers resolve paths, name and clean up temporary replacement files, and
 * sync a folder.
 */
#include "paradox/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "paradox/env.h"
#include "paradox/error.h"

namespace px {

namespace {

// What a path that is not a regular file is, for messages.
const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

File::File(const std::string& path, Mode mode) : path_(path) {
  // Opened without blocking, so that a named pipe or a device is refused instead of waiting for a
  // writer; for a regular file the flag changes nothing.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::Update: flags |= O_RDWR | O_CREAT; break;
  }
  Env& env = Env::current();
  if (mode == Mode::Create) {
    // O_TRUNC would act on whatever the name holds; refuse anything but a regular file first.
    struct stat st;
    if (env.stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw IoError("Cannot create " + path + ": it is " + kindOf(st.st_mode) + ", not a file");
  }
  do {
    fd_ = env.open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  // Update can make the file, so its failure is reported as "Cannot create", like Create.
  if (fd_ < 0) fail(mode == Mode::Create || mode == Mode::Update ? "Cannot create" : "Cannot open");
  struct stat st;
  if (env.fstat(fd_, &st) != 0) fail("Cannot open");
  if (!S_ISREG(st.st_mode)) {
    // A constructor that throws never runs the destructor, so the descriptor is closed and reset
    // here before the IoError.
    env.close(fd_);
    fd_ = -1;
    throw IoError("Cannot open " + path + ": it is " + kindOf(st.st_mode) + ", not a regular file");
  }
}

File::~File() { close(); }

// Setting the source's descriptor to -1 keeps its destructor from closing the descriptor this
// object now owns.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  // Self-assignment is skipped; otherwise close() would shut the very descriptor about to be kept.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void File::close() {
  if (fd_ >= 0) Env::current().close(fd_);
  fd_ = -1;
}

void File::fail(const char* what) const {
  throw IoError(std::string(what) + " " + path_ + ": " + std::strerror(errno));
}

size_t File::readSomeAt(uint64_t offset, void* buf, size_t n) const {
  if (!overlay_) return readRaw(offset, buf, n);
  const Overlay& ov = *overlay_;
  // A read at or past the overlay size returns 0, and a longer read is cut off at that size.
  if (offset >= ov.size) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, ov.size - offset));
  auto* out = static_cast<uint8_t*>(buf);
  // With `absent` set nothing comes from the disk, so every byte a patch does not cover reads as
  // zero.
  const size_t got = ov.absent ? 0 : readRaw(offset, out, n);
  std::memset(out + got, 0, n - got);  // a file cut short reads as a file extended with zeros
  // upper_bound finds the first patch that starts after offset; stepping back one also catches a
  // patch that starts earlier but reaches into the range. With two 10-byte patches at 0 and 100, a
  // 100-byte read at 5 copies bytes 5-9 to out[0..5) and bytes 100-104 to out[95..100).
  auto it = std::upper_bound(ov.patches.begin(), ov.patches.end(), offset,
                             [](uint64_t at, const Overlay::Patch& p) { return at < p.offset; });
  if (it != ov.patches.begin()) --it;
  for (; it != ov.patches.end() && it->offset < offset + n; ++it) {
    const uint64_t from = std::max(offset, it->offset);
    const uint64_t to = std::min<uint64_t>(offset + n, it->offset + it->bytes.size());
    if (from < to) std::memcpy(out + (from - offset), it->bytes.data() + (from - it->offset), to - from);
  }
  return n;
}

size_t File::readRaw(uint64_t offset, void* buf, size_t n) const {
  size_t done = 0;
  // Loops until n bytes have arrived or a read returns 0 at the end of the file; only the second
  // case returns a short count.
  while (done < n) {
    iovec iov{static_cast<char*>(buf) + done, n - done};
    ssize_t r = Env::current().preadv(fd_, &iov, 1, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("Cannot read");
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void File::readAt(uint64_t offset, void* buf, size_t n) const {
  if (readSomeAt(offset, buf, n) != n)
    throw CorruptError("Unexpected end of file in " + path_ + " (the file is truncated)");
}

void File::writeAt(uint64_t offset, const void* buf, size_t n) { writeAt(offset, {{buf, n}}); }

void File::writeAt(uint64_t offset, const std::vector<std::pair<const void*, size_t>>& buffers) {
  std::vector<iovec> iov;
  iov.reserve(buffers.size());
  for (auto& [p, n] : buffers) iov.push_back({const_cast<void*>(p), n});
  size_t first = 0;
  while (first < iov.size()) {
    // One call takes at most IOV_MAX buffers; the loop keeps calling until every buffer has been
    // written.
    const int count = static_cast<int>(std::min<size_t>(iov.size() - first, IOV_MAX));
    ssize_t r = Env::current().pwritev(fd_, iov.data() + first, count, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write");
    }
    // A write that makes no progress would loop forever, so it is reported as a full disk.
    if (r == 0) {
      errno = ENOSPC;
      fail("Cannot write");
    }
    offset += static_cast<uint64_t>(r);
    // Step over what was written, keeping a partly written buffer's rest.
    size_t done = static_cast<size_t>(r);
    while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    // With two buffers of 4096 bytes and 6000 written, the first is passed over, done is 1904, and
    // the second carries on 1904 bytes in with 2192 left.
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
}

size_t File::readSomeAt(uint64_t offset, const std::vector<std::pair<void*, size_t>>& buffers) const {
  // With an overlay, each buffer is read on its own, stopping at the first that comes back short,
  // so the total counts only contiguous bytes from offset.
  if (overlay_) {
    size_t done = 0;
    for (auto& [p, n] : buffers) {
      const size_t got = readSomeAt(offset + done, p, n);
      done += got;
      if (got < n) break;
    }
    return done;
  }
  std::vector<iovec> iov;
  iov.reserve(buffers.size());
  size_t want = 0;
  for (auto& [p, n] : buffers) {
    iov.push_back({p, n});
    want += n;
  }
  // Without an overlay, a single preadv call covers at most IOV_MAX buffers, and its count is
  // returned unchanged.
  const int count = static_cast<int>(std::min<size_t>(iov.size(), IOV_MAX));
  ssize_t r;
  do {
    r = Env::current().preadv(fd_, iov.data(), count, static_cast<off_t>(offset));
  } while (r < 0 && errno == EINTR);
  if (r < 0) fail("Cannot read");
  (void)want;
  return static_cast<size_t>(r);
}

uint64_t File::size() const {
  if (overlay_) return overlay_->size;
  struct stat st;
  if (Env::current().fstat(fd_, &st) != 0) fail("Cannot read the size of");
  return static_cast<uint64_t>(st.st_size);
}

void File::truncate(uint64_t size) {
  int r;
  do {
    r = Env::current().ftruncate(fd_, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  if (r != 0) fail("Cannot resize");
}

void File::sync() {
  int r;
  do {
    r = Env::current().fsync(fd_);
  } while (r != 0 && errno == EINTR);
  if (r != 0) fail("Cannot flush");
}

// Calls the system directly rather than going through Env, and ignores the result because it is
// only advice.
void File::adviseWillNeed() const { (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_WILLNEED); }

void File::startWriteback(uint64_t offset, uint64_t n) {
  // Only a hint: the later sync() is what makes the data durable, so failures are ignored.
  Env::current().startWriteback(fd_, static_cast<off_t>(offset), static_cast<off_t>(n));
}

bool File::tryLock(bool exclusive) {
  int r;
  do {
    // LOCK_NB makes a lock that is already held fail at once with EWOULDBLOCK, which is returned
    // as false; any other error throws.
    r = Env::current().flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  fail("Cannot lock");
}

File::Identity File::identity() const {
  struct stat st;
  if (Env::current().fstat(fd_, &st) != 0) fail("Cannot read the status of");
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_nlink)};
}

bool File::exists(const std::string& path) {
  struct stat st;
  return Env::current().stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool File::existsAny(const std::string& path) {
  struct stat st;
  return Env::current().stat(path.c_str(), &st) == 0;
}

void File::remove(const std::string& path) {
  if (Env::current().unlink(path.c_str()) != 0 && errno != ENOENT)
    throw IoError("Cannot remove " + path + ": " + std::strerror(errno));
}

void File::rename(const std::string& from, const std::string& to) {
  if (Env::current().rename(from.c_str(), to.c_str()) != 0)
    throw IoError("Cannot rename " + from + " to " + to + ": " + std::strerror(errno));
}

std::string File::directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  // "a/b.db" gives "a", "/b.db" gives "/", and "b.db" gives ".".
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

namespace {

std::string temporaryPrefixFor(const std::string& path) {
  auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return "." + name + ".kova-new-";
}

}  // namespace

std::string File::temporaryNameFor(const std::string& path) {
  // The process id and a counter that grows with every call keep these names apart from this
  // process's earlier ones and from other processes' names.
  static unsigned counter = 0;
  const std::string dir = directoryOf(path);
  return (dir == "/" ? dir : dir + "/") + temporaryPrefixFor(path) + std::to_string(::getpid()) + "-" +
         std::to_string(++counter);
}

void File::removeStaleTemporaries(const std::string& path) {
  const std::string dir = directoryOf(path);
  const std::string prefix = temporaryPrefixFor(path);
  // A folder that cannot be opened is skipped without error; the listing and status calls here go
  // straight to the system, and only the unlink goes through Env.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string full = (dir == "/" ? dir : dir + "/") + name;
    struct stat st;
    // lstat does not follow symbolic links, so only a regular file owned by this user is removed,
    // never the target of a link; a failed unlink is ignored.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < 15 * 60) continue;  // perhaps another program's, still being written
    Env::current().unlink(full.c_str());
  }
  ::closedir(d);
}

std::string File::realPath(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  // Any failure other than a missing path is an error; a missing path falls through to resolving
  // its folder instead.
  if (errno != ENOENT) throw IoError("Cannot open " + path + ": " + std::strerror(errno));
  // A file still to be made: its folder's real path and its own name.
  auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string dir = directoryOf(path);
  if (!::realpath(dir.c_str(), buf)) throw IoError("Cannot open folder " + dir + ": " + std::strerror(errno));
  std::string real = buf;
  return (real == "/" ? real : real + "/") + name;
}

bool File::canWrite(const std::string& path) {
  Env& env = Env::current();
  // Changing the file needs write access to it, and making or removing files beside it needs write
  // and search access to its folder.
  return env.access(path.c_str(), W_OK) == 0 && env.access(directoryOf(path).c_str(), W_OK | X_OK) == 0;
}

void File::syncDirectoryOf(const std::string& path) {
  const std::string dir = directoryOf(path);
  Env& env = Env::current();
  int fd = env.open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) throw IoError("Cannot open folder " + dir + ": " + std::strerror(errno));
  int r = env.fsync(fd);
  // errno is saved before close(), which could change it.
  int err = errno;
  env.close(fd);
  // EINVAL from fsync, which a system reports for a descriptor it cannot sync, is not treated as a
  // failure.
  if (r != 0 && err != EINVAL) throw IoError("Cannot flush folder " + dir + ": " + std::strerror(err));
}

}  // namespace px
