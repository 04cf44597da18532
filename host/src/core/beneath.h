#pragma once
// Opening files below a folder without ever leaving it, whatever links the folder holds.
#include <sys/types.h>

#include <expected>
#include <filesystem>

#include "core/fd.h"

namespace velmar::core {

namespace fs = std::filesystem;

// Opens `relative` below the folder open at `base` (an empty path or "." is that folder itself).
// Nothing leads out of the folder: an absolute path, ".." past it and a link pointing out of it are
// refused with EACCES. Uses openat2 with RESOLVE_BENEATH, which follows links that stay below the
// folder; where the kernel has no openat2, falls back to open_by_components. Error: errno.
std::expected<Fd, int> open_beneath(int base, const fs::path& relative, int flags, mode_t mode = 0);

// The same by opening one component at a time with O_NOFOLLOW: no link at all is followed, and ".."
// is refused.
std::expected<Fd, int> open_by_components(int base, const fs::path& relative, int flags, mode_t mode = 0);

// Opens the folder `relative` below `base` (as an O_PATH handle), creating the folders that are
// missing, each inside the one opened before it.
std::expected<Fd, int> make_folders_beneath(int base, const fs::path& relative);

}  // namespace velmar::core
