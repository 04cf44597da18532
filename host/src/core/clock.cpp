/*
 * Reads the system clock and file times as unsigned counts since 1970. Earlier times become 0,
 * since a negative count cast to unsigned would turn into a huge one.
 */
#include "core/clock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

namespace velmar::core {

std::uint64_t now_seconds() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

std::uint64_t now_nanos() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

std::optional<FileTimes> file_times(const std::filesystem::path& p, bool follow_links) {
  struct statx sx {};
  int flags = follow_links ? 0 : AT_SYMLINK_NOFOLLOW;
  if (statx(AT_FDCWD, p.c_str(), flags, STATX_MTIME | STATX_BTIME, &sx) != 0) return std::nullopt;
  FileTimes t;
  t.modified_at = sx.stx_mtime.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(sx.stx_mtime.tv_sec);
  // Not every file system records a creation time. The mask says whether the field was filled in;
  // without that bit its value means nothing, and the modification time stands in.
  bool has_birth = (sx.stx_mask & STATX_BTIME) != 0 && sx.stx_btime.tv_sec >= 0;
  t.created_at = has_birth ? static_cast<std::uint64_t>(sx.stx_btime.tv_sec) : t.modified_at;
  return t;
}

}  // namespace velmar::core
