/*
 * Refuses an output path that resolves to one of the table's files, then routes the stream to one
 * of two places. A regular or new file goes through an FdBuffer over the descriptor of a
 * ReplacingFile. An existing device or pipe is opened directly with an ofstream. The caller writes
 * through stream() and must call finish(), which flushes, reports the first write error and only
 * then commits the replacement.
 */
#include "cli/output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "ledger/filecopy.h"

namespace kova::ledger_cli {
namespace {

namespace fs = std::filesystem;

// An output buffer over a file descriptor; a failed write keeps its errno and fails the stream.
class FdBuffer : public std::streambuf {
 public:
  // The whole 64 KiB vector is the put area; overflow and sync empty it into the descriptor.
  explicit FdBuffer(int fd) : fd_(fd), buffer_(64 * 1024) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  int error() const { return error_; }

 protected:
  // Called when the put area is full: it drains first so that `c` fits in the emptied buffer.
  // Returning eof sets badbit on the ostream, which finish checks.
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    // not_eof, so that an eof argument, a bare flush request, still counts as success.
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  // Loops because write may take fewer bytes than asked, and EINTR retries. A return of 0 is
  // recorded as EIO so that the loop cannot spin.
  bool drain() {
    const char* p = pbase();
    size_t n = static_cast<size_t>(pptr() - pbase());
    while (n > 0) {
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = w < 0 ? errno : EIO;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    // The put area is reset only once every pending byte has been written.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }
  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

// stat follows symlinks, so a link reports its target; nullopt when the path cannot be stat'ed,
// for example when it does not exist.
std::optional<struct stat> statOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

// Device and inode catch hard links and symlinks to the table. If only one of the two exists they
// differ. If neither exists, normalized absolute paths are compared, so "out.csv" and "./out.csv"
// match.
bool sameFile(const std::string& a, const std::string& b) {
  const auto sa = statOf(a), sb = statOf(b);
  if (sa && sb) return sa->st_dev == sb->st_dev && sa->st_ino == sb->st_ino;
  if (sa || sb) return false;
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a), ec1), cb = fs::weakly_canonical(fs::absolute(b), ec2);
  return !ec1 && !ec2 && ca == cb;
}

struct TableFile {
  std::string path;
  std::string what;
};

// The files that belong to the table at `tablePath`, under every name the engine may use.
std::vector<TableFile> filesOfTable(const std::string& tablePath) {
  const fs::path table(tablePath);
  // The table path without its extension, e.g. "data/funds.db" gives "data/funds"; both cases of
  // the memo and validity extensions are listed.
  const std::string base = fs::path(table).replace_extension().string();
  const std::string ofTable = " of the table " + tablePath;
  std::vector<TableFile> files = {
      {tablePath, "the table " + tablePath + " itself"},
      {base + ".MB", "the memo file" + ofTable},
      {base + ".mb", "the memo file" + ofTable},
      {tablePath + "-journal", "the journal" + ofTable},
      {base + ".val", "the validity file" + ofTable},
      {base + ".VAL", "the validity file" + ofTable},
  };
  std::error_code ec;
  const fs::path real = fs::canonical(table, ec);
  // A table reached through a symlink may have its journal named after the real path, so that name
  // is checked too.
  if (!ec && real != table) files.push_back({real.string() + "-journal", "the journal" + ofTable});
  return files;
}

// Empty for 0; otherwise ": " and the system's message, for appending to an error text.
std::string reason(int error) { return error ? std::string(": ") + std::strerror(error) : std::string(); }

}  // namespace

// `out` starts without a buffer, and the constructor points it at `direct` or at `buffer`. Reverse
// destruction order removes `buffer` before `replacing`, whose descriptor it writes to.
class CsvOutput::Impl {
 public:
  std::string path;
  std::unique_ptr<ReplacingFile> replacing;
  std::unique_ptr<FdBuffer> buffer;
  std::ofstream direct;
  std::ostream out{nullptr};
};

CsvOutput::CsvOutput(const std::string& path, const std::string& tablePath, const std::string& kind)
    : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  // Runs before anything is opened or created, so a refused path is never touched.
  for (const TableFile& f : filesOfTable(tablePath))
    if (sameFile(path, f.path))
      throw std::runtime_error("Refusing to write the " + kind + " to " + path + ": it is " + f.what +
                               ". Choose another file name for the " + kind + ".");

  const auto st = statOf(path);
  if (st && S_ISDIR(st->st_mode)) throw std::runtime_error("Cannot create file " + path + ": it is a folder");
  if (st && !S_ISREG(st->st_mode)) {
    // A device or a pipe: there is nothing to keep, and no rename could reach it.
    impl_->direct.open(path, std::ios::binary | std::ios::out);
    if (!impl_->direct) throw std::runtime_error("Cannot open file " + path + reason(errno));
    impl_->out.rdbuf(impl_->direct.rdbuf());
    return;
  }
  // A table another program has open for writing would go on writing into the replaced file.
  if (st) {
    // The probe fails only when another process holds an exclusive flock. If the file cannot be
    // opened, that does not count as busy.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool busy = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0) ::close(fd);
    if (busy)
      throw std::runtime_error("Refusing to write the " + kind + " to " + path +
                               ": another program has it open for writing. Choose another file name for the " + kind + ".");
  }
  // Through a symlink, the file it names is replaced, not the link.
  std::error_code ec;
  // canonical resolves the link chain; if it fails, `ec` is set and the plain path is used. A new
  // file uses `path` as given.
  const std::string target = st ? fs::canonical(path, ec).string() : path;
  try {
    impl_->replacing = std::make_unique<ReplacingFile>(ec ? path : target);
  } catch (const FileError&) {
    // Read at once, before building the message can change errno.
    const int error = errno;  // as mkostemp or fchmod left it
    throw std::runtime_error("Cannot create file " + path + reason(error));
  }
  impl_->buffer = std::make_unique<FdBuffer>(impl_->replacing->fd());
  impl_->out.rdbuf(impl_->buffer.get());
}

CsvOutput::~CsvOutput() = default;

std::ostream& CsvOutput::stream() { return impl_->out; }

void CsvOutput::finish() {
  // flush calls sync, which drains; a failed write leaves the stream bad.
  impl_->out.flush();
  // A direct file has nothing to commit, so only the stream's state decides.
  if (!impl_->replacing) {
    if (!impl_->out) throw std::runtime_error("Cannot write file " + impl_->path + reason(errno));
    return;
  }
  const std::string unchanged = ". " + impl_->path + " was left as it was.";
  if (!impl_->out)
    throw std::runtime_error("Cannot write file " + impl_->path + reason(impl_->buffer->error()) + unchanged);
  try {
    // Committed only after the whole content has been flushed without error.
    impl_->replacing->commit();
  } catch (const FileError& e) {
    throw std::runtime_error(e.what() + reason(impl_->replacing->errorNumber()) + unchanged);
  }
}

}  // namespace kova::ledger_cli
