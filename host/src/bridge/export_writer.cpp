#include "bridge/export_writer.h"

#include <algorithm>
#include <filesystem>

#include "core/paths.h"
#include "vault/disk_io.h"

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
  fs::path dir = *root / ".exports";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected("create dir: " + core::os_error_text(ec.value()));
  fs::path ignore = dir / ".gitignore";
  if (!vault::something_exists(ignore)) (void)vault::write_new(ignore, "*\n");
  fs::path target = dir / filename;
  auto written = vault::write_all(target, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!written) return std::unexpected("write: " + core::os_error_text(written.error()));
  return forward_slashes(core::display_path(target));
}

}  // namespace velmar::bridge
