#pragma once
// Times as the host stores them: whole seconds since 1970 UTC; nanoseconds for temporary names.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmar::core {

std::uint64_t now_seconds();
std::uint64_t now_nanos();

struct FileTimes {
  std::uint64_t modified_at = 0;  // 0 when earlier than 1970
  std::uint64_t created_at = 0;   // equals modified_at when unknown or earlier than 1970
};

// Reads the times of the file itself (links are not followed); nullopt when unreadable.
std::optional<FileTimes> file_times(const std::filesystem::path& p, bool follow_links = true);

}  // namespace velmar::core
