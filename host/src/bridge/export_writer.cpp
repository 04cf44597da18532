#include "bridge/export_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/paths.h"

namespace velmar::bridge {

namespace fs = std::filesystem;

namespace {
// Create or truncate, then write: exports are replaced in place like every file in a vault.
int write_in_place(const fs::path& file, const std::vector<std::uint8_t>& data) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = 0;
  for (std::size_t done = 0; done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}
}  // namespace

std::string forward_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::expected<std::string, std::string> write_export(const std::string& vault_root, const std::string& filename,
                                                     const std::vector<std::uint8_t>& data) {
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
  if (!fs::exists(fs::symlink_status(ignore, ec))) write_in_place(ignore, {'*', '\n'});
  fs::path target = dir / filename;
  if (int error = write_in_place(target, data); error != 0) return std::unexpected("write: " + core::os_error_text(error));
  return forward_slashes(core::display_path(target));
}

}  // namespace velmar::bridge
