/*
 * Turns command-line arguments into a description of the Markdown file to open and holds it until
 * the page asks. Arguments are tried in order, and the first that passes the checks is completed
 * with its times and enclosing vault. The slot keeps one file under a mutex, so putting and taking
 * may happen on different threads.
 */
#include "app/pending_open.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "config/config_store.h"
#include "core/clock.h"
#include "core/paths.h"

namespace velmar::app {

namespace fs = std::filesystem;

core::json to_json(const PendingOpenFile& f) {
  return core::json{{"path", f.path},
                    {"root", f.root},
                    {"fileName", f.fileName},
                    {"modifiedAt", f.modifiedAt},
                    {"createdAt", f.createdAt},
                    {"vaultPath", f.vaultPath ? core::json(*f.vaultPath) : core::json(nullptr)}};
}

namespace {
// The length test makes the two index reads valid and turns away ".mdx". A file named just ".md"
// has no extension for std::filesystem and is refused too.
bool has_md_extension(const fs::path& p) {
  auto ext = p.extension().string();
  return ext.size() == 3 && ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'm' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'd';
}
}  // namespace

std::optional<std::string> containing_vault(const fs::path& file, const std::vector<config::Vault>& vaults) {
  std::optional<std::string> best;
  std::ptrdiff_t best_depth = -1;
  for (const auto& vault : vaults) {
    auto root = core::canonicalize(vault.path);
    if (!root || !core::is_within(file, *root)) continue;
    // Depth counts path components: for a file in /notes/work, the vault /notes has 2 and
    // /notes/work has 3, so the latter wins. Vaults whose path cannot be resolved are skipped
    // above.
    auto depth = std::distance(root->begin(), root->end());
    if (depth >= best_depth) {
      best_depth = depth;
      best = vault.path;
    }
  }
  return best;
}

std::optional<PendingOpenFile> pending_file_from_arg(std::string_view arg, std::string_view cwd,
                                                     const std::vector<config::Vault>& vaults) {
  fs::path given(arg);
  // Uses the cwd passed in, not that of this process, since the two can differ.
  if (given.is_relative()) given = fs::path(cwd) / given;
  auto canonical = core::canonicalize(given);
  if (!canonical) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(*canonical, ec) || !has_md_extension(*canonical)) return std::nullopt;
  auto times = core::file_times(*canonical);
  if (!times) return std::nullopt;
  PendingOpenFile f;
  f.path = core::display_path(*canonical);
  f.root = core::display_path(canonical->parent_path());
  f.fileName = core::utf8_lossy(canonical->filename().native());
  f.modifiedAt = times->modified_at;
  f.createdAt = times->created_at;
  f.vaultPath = containing_vault(*canonical, vaults);
  return f;
}

std::optional<PendingOpenFile> pending_file_from_argv(const std::vector<std::string>& argv, std::string_view cwd) {
  if (argv.size() < 2) return std::nullopt;
  auto config = config::load_config();
  // An unreadable configuration does not stop the file from opening; it merely leaves vaultPath
  // empty.
  std::vector<config::Vault> vaults = config ? config->vaults : std::vector<config::Vault>{};
  for (auto it = std::next(argv.begin()); it != argv.end(); ++it) {
    if (auto f = pending_file_from_arg(*it, cwd, vaults)) return f;
  }
  return std::nullopt;
}

// A file not yet taken is replaced, so the latest one wins.
void PendingOpenSlot::put(PendingOpenFile file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

std::optional<PendingOpenFile> PendingOpenSlot::take() {
  std::lock_guard lock(mutex_);
  // exchange() really empties the slot; a plain move would leave the optional engaged with a
  // moved-from file, and the next take would return that.
  return std::exchange(file_, std::nullopt);
}

}  // namespace velmar::app
