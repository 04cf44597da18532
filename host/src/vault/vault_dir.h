#pragma once
// An open vault root. Every file the host creates, reads or writes below a vault goes through here:
// paths are opened relative to the root's handle, so that no link, however it was planted, leads a
// read or a write out of the vault.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/fd.h"

namespace velmar::vault {

namespace fs = std::filesystem;

template <class T>
using Result = std::expected<T, std::string>;

class VaultDir {
 public:
  // Opens the root named by `root_text`; "invalid vault" when it cannot be resolved or is no folder.
  static Result<VaultDir> open(std::string_view root_text);
  // The same for a root already resolved; errno when it cannot be opened as a folder.
  static std::expected<VaultDir, int> open_canonical(const fs::path& canonical_root);

  const fs::path& root() const { return root_; }

  // The vault path check: where `path_text` lies below the root, links resolved. "access denied"
  // for anything outside the vault.
  Result<fs::path> relative_of(std::string_view path_text) const;

  // The rest answer errno; a path that would lead out of the vault gives EACCES.
  // A folder below the root (O_PATH), or one made with its missing parents.
  std::expected<core::Fd, int> folder(const fs::path& relative) const;
  std::expected<core::Fd, int> make_folders(const fs::path& relative) const;
  // Reads a regular file. A link at the end of the path is followed while its target is in the vault.
  std::expected<std::string, int> read(const fs::path& relative) const;
  // Replaces a file atomically (core::replace_file_at); a link at the end of the path is replaced at
  // its target while that is in the vault, and refused otherwise.
  std::expected<void, int> replace(const fs::path& relative, std::string_view data) const;
  // Creates a new file, complete or not at all; EEXIST when something is there already.
  std::expected<void, int> create(const fs::path& relative, std::string_view data) const;
  // Removes the entry itself (a link, never its target).
  std::expected<void, int> remove(const fs::path& relative) const;
  // Whether anything, even a dangling link, is at that place.
  bool exists(const fs::path& relative) const;

 private:
  VaultDir(fs::path root, core::Fd fd) : root_(std::move(root)), fd_(std::move(fd)) {}
  // The path with a link at its end replaced by the place it points to, which must be in the vault.
  std::expected<fs::path, int> resolve_last_link(const fs::path& relative) const;

  fs::path root_;
  core::Fd fd_;
};

}  // namespace velmar::vault
