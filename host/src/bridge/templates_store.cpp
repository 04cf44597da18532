/*
 * Loads and saves the export templates as one JSON file in the app data directory. Both operations
 * hold the same lock from start to end, so within the process a load does not overlap a save.
 * Errors carry a prefix naming the step that failed.
 */
#include "bridge/templates_store.h"

#include <cerrno>
#include <mutex>

#include "config/config_store.h"
#include "core/files.h"
#include "core/paths.h"
#include "vault/disk_io.h"

namespace velmar::bridge {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTemplatesFile = "export-templates.json";
// Far above any set of templates a person keeps; a larger file is not read into memory at all.
constexpr std::size_t kMaxTemplatesFileBytes = std::size_t{64} << 20;

// The mutex is not recursive, so load_templates and save_templates must not call each other.
std::mutex& templates_lock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

std::expected<TemplatesFile, std::string> load_templates() {
  std::lock_guard guard(templates_lock());
  auto dir = config::app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  std::error_code size_error;
  // A failed size query is ignored here, which lets a missing file reach read_all and its ENOENT
  // case below.
  if (auto size = fs::file_size(*dir / kTemplatesFile, size_error); !size_error && size > kMaxTemplatesFileBytes) {
    return std::unexpected("read: file larger than " + std::to_string(kMaxTemplatesFileBytes) + " bytes");
  }
  auto content = vault::read_all(*dir / kTemplatesFile);
  // No file yet means no templates, not an error.
  if (!content && content.error() == ENOENT) return TemplatesFile{};
  if (!content) return std::unexpected("read: " + core::os_error_text(content.error()));
  if (!core::is_valid_utf8(*content)) return std::unexpected(std::string("read: stream did not contain valid UTF-8"));
  auto parsed = core::parse_json_strict(*content);
  if (!parsed) return std::unexpected("parse: " + parsed.error());
  auto decoded = templates_file_from_json(*parsed);
  if (!decoded) return std::unexpected("parse: " + decoded.error());
  return decoded;
}

std::expected<void, std::string> save_templates(const TemplatesFile& file) {
  std::lock_guard guard(templates_lock());
  auto dir = config::app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return std::unexpected("dir: " + core::os_error_text(ec.value()));
  // Uses the same limit as load_templates. Text is built before the file is touched, so a failure
  // here leaves the stored templates as they were.
  auto text = core::dump_pretty_limited(to_json(file), kMaxTemplatesFileBytes);
  if (!text) return std::unexpected("serialize: " + text.error());
  auto written = core::replace_file(*dir / kTemplatesFile, *text);
  if (!written) return std::unexpected("write: " + core::os_error_text(written.error()));
  return {};
}

}  // namespace velmar::bridge
