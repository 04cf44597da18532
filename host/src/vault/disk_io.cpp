/*
 * Reads descriptors to their end and renames without overwriting, handing back the errno of the
 * call that failed so that callers can choose their own message.
 */
#include "vault/disk_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "core/fd.h"

namespace velmar::vault {

std::expected<std::string, int> read_all(const fs::path& p) {
  // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
  core::Fd fd(open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return std::unexpected(errno);
  return read_rest(fd.get());
}

std::expected<std::string, int> read_rest(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    // A short read is not the end; only 0 is. The descriptor stays open and belongs to the caller.
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

std::expected<void, int> rename_no_replace(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EEXIST leaves here as an error; only a refused flag or a missing system call reaches the
  // fallback.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(errno);
  // File systems without the no-replace flag: check, then rename.
  if (something_exists(to)) return std::unexpected(EEXIST);
  if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(errno);
  return {};
}

bool something_exists(const fs::path& p) {
  std::error_code ec;
  // A lookup that fails, for lack of permission say, also answers false.
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace velmar::vault
