/*
 * Turns path text from a command into a canonical path and refuses what does not lie in the vault.
 * The root is resolved first, then the path is resolved and compared with it, so both sides have
 * their links removed before the comparison.
 */
#include "vault/vault_path.h"

#include "core/paths.h"
#include "vault/disk_io.h"

namespace velmar::vault {

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::optional<fs::path> canonical_of(std::string_view text) {
  if (has_nul(text)) return std::nullopt;
  auto c = core::canonicalize(fs::path(text));
  if (!c) return std::nullopt;
  return *c;
}

Result<fs::path> canonical_root(std::string_view root_text) {
  auto root = canonical_of(root_text);
  if (!root) return std::unexpected(std::string("invalid vault"));
  return *root;
}

Result<fs::path> check_in_root(const fs::path& root, std::string_view path_text) {
  const std::string denied = "access denied";
  if (has_nul(path_text)) return std::unexpected(denied);
  fs::path p(path_text);
  fs::path resolved;
  // A dangling link counts as something: nothing is ever written through it to its missing target.
  if (something_exists(p)) {
    auto c = core::canonicalize(p);
    if (!c) return std::unexpected(denied);
    resolved = std::move(*c);
  } else {
    fs::path name = p.filename();
    // A final ".." would be joined unresolved and could step out of the parent just checked;
    // "notes/" has no final name, and a bare "a.md" has no parent to resolve.
    if (name.empty() || name == "." || name == ".." || !p.has_parent_path()) return std::unexpected(denied);
    auto parent = core::canonicalize(p.parent_path());
    std::error_code ec;
    // The error_code overload answers false on failure instead of throwing, so an unreadable
    // parent is denied as well.
    if (!parent || !fs::is_directory(*parent, ec)) return std::unexpected(denied);
    resolved = *parent / name;
  }
  if (!core::is_within(resolved, root)) return std::unexpected(denied);
  return resolved;
}

Result<fs::path> check_vault_path(std::string_view root_text, std::string_view path_text) {
  auto root = canonical_root(root_text);
  if (!root) return std::unexpected(root.error());
  return check_in_root(*root, path_text);
}

}  // namespace velmar::vault
