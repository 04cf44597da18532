/*
 * Opens files and folders below a folder handle and refuses paths that lead out of it.
 * open_beneath leaves the check to the kernel through openat2; once that call proves missing, this
 * and later opens go to open_by_components, which walks name by name. make_folders_beneath builds
 * on open_beneath and so works with either. Errors are errno values, and EACCES can mean a refused
 * path as well as missing permission.
 */
#include "core/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmar::core {

namespace {

// Shared by all threads. Relaxed order is enough because the flag guards no other data; a thread
// that misses the update only makes one more failing call.
std::atomic<bool> openat2_missing{false};

bool is_link_at(int dir, const char* name) {
  struct stat st;
  return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The mode argument only counts when a file may be created; openat2 refuses it otherwise.
mode_t mode_for(int flags, mode_t mode) {
  // O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared. A plain bit test would
  // also match O_DIRECTORY alone and pass a mode that openat2 rejects.
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
}

// The names along `relative`, without "." and empty ones; nullopt for ".." or an absolute path.
std::optional<std::vector<std::string>> components(const fs::path& relative) {
  if (relative.has_root_path()) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto& part : relative) {
    // A trailing slash yields an empty part, so "a/./b/" gives a and b. "a/../b" is refused
    // although it stays inside.
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    parts.push_back(part.native());
  }
  return parts;
}

}  // namespace

std::expected<Fd, int> open_by_components(int base, const fs::path& relative, int flags, mode_t mode) {
  auto parts = components(relative);
  if (!parts) return std::unexpected(EACCES);
  if (parts->empty()) {
    int fd = openat(base, ".", flags | O_CLOEXEC, mode_for(flags, mode));
    if (fd < 0) return std::unexpected(errno);
    return Fd(fd);
  }
  Fd folder;
  int at = base;
  // Covers all names but the last. For a/b/c it opens a below base and b below a; c is opened
  // after the loop with the caller's flags.
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
    const char* name = (*parts)[i].c_str();
    int fd = openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // With O_DIRECTORY a link fails as "not a directory", just like a plain file, so the name is
    // looked at again to report a link as EACCES.
    if (fd < 0) return std::unexpected(is_link_at(at, name) ? EACCES : errno);
    folder = Fd(fd);
    at = folder.get();
  }
  const char* last = parts->back().c_str();
  int fd = openat(at, last, flags | O_NOFOLLOW | O_CLOEXEC, mode_for(flags, mode));
  if (fd < 0) return std::unexpected(errno == ELOOP || is_link_at(at, last) ? EACCES : errno);
  Fd opened(fd);
  if (flags & O_PATH) {
    // O_PATH with O_NOFOLLOW opens a link itself rather than failing on it.
    struct stat st;
    if (fstat(opened.get(), &st) == 0 && S_ISLNK(st.st_mode)) return std::unexpected(EACCES);
  }
  return opened;
}

std::expected<Fd, int> open_beneath(int base, const fs::path& relative, int flags, mode_t mode) {
  if (relative.has_root_path()) return std::unexpected(EACCES);
  if (!openat2_missing.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = mode_for(flags, mode);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* path = relative.empty() ? "." : relative.c_str();
    for (;;) {
      long fd = syscall(SYS_openat2, base, path, &how, sizeof how);
      if (fd >= 0) return Fd(static_cast<int>(fd));
      // EAGAIN means a rename or mount change during the walk kept the kernel from being sure of
      // the result, so the call is repeated.
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == ENOSYS) break;
      // EXDEV: the path, or a link on it, leads out of the folder.
      return std::unexpected(errno == EXDEV ? EACCES : errno);
    }
    openat2_missing.store(true, std::memory_order_relaxed);
  }
  return open_by_components(base, relative, flags, mode);
}

std::expected<Fd, int> make_folders_beneath(int base, const fs::path& relative) {
  auto parts = components(relative);
  if (!parts) return std::unexpected(EACCES);
  auto folder = open_beneath(base, ".", O_PATH | O_DIRECTORY);
  if (!folder) return folder;
  fs::path done;
  for (const auto& part : *parts) {
    // Each step opens the whole path so far from base, not from the previous folder. A link a/x to
    // ../b stays below base and is followed, but measured from a it would count as leaving.
    done /= part;
    auto next = open_beneath(base, done, O_PATH | O_DIRECTORY);
    // EEXIST is accepted because another process may have made the folder first. The second open
    // decides: if the name is a plain file or a dangling link, its error is returned.
    if (!next && next.error() == ENOENT) {
      // Made inside the folder opened last, so it cannot land anywhere else.
      if (mkdirat(folder->get(), part.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
      next = open_beneath(base, done, O_PATH | O_DIRECTORY);
    }
    if (!next) return next;
    folder = std::move(next);
  }
  return folder;
}

}  // namespace velmar::core
