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

std::mutex& templates_lock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

std::expected<TemplatesFile, std::string> load_templates() {
  std::lock_guard guard(templates_lock());
  auto dir = config::app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  auto content = vault::read_all(*dir / kTemplatesFile);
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
  auto written = core::replace_file(*dir / kTemplatesFile, core::dump_pretty(to_json(file)));
  if (!written) return std::unexpected("write: " + core::os_error_text(written.error()));
  return {};
}

}  // namespace velmar::bridge
