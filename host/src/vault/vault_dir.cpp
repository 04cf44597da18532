/*
 * Performs file work below one vault root through the descriptor taken when the root was opened. A
 * caller first turns path text into a root-relative path with relative_of, then hands that path to
 * the other methods. These open the parent folder beneath the root and act on the last name inside
 * it, so the path is not walked again from the file system's top. Reading and replacing first
 * resolve a link in last position; creating, removing and testing act on the name itself.
 */
#include "vault/vault_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/beneath.h"
#include "core/files.h"
#include "core/paths.h"
#include "vault/disk_io.h"
#include "vault/vault_path.h"

namespace velmar::vault {

Result<VaultDir> VaultDir::open(std::string_view root_text) {
  auto root = canonical_root(root_text);
  if (!root) return std::unexpected(root.error());
  auto opened = open_canonical(*root);
  if (!opened) return std::unexpected(std::string("invalid vault"));
  return std::move(*opened);
}

std::expected<VaultDir, int> VaultDir::open_canonical(const fs::path& canonical_root) {
  // O_PATH gives a handle that serves as a starting point for relative opens but cannot itself be
  // read or listed.
  int fd = ::open(canonical_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  return VaultDir(canonical_root, core::Fd(fd));
}

// The result is relative to root_, as the other methods expect; the root itself comes out as ".".
Result<fs::path> VaultDir::relative_of(std::string_view path_text) const {
  auto resolved = check_in_root(root_, path_text);
  if (!resolved) return std::unexpected(resolved.error());
  return resolved->lexically_relative(root_);
}

std::expected<core::Fd, int> VaultDir::folder(const fs::path& relative) const {
  return core::open_beneath(fd_.get(), relative, O_PATH | O_DIRECTORY);
}

std::expected<core::Fd, int> VaultDir::make_folders(const fs::path& relative) const {
  return core::make_folders_beneath(fd_.get(), relative);
}

// With root /v, a link notes/a.md pointing to ../b.md resolves to /v/b.md and is answered as
// "b.md".
std::expected<fs::path, int> VaultDir::resolve_last_link(const fs::path& relative) const {
  if (!relative.has_filename()) return std::unexpected(EISDIR);
  auto parent = folder(relative.parent_path());
  if (!parent) return std::unexpected(parent.error());
  struct stat st;
  // A missing entry is also answered unchanged, so the caller's own open or write decides what
  // absence means.
  if (fstatat(parent->get(), relative.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
    return relative;
  }
  auto target = core::canonicalize(root_ / relative);
  // A dangling link ends here too, as does one that points at the root itself.
  if (!target || *target == root_ || !core::is_within(*target, root_)) return std::unexpected(EACCES);
  return target->lexically_relative(root_);
}

std::expected<std::string, int> VaultDir::read(const fs::path& relative) const {
  // The link must be resolved beforehand because the open below asks for O_NOFOLLOW and would
  // refuse a link in last position.
  auto path = resolve_last_link(relative);
  if (!path) return std::unexpected(path.error());
  // Non-blocking: a FIFO under a document's name must fail, not hang the command.
  auto file = core::open_beneath(fd_.get(), *path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  if (!file) return std::unexpected(file.error());
  struct stat st;
  // The type is taken from the open descriptor, so it describes the very file that is read next,
  // even if the name is reused meanwhile.
  if (fstat(file->get(), &st) != 0) return std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::unexpected(EINVAL);
  return read_rest(file->get());
}

std::expected<void, int> VaultDir::replace(const fs::path& relative, std::string_view data) const {
  auto path = resolve_last_link(relative);
  if (!path) return std::unexpected(path.error());
  // The parent is taken from the resolved path: for a linked document it is the target's folder,
  // not the link's.
  auto parent = folder(path->parent_path());
  if (!parent) return std::unexpected(parent.error());
  return core::replace_file_at(parent->get(), path->filename().native(), data);
}

std::expected<void, int> VaultDir::create(const fs::path& relative, std::string_view data) const {
  if (!relative.has_filename()) return std::unexpected(EEXIST);
  auto parent = folder(relative.parent_path());
  if (!parent) return std::unexpected(parent.error());
  return core::create_file_at(parent->get(), relative.filename().native(), data);
}

std::expected<void, int> VaultDir::remove(const fs::path& relative) const {
  if (!relative.has_filename()) return std::unexpected(EISDIR);
  auto parent = folder(relative.parent_path());
  if (!parent) return std::unexpected(parent.error());
  // Flag 0 makes unlinkat refuse a folder; removing one would need AT_REMOVEDIR.
  if (unlinkat(parent->get(), relative.filename().c_str(), 0) != 0) return std::unexpected(errno);
  return {};
}

bool VaultDir::exists(const fs::path& relative) const {
  if (!relative.has_filename()) return false;
  auto parent = folder(relative.parent_path());
  struct stat st;
  return parent && fstatat(parent->get(), relative.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace velmar::vault
