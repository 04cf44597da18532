#pragma once
// Confines a command to its vault: every path a command takes next to `vaultRoot` goes through here
// before anything on disk is touched.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::vault {

namespace fs = std::filesystem;

template <class T>
using Result = std::expected<T, std::string>;

// True when the text holds a NUL: the system would cut it there and act on a different path.
bool has_nul(std::string_view text);
// The canonical form of a path given as text; nullopt when it cannot be resolved.
std::optional<fs::path> canonical_of(std::string_view text);

// The canonical vault root; "invalid vault" when it cannot be resolved.
Result<fs::path> canonical_root(std::string_view root_text);

// The canonical form of `path_text`, which must lie inside the vault (the root itself counts).
// Links are resolved first, so a link inside the vault that points outside is refused; a path that
// does not exist yet is its canonical parent folder joined with its final name. Errors: "invalid vault",
// "access denied".
Result<fs::path> check_vault_path(std::string_view root_text, std::string_view path_text);
// The same against a root that is already canonical.
Result<fs::path> check_in_root(const fs::path& canonical_root, std::string_view path_text);

}  // namespace velmar::vault
