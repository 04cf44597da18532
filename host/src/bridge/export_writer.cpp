#include "bridge/export_writer.h"

#include <algorithm>
#include <filesystem>

#include "core/paths.h"
#include "vault/vault_dir.h"

namespace velmar::bridge {

namespace fs = std::filesystem;

std::string forward_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::expected<std::string, std::string> write_export(const std::string& vault_root, const std::string& filename,
                                                     std::span<const std::uint8_t> data) {
  // A NUL would cut the name short at the system call, so it counts as a separator too.
  if (filename.find_first_of(std::string("/\\\0", 3)) != std::string::npos || filename.find("..") != std::string::npos) {
    return std::unexpected(std::string("invalid filename"));
  }
  auto root = core::canonicalize(vault_root);
  if (!root) return std::unexpected(std::string("invalid vault"));
  auto vault = vault::VaultDir::open_canonical(*root);
  if (!vault) return std::unexpected("create dir: " + core::os_error_text(vault.error()));
  // Through the open vault: an .exports, or a file in it, that is a link out of the vault is refused.
  const fs::path exports = ".exports";
  if (auto made = vault->make_folders(exports); !made) return std::unexpected("create dir: " + core::os_error_text(made.error()));
  if (!vault->exists(exports / ".gitignore")) (void)vault->create(exports / ".gitignore", "*\n");
  auto written = vault->replace(exports / filename, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!written) return std::unexpected("write: " + core::os_error_text(written.error()));
  fs::path target = vault->root() / exports / filename;
  return forward_slashes(core::display_path(target));
}

}  // namespace velmar::bridge
