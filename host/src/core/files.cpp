#include "core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>

#include "core/clock.h"
#include "core/fd.h"

namespace velmar::core {

using detail::Fill;
using detail::TempKind;

namespace {

constexpr std::string_view kTempPrefix = ".velmar-tmp-";

// Temporary files older than this belong to an earlier process: no write of ours is running on them.
const auto process_start = std::chrono::system_clock::now();

std::atomic<unsigned long> temp_sequence{0};

std::string temp_name() {
  return std::string(kTempPrefix) + std::to_string(now_nanos()) + "-" + std::to_string(getpid()) + "-" +
         std::to_string(temp_sequence.fetch_add(1));
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Fill fill_with(std::string_view data) {
  return [data](int fd) { return write_all(fd, data); };
}

// What is at the target's name now.
struct Current {
  bool exists = false;
  struct stat st {};
};

std::expected<Current, int> inspect(int dir, const std::string& name) {
  Current c;
  if (fstatat(dir, name.c_str(), &c.st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return c;
    return std::unexpected(errno);
  }
  if (S_ISLNK(c.st.st_mode)) return std::unexpected(ELOOP);
  if (S_ISDIR(c.st.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(c.st.st_mode)) return std::unexpected(EINVAL);
  c.exists = true;
  return c;
}

// The permission bits a replacement ends up with.
struct Modes {
  std::optional<mode_t> exact;         // whatever was there before
  std::optional<mode_t> for_new_file;  // when nothing was there; otherwise 0666 less the umask
};

// Gives the new file the old one's owner and permission bits, or the bits asked for.
int adopt(int fd, const Current& current, const Modes& modes) {
  if (current.exists && (current.st.st_uid != geteuid() || current.st.st_gid != getegid())) {
    (void)fchown(fd, current.st.st_uid, current.st.st_gid);  // allowed to root and for one's own groups
  }
  std::optional<mode_t> bits = modes.exact;
  if (!bits) bits = current.exists ? std::optional<mode_t>(current.st.st_mode & 07777) : modes.for_new_file;
  if (!bits) return 0;  // the umask already applied at creation
  return fchmod(fd, *bits) == 0 ? 0 : errno;
}

// A file no one else may read while it is incomplete, unless it is new and takes the umask's bits.
mode_t creation_mode(const Current& current, const Modes& modes) {
  return current.exists || modes.exact || modes.for_new_file ? 0600 : 0666;
}

int fill_and_flush(int fd, const std::function<int(int)>& adjust, const Fill& fill) {
  if (int e = adjust(fd)) return e;
  if (int e = fill(fd)) return e;
  return fsync(fd) == 0 ? 0 : errno;
}

// Gives the unnamed file open at `fd` the name `name` in `dir`; EEXIST when the name is taken.
int link_unnamed(int fd, int dir, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  // Without /proc mounted; this form needs CAP_DAC_READ_SEARCH.
  if (linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

// Old kernels and some file systems (network, FAT) have no unnamed temporary files.
bool lacks_unnamed_files(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Where a finished temporary file goes. `named` gets a named file's name and answers 0 or an errno;
// `unnamed` gets an unnamed file's descriptor and answers the same, or nullopt when the file system
// cannot give it a name, and a named file must be written instead.
struct Publisher {
  std::function<int(const std::string& temp)> named;
  std::function<std::optional<int>(int fd)> unnamed;
};

std::expected<void, int> write_and_publish(int dir, mode_t mode, const std::function<int(int)>& adjust, const Fill& fill,
                                           const Publisher& publish, TempKind kind) {
  if (kind == TempKind::Unnamed) {
    int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      Fd file(fd);
      if (int e = fill_and_flush(file.get(), adjust, fill)) return std::unexpected(e);
      if (auto e = publish.unnamed(file.get())) {
        if (*e != 0) return std::unexpected(*e);
        return {};
      }
    } else if (!lacks_unnamed_files(errno)) {
      return std::unexpected(errno);
    }
  }
  for (;;) {
    std::string temp = temp_name();
    int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return std::unexpected(errno);
    Fd file(fd);
    int e = fill_and_flush(file.get(), adjust, fill);
    if (file.close() != 0 && e == 0) e = errno;
    if (e == 0) e = publish.named(temp);
    if (e != 0) {
      unlinkat(dir, temp.c_str(), 0);
      return std::unexpected(e);
    }
    return {};
  }
}

// The rename is durable only once the folder itself is flushed; a failure here loses nothing.
void sync_folder(int dir) {
  int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

std::expected<void, int> replace_at(int dir, const std::string& name, const Fill& fill, const Modes& modes, TempKind kind) {
  auto current = inspect(dir, name);
  if (!current) return std::unexpected(current.error());
  // A file the user made read-only stays as it is, as it would for a write in place.
  if (current->exists && faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0) return std::unexpected(errno);
  auto adjust = [&](int fd) { return adopt(fd, *current, modes); };
  Publisher publish{
      [&](const std::string& temp) { return renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno; },
      [&](int fd) -> std::optional<int> {
        // Linked under a temporary name only now that it is complete, then renamed over the old file.
        for (;;) {
          std::string temp = temp_name();
          int e = link_unnamed(fd, dir, temp);
          if (e == EEXIST) continue;
          if (e != 0) return std::nullopt;
          if (renameat(dir, temp.c_str(), dir, name.c_str()) == 0) return 0;
          e = errno;
          unlinkat(dir, temp.c_str(), 0);
          return e;
        }
      }};
  auto written = write_and_publish(dir, creation_mode(*current, modes), adjust, fill, publish, kind);
  if (!written) return written;
  sync_folder(dir);
  return {};
}

std::expected<void, int> replace_path(const fs::path& target, const Fill& fill, const Modes& modes) {
  if (target.native().find('\0') != std::string::npos) return std::unexpected(EINVAL);
  fs::path file = target;
  struct stat st;
  if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    file = fs::canonical(target, ec);
    if (ec) return std::unexpected(ec.value());
  }
  if (!file.has_filename()) return std::unexpected(EISDIR);
  fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
  int dir = open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::unexpected(errno);
  Fd folder(dir);
  return replace_at(folder.get(), file.filename().native(), fill, modes, TempKind::Unnamed);
}

bool is_legacy_temp_name(std::string_view name) {
  auto at = name.rfind(".tmp-");
  if (at == std::string_view::npos || at == 0) return false;
  std::string_view digits = name.substr(at + 5);
  return !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

void remove_if_stale(int dir, const char* name) {
  struct stat st;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  auto modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  if (modified < process_start) unlinkat(dir, name, 0);
}

}  // namespace

namespace detail {

std::expected<void, int> replace_file_at(int dir, const std::string& name, const Fill& fill,
                                         std::optional<mode_t> exact_mode, TempKind kind) {
  return replace_at(dir, name, fill, {exact_mode, std::nullopt}, kind);
}

std::expected<void, int> create_file_at(int dir, const std::string& name, std::string_view data, TempKind kind) {
  auto no_adjustment = [](int) { return 0; };
  Publisher publish{[&](const std::string& temp) {
                      if (renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
                      if (errno != EINVAL && errno != ENOSYS) return errno;
                      // File systems without the no-replace rename: a hard link never replaces either.
                      if (linkat(dir, temp.c_str(), dir, name.c_str(), 0) != 0) return errno;
                      unlinkat(dir, temp.c_str(), 0);
                      return 0;
                    },
                    [&](int fd) -> std::optional<int> {
                      int e = link_unnamed(fd, dir, name);
                      if (e == 0 || e == EEXIST) return e;
                      return std::nullopt;
                    }};
  auto written = write_and_publish(dir, 0666, no_adjustment, fill_with(data), publish, kind);
  if (!written) return written;
  sync_folder(dir);
  return {};
}

}  // namespace detail

std::expected<void, int> replace_file_at(int dir, const std::string& name, std::string_view data,
                                         std::optional<mode_t> exact_mode) {
  return detail::replace_file_at(dir, name, fill_with(data), exact_mode, TempKind::Unnamed);
}

std::expected<void, int> create_file_at(int dir, const std::string& name, std::string_view data) {
  return detail::create_file_at(dir, name, data, TempKind::Unnamed);
}

std::expected<void, int> replace_file(const fs::path& target, std::string_view data, std::optional<mode_t> exact_mode) {
  return replace_path(target, fill_with(data), {exact_mode, std::nullopt});
}

std::expected<void, int> copy_file_over(const fs::path& source, const fs::path& target) {
  if (source.native().find('\0') != std::string::npos) return std::unexpected(EINVAL);
  int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(errno);
  Fd from(fd);
  struct stat st;
  if (fstat(from.get(), &st) != 0) return std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
  // Reads by offset, so that a second attempt copies from the start again.
  Fill copy = [&from](int to) {
    auto buffer = std::make_unique<char[]>(1 << 20);
    for (off_t at = 0;;) {
      ssize_t n = pread(from.get(), buffer.get(), 1 << 20, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      if (int e = write_all(to, {buffer.get(), static_cast<std::size_t>(n)})) return e;
      at += n;
    }
  };
  // A new copy takes the source's bits, as cp does; an existing target keeps its own.
  return replace_path(target, copy, {std::nullopt, st.st_mode & 0777});
}

bool is_temp_name(std::string_view name) { return name.starts_with(kTempPrefix); }

void remove_stale_temp_at(int dir, const char* name) {
  if (is_temp_name(name)) remove_if_stale(dir, name);
}

void remove_stale_temp_files(const fs::path& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) return;
  while (const dirent* entry = readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (is_temp_name(name) || is_legacy_temp_name(name)) remove_if_stale(dirfd(listing.get()), entry->d_name);
  }
}

}  // namespace velmar::core
