#include "vault/disk_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace velmar::vault {

namespace {
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closing can report a late write error (e.g. on network file systems).
  int release_close() {
    int r = close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

std::expected<void, int> write_with_flags(const fs::path& p, std::string_view data, int flags) {
  // Non-blocking: a FIFO under a document's name must fail, not hang the command thread.
  Fd fd(open(p.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | flags, 0666));
  if (fd.get() < 0) return std::unexpected(errno);
  const char* at = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(fd.get(), at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fd.release_close() != 0) return std::unexpected(errno);
  return {};
}
}  // namespace

std::expected<std::string, int> read_all(const fs::path& p) {
  Fd fd(open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(errno);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::expected<void, int> write_all(const fs::path& p, std::string_view data) {
  return write_with_flags(p, data, O_CREAT | O_TRUNC);
}

std::expected<void, int> write_new(const fs::path& p, std::string_view data) {
  return write_with_flags(p, data, O_CREAT | O_EXCL);
}

std::expected<void, int> rename_no_replace(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(errno);
  // File systems without the no-replace flag: check, then rename.
  if (something_exists(to)) return std::unexpected(EEXIST);
  if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(errno);
  return {};
}

bool something_exists(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace velmar::vault
