/*
 * Carries out the page's file commands, each one opening or resolving the vault afresh, so no
 * state is kept between calls. Reading, writing and creating go through a VaultDir and paths
 * relative to it; renaming, moving and deleting work on full paths that check_in_root has
 * accepted. Names and paths are checked before the disk is changed, and most failures become a
 * short fixed text. The last functions take paths from outside a vault and skip the root check.
 */
#include "vault/file_ops.h"

#include <sys/stat.h>

#include "core/files.h"
#include "core/paths.h"
#include "history/snapshot_store.h"
#include "platform/desktop.h"
#include "vault/disk_io.h"
#include "vault/name_check.h"
#include "vault/vault_dir.h"

namespace velmar::vault {

namespace {

std::unexpected<std::string> fail(const char* text) { return std::unexpected(std::string(text)); }

// A canonical path inside the vault, relative to its root.
fs::path relative_to(const fs::path& p, const fs::path& root) { return p.lexically_relative(root); }

// The vault-relative form with "/" separators, as the history keys use it.
std::string relative_text(const fs::path& p, const fs::path& root) {
  // With root "/v", "/v/notes/a.md" becomes "notes/a.md".
  return relative_to(p, root).generic_string();
}

// The stem for numbered alternatives: the name without every trailing ".md".
std::string_view without_md(std::string_view name) {
  while (name.ends_with(".md")) name.remove_suffix(3);
  // "Plan.md.md" ends as "Plan", and a bare ".md" as an empty stem, which then goes to the name
  // check.
  return name;
}

// Picks the first free name: `first`, then make(2), make(3), ...; each candidate is checked
// against the vault again before it is used.
template <class Make>
Result<fs::path> free_candidate(const fs::path& root, const fs::path& folder, std::string_view first, Make make) {
  fs::path candidate = folder / first;
  // A dangling link counts as taken. The name found is not reserved: another program can still
  // take it before the caller creates anything.
  for (int n = 2; something_exists(candidate); ++n) candidate = folder / make(n);
  return check_in_root(root, candidate.native());
}

}  // namespace

Result<std::string> read_file(std::string_view root, std::string_view path) {
  auto vault = VaultDir::open(root);
  if (!vault) return std::unexpected(vault.error());
  auto target = vault->relative_of(path);
  if (!target) return std::unexpected(target.error());
  auto text = vault->read(*target);
  // An I/O error and text that is not UTF-8 give the same answer, so the page cannot tell them
  // apart.
  if (!text || !core::is_valid_utf8(*text)) return fail("read failed");
  // The explicit move avoids a copy: *text is part of a larger object, which a plain return would
  // not move from.
  return std::move(*text);
}

Result<void> write_file(std::string_view root, std::string_view path, std::string_view content) {
  auto vault = VaultDir::open(root);
  if (!vault) return std::unexpected(vault.error());
  auto target = vault->relative_of(path);
  if (!target) return std::unexpected(target.error());
  // A missing file skips the content test and is simply created; an existing empty file passes it,
  // as empty text is valid UTF-8.
  if (vault->exists(*target)) {
    auto existing = vault->read(*target);
    if (existing && !core::is_valid_utf8(*existing)) return fail("write failed");
  }
  if (!vault->replace(*target, content)) return fail("write failed");
  return {};
}

Result<std::string> create_file(std::string_view root_text, std::string_view dir, std::string_view name) {
  std::string stem(without_md(name));
  if (auto problem = check_new_name(stem)) return std::unexpected(*problem);
  auto vault = VaultDir::open(root_text);
  if (!vault) return std::unexpected(vault.error());
  const fs::path& root = vault->root();
  auto folder = check_in_root(root, dir);
  if (!folder) return std::unexpected(folder.error());
  // The first try is the name as given and later ones are built from the stem: "Plan.md", then
  // "Plan_2.md", "Plan_3.md".
  auto target = free_candidate(root, *folder, name, [&](int n) { return stem + "_" + std::to_string(n) + ".md"; });
  if (!target) return std::unexpected(target.error());
  // free_candidate answers a full path, while create wants one relative to the vault.
  if (!vault->create(relative_to(*target, root), "")) return fail("create failed");
  return core::display_path(*target);
}

Result<std::string> create_dir(std::string_view root_text, std::string_view parent, std::string_view name) {
  if (auto problem = check_new_name(name)) return std::unexpected(*problem);
  auto vault = VaultDir::open(root_text);
  if (!vault) return std::unexpected(vault.error());
  const fs::path& root = vault->root();
  auto folder = check_in_root(root, parent);
  if (!folder) return std::unexpected(folder.error());
  std::string base(name);
  // The number goes at the very end, so a taken "v1.0" becomes "v1.0_2".
  auto target = free_candidate(root, *folder, name, [&](int n) { return base + "_" + std::to_string(n); });
  if (!target) return std::unexpected(target.error());
  fs::path relative = relative_to(*target, root);
  // For a folder directly under the root the parent path is empty.
  auto holder = vault->folder(relative.parent_path());
  // mkdirat makes just the last component below the opened parent, so the parent's path is not
  // looked up again. It fails when the name was taken in the meantime, and the process umask
  // narrows 0777.
  if (!holder || mkdirat(holder->get(), relative.filename().c_str(), 0777) != 0) return fail("create failed");
  return core::display_path(*target);
}

Result<std::string> rename_node(std::string_view root_text, std::string_view path, std::string_view new_name) {
  if (auto problem = check_new_name(new_name)) return std::unexpected(*problem);
  auto root = canonical_root(root_text);
  if (!root) return std::unexpected(root.error());
  auto source = check_in_root(*root, path);
  if (!source) return std::unexpected(source.error());
  // Renaming the root would act on its parent folder, which lies outside the vault.
  if (*source == *root) return fail("access denied");
  // The new name is joined to the source's own folder, then checked again as a complete path.
  auto target = check_in_root(*root, (source->parent_path() / new_name).native());
  if (!target) return std::unexpected(target.error());
  // Gives the common case its own message; a name taken after this test ends as "rename failed".
  // Renaming to the current name also stops here.
  if (something_exists(*target)) return fail("name already taken");
  if (!rename_no_replace(*source, *target)) return fail("rename failed");
  // History is keyed by vault-relative path, so "notes/a.md" has to follow to "notes/b.md". It
  // comes after the rename so that a failed one leaves the keys alone.
  history::carry_history(*root, relative_text(*source, *root), relative_text(*target, *root));
  return core::display_path(*target);
}

Result<std::string> move_node(std::string_view root_text, std::string_view src, std::string_view dst_dir) {
  auto root = canonical_root(root_text);
  if (!root) return std::unexpected(root.error());
  auto source = check_in_root(*root, src);
  if (!source) return std::unexpected(source.error());
  auto destination = check_in_root(*root, dst_dir);
  if (!destination) return std::unexpected(destination.error());
  // Covers the item itself as destination and any folder below it. Moving the vault root stops
  // here too, since the destination lies within it.
  if (core::is_within(*destination, *source)) return fail("cannot move a folder into itself");
  if (!source->has_filename()) return fail("access denied");
  auto target = check_in_root(*root, (*destination / source->filename()).native());
  if (!target) return std::unexpected(target.error());
  // Moving an item into the folder it is already in also ends here, because the target is then the
  // item itself.
  if (something_exists(*target)) return fail("a file with that name already exists in the destination");
  if (!rename_no_replace(*source, *target)) return fail("move failed");
  return core::display_path(*target);
}

Result<void> delete_node(std::string_view root_text, std::string_view path) {
  auto root = canonical_root(root_text);
  if (!root) return std::unexpected(root.error());
  auto target = check_in_root(*root, path);
  if (!target) return std::unexpected(target.error());
  // Without this test an empty or "." path that resolves to the root would send the whole vault to
  // the trash.
  if (*target == *root) return fail("cannot delete vault root");
  if (!platform::move_to_trash(*target)) return fail("delete failed");
  return {};
}

Result<void> reveal_in_explorer(std::string_view root, std::string_view path) {
  // Here the path must belong to the vault; show_in_folder below asks only that it can be
  // resolved.
  auto target = check_vault_path(root, path);
  if (!target) return std::unexpected(target.error());
  if (!platform::show_in_file_manager(*target)) return fail("open failed");
  return {};
}

Result<void> show_in_folder(std::string_view path) {
  auto target = canonical_of(path);
  if (!target) return fail("invalid path");
  if (!platform::show_in_file_manager(*target)) return fail("open failed");
  return {};
}

Result<void> copy_file(std::string_view src, std::string_view dest) {
  auto source = canonical_of(src);
  if (!source) return fail("invalid src");
  // The destination need not exist yet, so it is not resolved. A NUL is refused because system
  // calls end a path there: "a.png", NUL, "b" would name "a.png".
  if (has_nul(dest) || !core::copy_file_over(*source, fs::path(dest))) return fail("copy failed");
  return {};
}

Result<void> write_binary_file(std::string_view path, std::span<const std::uint8_t> data) {
  // No system call has failed yet, so EINVAL is supplied by hand to keep the error in the system's
  // wording.
  if (has_nul(path)) return std::unexpected(core::os_error_text(EINVAL));
  // The bytes are passed as a character view without a copy, so `data` must stay valid until the
  // call returns.
  auto written = core::replace_file(fs::path(path), {reinterpret_cast<const char*>(data.data()), data.size()});
  if (!written) return std::unexpected(core::os_error_text(written.error()));
  return {};
}

Result<std::vector<std::uint8_t>> read_binary_file(std::string_view path) {
  if (has_nul(path)) return std::unexpected(core::os_error_text(EINVAL));
  auto bytes = read_all(fs::path(path));
  if (!bytes) return std::unexpected(core::os_error_text(bytes.error()));
  // An empty file gives an empty vector, not an error.
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace velmar::vault
