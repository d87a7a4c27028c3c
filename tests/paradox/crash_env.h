// A file system for tests that knows what has reached the disk.  It passes every call to the real
// files, and for the files of one folder it also keeps what a power cut would leave: each file's
// content as of its last sync with the writes since then pending, and the folder's entries as of
// its last sync.  cutPower() makes the real files look like that.  It can also fail a chosen write
// (disk full) or cut the power at a chosen sync.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "paradox/env.h"

namespace kova::test {

class CrashEnv : public px::Env {
 public:
  explicit CrashEnv(const std::string& dir) {
    char real[PATH_MAX];
    dir_ = ::realpath(dir.c_str(), real) ? real : dir;
    for (auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().string();
      inodes_.push_back({slurp(name), {}});
      current_[name] = durable_[name] = inodes_.size() - 1;
    }
  }

  int cutAtSync = 0;    // the sync (counted from 1) at which the power goes; 0: never
  int failAtWrite = 0;  // the write (counted from 1) that fails as if the disk were full; 0: never
  int syncs = 0, writes = 0;
  bool dead = false;    // the power is gone: nothing more reaches the files

  // Makes the real files what the disk holds after the power cut: the folder's entries and each
  // file's content as last synced, plus (with rng) a random prefix of each file's pending writes.
  void cutPower(std::mt19937* rng) {
    std::set<std::string> names;
    for (auto& [name, id] : current_) names.insert(name);
    for (auto& [name, id] : durable_) names.insert(name);
    for (const std::string& name : names) {
      auto it = durable_.find(name);
      if (it == durable_.end()) {
        std::filesystem::remove(name);
        continue;
      }
      Inode& inode = inodes_[it->second];
      std::vector<char> data = inode.durable;
      const size_t keep = rng ? (*rng)() % (inode.pending.size() + 1) : 0;
      for (size_t i = 0; i < keep; ++i) applyOp(data, inode.pending[i]);
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
  }

  int open(const char* path, int flags, mode_t mode) override {
    const std::string name = path;
    const bool tracked = isTracked(name);
    if (tracked && dead && (flags & (O_CREAT | O_TRUNC | O_WRONLY | O_RDWR))) return fail(EIO);
    const bool existed = ::access(path, F_OK) == 0;
    // A file made outside this file system counts as on the disk as it is.
    std::vector<char> before;
    const bool unknown = tracked && existed && !current_.count(name) && !(flags & O_DIRECTORY);
    if (unknown) before = slurp(name);
    const int fd = px::Env::open(path, flags, mode);
    if (fd < 0) return fd;
    if (flags & O_DIRECTORY) {
      if (name == dir_) dirFds_.insert(fd);
      return fd;
    }
    if (!tracked) return fd;
    if (!existed) {
      inodes_.push_back({{}, {}});
      current_[name] = inodes_.size() - 1;
    } else if (unknown) {
      inodes_.push_back({std::move(before), {}});
      current_[name] = durable_[name] = inodes_.size() - 1;
    }
    if (existed && (flags & O_TRUNC)) inodes_[current_[name]].pending.push_back({true, 0, {}});
    fds_[fd] = current_[name];
    return fd;
  }

  int close(int fd) override {
    fds_.erase(fd);
    dirFds_.erase(fd);
    return px::Env::close(fd);
  }

  ssize_t pwritev(int fd, const iovec* iov, int count, off_t offset) override {
    auto it = fds_.find(fd);
    if (it == fds_.end()) return px::Env::pwritev(fd, iov, count, offset);
    if (dead) return fail(EIO);
    if (++writes == failAtWrite) return fail(ENOSPC);
    const ssize_t n = px::Env::pwritev(fd, iov, count, offset);
    if (n <= 0) return n;
    Op op{false, static_cast<uint64_t>(offset), {}};
    size_t left = static_cast<size_t>(n);
    for (int i = 0; i < count && left; ++i) {
      const size_t take = std::min(left, iov[i].iov_len);
      const char* p = static_cast<const char*>(iov[i].iov_base);
      op.bytes.insert(op.bytes.end(), p, p + take);
      left -= take;
    }
    inodes_[it->second].pending.push_back(std::move(op));
    return n;
  }

  int ftruncate(int fd, off_t size) override {
    auto it = fds_.find(fd);
    if (it == fds_.end()) return px::Env::ftruncate(fd, size);
    if (dead) return fail(EIO);
    const int r = px::Env::ftruncate(fd, size);
    if (r == 0) inodes_[it->second].pending.push_back({true, static_cast<uint64_t>(size), {}});
    return r;
  }

  int fsync(int fd) override {
    const bool isDir = dirFds_.count(fd) != 0;
    auto it = fds_.find(fd);
    if (!isDir && it == fds_.end()) return px::Env::fsync(fd);
    if (dead) return fail(EIO);
    if (++syncs == cutAtSync) {
      dead = true;
      return fail(EIO);
    }
    if (isDir) {
      durable_ = current_;
    } else {
      Inode& inode = inodes_[it->second];
      for (const Op& op : inode.pending) applyOp(inode.durable, op);
      inode.pending.clear();
    }
    return px::Env::fsync(fd);
  }

  int unlink(const char* path) override {
    if (!isTracked(path)) return px::Env::unlink(path);
    if (dead) return fail(EIO);
    const int r = px::Env::unlink(path);
    if (r == 0) current_.erase(path);
    return r;
  }

  int rename(const char* from, const char* to) override {
    if (!isTracked(from) && !isTracked(to)) return px::Env::rename(from, to);
    if (dead) return fail(EIO);
    const int r = px::Env::rename(from, to);
    if (r == 0 && current_.count(from)) {
      current_[to] = current_[from];
      current_.erase(from);
    }
    return r;
  }

  void startWriteback(int, off_t, off_t) override {}

 private:
  struct Op {
    bool truncate;
    uint64_t offset;  // or the new size
    std::vector<char> bytes;
  };
  struct Inode {
    std::vector<char> durable;
    std::vector<Op> pending;
  };

  static int fail(int err) {
    errno = err;
    return -1;
  }
  static void applyOp(std::vector<char>& data, const Op& op) {
    if (op.truncate) {
      data.resize(op.offset);
      return;
    }
    if (data.size() < op.offset + op.bytes.size()) data.resize(op.offset + op.bytes.size());
    std::copy(op.bytes.begin(), op.bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(op.offset));
  }
  static std::vector<char> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
  }
  bool isTracked(const std::string& path) const {
    return path.size() > dir_.size() && path.compare(0, dir_.size(), dir_) == 0 && path[dir_.size()] == '/' &&
           path.find('/', dir_.size() + 1) == std::string::npos;
  }

  std::string dir_;
  std::vector<Inode> inodes_;
  std::map<std::string, size_t> current_, durable_;  // name -> inode, now and on the disk
  std::map<int, size_t> fds_;
  std::set<int> dirFds_;
};

// Puts an Env in place for a scope.
class EnvScope {
 public:
  explicit EnvScope(px::Env* env) : previous_(px::Env::set(env)) {}
  ~EnvScope() { px::Env::set(previous_); }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  px::Env* previous_;
};

}  // namespace kova::test
