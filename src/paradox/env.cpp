/*
 * Supplies the default Env, whose methods call the system functions of the same names, and the
 * process-wide pointer to the Env in use, which starts at the default.
 */
#include "paradox/env.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace px {
namespace {
Env gDefault;
Env* gCurrent = &gDefault;
}  // namespace

int Env::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int Env::close(int fd) { return ::close(fd); }
ssize_t Env::preadv(int fd, const iovec* iov, int count, off_t offset) { return ::preadv(fd, iov, count, offset); }
ssize_t Env::pwritev(int fd, const iovec* iov, int count, off_t offset) { return ::pwritev(fd, iov, count, offset); }
int Env::fsync(int fd) { return ::fsync(fd); }
int Env::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int Env::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int Env::flock(int fd, int operation) { return ::flock(fd, operation); }
int Env::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int Env::access(const char* path, int mode) { return ::access(path, mode); }
int Env::unlink(const char* path) { return ::unlink(path); }
int Env::rename(const char* from, const char* to) { return std::rename(from, to); }
// The result of sync_file_range is dropped, so this hint never reports a failure.
void Env::startWriteback(int fd, off_t offset, off_t n) {
  (void)::sync_file_range(fd, offset, n, SYNC_FILE_RANGE_WRITE);
}

Env& Env::current() { return *gCurrent; }

Env* Env::set(Env* env) {
  // The default is returned as nullptr, so passing the returned value back to set() restores what
  // was in place before, including the default.
  Env* previous = gCurrent == &gDefault ? nullptr : gCurrent;
  gCurrent = env ? env : &gDefault;
  return previous;
}

}  // namespace px
