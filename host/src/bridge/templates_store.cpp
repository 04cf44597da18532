#include "bridge/templates_store.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "config/config_store.h"
#include "core/files.h"
#include "core/paths.h"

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
  fs::path file = *dir / kTemplatesFile;
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    if (ec) return std::unexpected("read: " + core::os_error_text(ec.value()));
    return TemplatesFile{};
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("read: " + core::os_error_text(errno));
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::unexpected("read: " + core::os_error_text(errno));
  std::string content = text.str();
  if (!core::is_valid_utf8(content)) return std::unexpected(std::string("read: stream did not contain valid UTF-8"));
  auto parsed = core::parse_json_strict(content);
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
