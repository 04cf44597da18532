/*
 * Keeps the configuration in one JSON file in the application data directory. Nothing is cached:
 * every query loads and decodes the file again. Edits go through change_config, which holds the
 * process-wide lock across load, change and save, so that two threads cannot undo each other's
 * edits. load_config and save_config take no lock themselves, so a new edit should go through
 * change_config too.
 */
#include "config/config_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "core/files.h"
#include "core/paths.h"
#include "platform/known_folders.h"
#include "vault/name_check.h"

namespace velmar::config {

namespace {
constexpr const char* kProductDir = "Velmar";
constexpr const char* kConfigFile = "vaults.json";
}  // namespace

namespace detail {
// The local static is built on first use, even with several threads arriving at once, and gives
// every instance of the with_config_lock template the same mutex and poison flag.
ConfigLock& config_lock() {
  static ConfigLock lock;
  return lock;
}
}  // namespace detail

void migrate_legacy_dir(const fs::path& old_dir, const fs::path& new_dir) {
  std::error_code ec;
  // An existing new folder, even an empty one, ends the migration. So does a failed check, since
  // the state of the folder is then unknown.
  if (fs::exists(new_dir, ec) || ec) return;
  // The old folder is opened before the new one is made. With no old folder the function stops
  // here and leaves nothing behind.
  fs::directory_iterator entries(old_dir, ec);
  if (ec) return;
  // create_directories answers false without an error when the folder exists by now; whoever made
  // it in the meantime keeps it as it is.
  if (!fs::create_directories(new_dir, ec) || ec) return;
  for (const auto& entry : entries) {
    std::error_code entry_ec;
    // is_directory follows links, so a link to a file is caught only by the first test.
    if (entry.is_symlink(entry_ec) || entry.is_directory(entry_ec)) continue;
    auto target = new_dir / entry.path().filename();
    // symlink_status looks at the name itself, so even a dangling link counts as taken and is not
    // written over.
    if (fs::exists(fs::symlink_status(target, entry_ec))) continue;
    // Whole or not at all: the migration never runs again to mend a half-copied file.
    (void)core::copy_file_over(entry.path(), target);
  }
}

Result<fs::path> app_data_dir() {
  auto base = platform::local_app_data_folder();
  if (!base) return std::unexpected(std::string("local data dir not found"));
  fs::path dir = *base / kProductDir;
  static std::once_flag migrated;
  // Other threads wait here until the first call is done, so none sees a half-migrated folder. The
  // migration has to run before anything creates the directory, because it gives up once the
  // directory exists; save_config therefore asks for the path first and creates the folder
  // afterwards.
  std::call_once(migrated, [&] {
    if (auto docs = platform::documents_folder()) migrate_legacy_dir(*docs / kProductDir, dir);
    // Saves cut short by a killed process leave their temporary files here.
    core::remove_stale_temp_files(dir);
  });
  return dir;
}

Result<AppConfig> load_config() {
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  fs::path file = *dir / kConfigFile;
  std::error_code ec;
  // An absent file is a first start and gives an empty configuration. A failed check must not look
  // the same, or the next change would save an empty configuration over existing data.
  if (!fs::exists(file, ec)) {
    if (ec) return std::unexpected(std::string("config read failed"));
    return AppConfig{};
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (!in || !(text << in.rdbuf())) {
    // Inserting an empty buffer sets the stream's fail bit, so an empty file looks like a failed
    // read. The size tells them apart: zero bytes go on to the parser as empty text.
    if (fs::file_size(file, ec) != 0 || ec) return std::unexpected(std::string("config read failed"));
  }
  std::string content = text.str();
  if (!core::is_valid_utf8(content)) return std::unexpected(std::string("config read failed"));
  auto parsed = core::parse_json_strict(content);
  if (!parsed) return std::unexpected(std::string("config parse failed"));
  auto config = app_config_from_json(*parsed);
  if (!config) return std::unexpected(std::string("config parse failed"));
  return config;
}

Result<void> save_config(const AppConfig& config) {
  auto dir = app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  // The return value is false for a folder that already exists, so only the error code shows a
  // failure.
  fs::create_directories(*dir, ec);
  if (ec) return std::unexpected(std::string("config dir create failed"));
  if (!core::replace_file(*dir / kConfigFile, core::dump_pretty(to_json(config)))) {
    return std::unexpected(std::string("config save failed"));
  }
  return {};
}

namespace {
// Load, change, save under the lock; `change` may fail, in which case nothing is saved.
template <class F>
Result<void> change_config(F&& change) {
  // The mutex is not recursive, so `change` must not call another function that takes this lock. A
  // failed load returns before the save, which keeps a file that could not be read or parsed from
  // being replaced. An error returned by `change` leaves the lock usable; an exception poisons it.
  return with_config_lock([&]() -> Result<void> {
    auto config = load_config();
    if (!config) return std::unexpected(config.error());
    if (auto changed = change(*config); !changed) return changed;
    return save_config(*config);
  });
}
}  // namespace

std::vector<Vault> sorted_newest_first(std::vector<Vault> vaults) {
  // Stable, so vaults opened in the same second keep their order: a, b, c with times 5, 9, 5
  // become b, a, c.
  std::stable_sort(vaults.begin(), vaults.end(),
                   [](const Vault& a, const Vault& b) { return a.lastOpenedAt > b.lastOpenedAt; });
  return vaults;
}

Result<std::vector<Vault>> list_vaults() {
  auto config = load_config();
  if (!config) return std::unexpected(config.error());
  return std::move(config->vaults);
}

Result<Vault> add_vault(const std::string& name, const std::string& path) {
  auto canonical = core::canonicalize(path);
  if (!canonical) return std::unexpected(std::string("invalid path"));
  std::error_code ec;
  if (!fs::is_directory(*canonical, ec)) return std::unexpected(std::string("path is not a directory"));
  // The canonical path in display form is the vault's key. The other operations compare it as
  // plain text without canonicalizing, so callers must pass the path as stored.
  Vault vault{name, core::display_path(*canonical), core::now_seconds(), std::nullopt};
  auto saved = change_config([&](AppConfig& c) -> Result<void> {
    // Erasing before inserting keeps one entry per path. Adding a known folder again moves it to
    // the front with the new name and time and no last file.
    std::erase_if(c.vaults, [&](const Vault& v) { return v.path == vault.path; });
    c.vaults.insert(c.vaults.begin(), vault);
    return {};
  });
  if (!saved) return std::unexpected(saved.error());
  return vault;
}

Result<void> touch_vault(const std::string& path) {
  return change_config([&](AppConfig& c) -> Result<void> {
    auto it = std::ranges::find(c.vaults, path, &Vault::path);
    // An unknown path is no error; the list is still sorted and saved.
    if (it != c.vaults.end()) it->lastOpenedAt = core::now_seconds();
    c.vaults = sorted_newest_first(std::move(c.vaults));
    return {};
  });
}

Result<void> remove_vault(const std::string& path) {
  return change_config([&](AppConfig& c) -> Result<void> {
    std::erase_if(c.vaults, [&](const Vault& v) { return v.path == path; });
    return {};
  });
}

Result<void> rename_vault(const std::string& path, const std::string& new_name) {
  return change_config([&](AppConfig& c) -> Result<void> {
    auto it = std::ranges::find(c.vaults, path, &Vault::path);
    // The error makes change_config skip the save, so the file stays untouched.
    if (it == c.vaults.end()) return std::unexpected(std::string("vault not found"));
    it->name = new_name;
    return {};
  });
}

Result<std::string> create_vault_folder(const std::string& parent, const std::string& name) {
  if (auto problem = vault::check_new_name(name)) return std::unexpected(*problem);
  auto canonical = core::canonicalize(parent);
  std::error_code ec;
  if (!canonical || !fs::is_directory(*canonical, ec)) return std::unexpected(std::string("invalid parent"));
  fs::path target = *canonical / name;
  // Joining an absolute name would discard the parent altogether, so the joined path is tested,
  // not just the name.
  if (!core::is_within(target, *canonical)) return std::unexpected(std::string("access denied"));
  if (fs::exists(fs::symlink_status(target, ec))) return std::unexpected(std::string("folder already exists"));
  // A folder that appeared since the check above gives false without an error, and is reported as
  // a failure rather than as newly created.
  if (!fs::create_directory(target, ec) || ec) return std::unexpected(std::string("create failed"));
  return core::display_path(target);
}

Result<void> save_last_session(const std::string& vault_path, const std::string& file_path) {
  return change_config([&](AppConfig& c) -> Result<void> {
    auto it = std::ranges::find(c.vaults, vault_path, &Vault::path);
    // The session is recorded even when the vault is not in the list; only the per-vault last file
    // needs a match.
    if (it != c.vaults.end()) it->lastFile = file_path;
    c.last_session = LastSession{vault_path, file_path};
    return {};
  });
}

Result<std::optional<LastSession>> get_last_session() {
  auto config = load_config();
  if (!config) return std::unexpected(config.error());
  return std::move(config->last_session);
}

Result<void> save_display_settings(const DisplaySettings& settings) {
  return change_config([&](AppConfig& c) -> Result<void> {
    c.display_settings = settings;
    return {};
  });
}

Result<std::optional<DisplaySettings>> get_display_settings() {
  auto config = load_config();
  if (!config) return std::unexpected(config.error());
  return std::move(config->display_settings);
}

}  // namespace velmar::config
