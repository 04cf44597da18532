#pragma once
// vaults.json: where it lives, loading, saving, the lock around changes, and the operations
// behind the configuration commands.
#include <exception>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "config/app_config.h"

namespace velmar::config {

namespace fs = std::filesystem;

template <class T>
using Result = std::expected<T, std::string>;

// The application data directory; the first call in a process runs the one-time migration.
Result<fs::path> app_data_dir();
// Copies plain files from the old data folder into a new one that does not exist yet.
void migrate_legacy_dir(const fs::path& old_dir, const fs::path& new_dir);

Result<AppConfig> load_config();
Result<void> save_config(const AppConfig& config);

// Runs `change` (load, change, save) under the process-wide configuration lock. A holder that
// throws leaves the lock poisoned: every later attempt answers "config lock poisoned".
template <class F>
auto with_config_lock(F&& change) -> decltype(change());

std::vector<Vault> sorted_newest_first(std::vector<Vault> vaults);

Result<std::vector<Vault>> list_vaults();
Result<Vault> add_vault(const std::string& name, const std::string& path);
Result<void> touch_vault(const std::string& path);
Result<void> remove_vault(const std::string& path);
Result<void> rename_vault(const std::string& path, const std::string& new_name);
Result<std::string> create_vault_folder(const std::string& parent, const std::string& name);
Result<void> save_last_session(const std::string& vault_path, const std::string& file_path);
Result<std::optional<LastSession>> get_last_session();
Result<void> save_display_settings(const DisplaySettings& settings);
Result<std::optional<DisplaySettings>> get_display_settings();

namespace detail {
struct ConfigLock {
  std::mutex mutex;
  bool poisoned = false;
};
ConfigLock& config_lock();
}  // namespace detail

template <class F>
auto with_config_lock(F&& change) -> decltype(change()) {
  auto& lock = detail::config_lock();
  std::lock_guard guard(lock.mutex);
  if (lock.poisoned) return std::unexpected(std::string("config lock poisoned"));
  struct PoisonOnThrow {
    detail::ConfigLock& lock;
    int exceptions = std::uncaught_exceptions();
    ~PoisonOnThrow() {
      if (std::uncaught_exceptions() > exceptions) lock.poisoned = true;
    }
  } poison{lock};
  return change();
}

}  // namespace velmar::config
