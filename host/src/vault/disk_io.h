#pragma once
// Small file-system steps shared by the vault and history modules, reporting the errno on failure.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmar::vault {

namespace fs = std::filesystem;

// Reads a whole file.
std::expected<std::string, int> read_all(const fs::path& p);
// Reads what is left of an open file.
std::expected<std::string, int> read_rest(int fd);
// Renames without ever replacing an existing target, even one that appears after a check.
std::expected<void, int> rename_no_replace(const fs::path& from, const fs::path& to);
// True when something, even a dangling link, is at `p`.
bool something_exists(const fs::path& p);

}  // namespace velmar::vault
