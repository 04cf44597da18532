#pragma once
// Whole-file replacement that never leaves a half-written file behind.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string_view>

namespace velmar::core {

// Writes `data` to a fresh temporary file beside `target` created with `mode`, flushes it and
// renames it over `target`. The new file never exists with wider permissions than `mode`, and a
// crash mid-write leaves either the old content or the new. Error: the failing call's errno.
std::expected<void, int> replace_file(const std::filesystem::path& target, std::string_view data, mode_t mode = 0644);

}  // namespace velmar::core
