#include "paradox/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>

#include "paradox/error.h"

namespace px {

File::File(const std::string& path, Mode mode) : path_(path) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  do {
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail(mode == Mode::Create ? "Cannot create" : "Cannot open");
  struct stat st;
  if (::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw IoError("Cannot open " + path + ": not a regular file");
  }
}

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void File::fail(const char* what) const {
  throw IoError(std::string(what) + " " + path_ + ": " + std::strerror(errno));
}

size_t File::readSomeAt(uint64_t offset, void* buf, size_t n) const {
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, static_cast<off_t>(offset + done));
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
    const int count = static_cast<int>(std::min<size_t>(iov.size() - first, IOV_MAX));
    ssize_t r = ::pwritev(fd_, iov.data() + first, count, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("Cannot write");
    }
    if (r == 0) {
      errno = ENOSPC;
      fail("Cannot write");
    }
    offset += static_cast<uint64_t>(r);
    // Step over what was written, keeping a partly written buffer's rest.
    size_t done = static_cast<size_t>(r);
    while (first < iov.size() && done >= iov[first].iov_len) done -= iov[first++].iov_len;
    if (first < iov.size()) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + done;
      iov[first].iov_len -= done;
    }
  }
}

size_t File::readSomeAt(uint64_t offset, const std::vector<std::pair<void*, size_t>>& buffers) const {
  std::vector<iovec> iov;
  iov.reserve(buffers.size());
  size_t want = 0;
  for (auto& [p, n] : buffers) {
    iov.push_back({p, n});
    want += n;
  }
  const int count = static_cast<int>(std::min<size_t>(iov.size(), IOV_MAX));
  ssize_t r;
  do {
    r = ::preadv(fd_, iov.data(), count, static_cast<off_t>(offset));
  } while (r < 0 && errno == EINTR);
  if (r < 0) fail("Cannot read");
  (void)want;
  return static_cast<size_t>(r);
}

uint64_t File::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) fail("Cannot read the size of");
  return static_cast<uint64_t>(st.st_size);
}

void File::truncate(uint64_t size) {
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  if (r != 0) fail("Cannot resize");
}

void File::sync() {
  if (::fsync(fd_) != 0) fail("Cannot flush");
}

void File::startWriteback(uint64_t offset, uint64_t n) {
  // Only a hint: the later sync() is what makes the data durable, so failures are ignored.
  (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
}

bool File::tryLock(bool exclusive) {
  int r;
  do {
    r = ::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  fail("Cannot lock");
}

bool File::exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void File::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    throw IoError("Cannot remove " + path + ": " + std::strerror(errno));
}

void File::syncDirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw IoError("Cannot open folder " + dir + ": " + std::strerror(errno));
  int r = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (r != 0 && err != EINVAL) throw IoError("Cannot flush folder " + dir + ": " + std::strerror(err));
}

}  // namespace px
