// The file system as the engine sees it.  Every file operation of the engine goes through the
// current Env, so that a test can put one in between that fails chosen operations or simulates a
// power cut (everything not yet synced is lost).  Each call behaves like the system call it is named
// after: it returns -1 (or a negative count) and sets errno on failure.  The default Env passes
// every call straight to the system.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

namespace px {

class Env {
 public:
  virtual ~Env() = default;

  virtual int open(const char* path, int flags, mode_t mode);
  virtual int close(int fd);
  virtual ssize_t preadv(int fd, const iovec* iov, int count, off_t offset);
  virtual ssize_t pwritev(int fd, const iovec* iov, int count, off_t offset);
  virtual int fsync(int fd);  // a file's data and size, or a folder's entries
  virtual int ftruncate(int fd, off_t size);
  virtual int fstat(int fd, struct stat* st);
  virtual int flock(int fd, int operation);
  virtual int stat(const char* path, struct stat* st);
  virtual int access(const char* path, int mode);
  virtual int unlink(const char* path);
  virtual int rename(const char* from, const char* to);
  // A hint that data should go to disk soon; never fails.
  virtual void startWriteback(int fd, off_t offset, off_t n);

  // The Env the engine uses.  set() puts another in place (nullptr: the default); the caller keeps
  // ownership and must restore the previous one before destroying it.
  static Env& current();
  static Env* set(Env* env);
};

}  // namespace px
