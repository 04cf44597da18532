#pragma once
// A Markdown file handed to the program on its command line, waiting for the page to take it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "core/json.h"

namespace velmar::app {

struct PendingOpenFile {
  std::string path;
  std::string root;
  std::string fileName;
  std::uint64_t modifiedAt = 0;
  std::uint64_t createdAt = 0;
  std::optional<std::string> vaultPath;
};

core::json to_json(const PendingOpenFile& f);

// One command-line argument: an existing regular file with extension "md" in any ASCII case,
// relative arguments taken from `cwd`. `vaults` is the registry used to find `vaultPath`.
std::optional<PendingOpenFile> pending_file_from_arg(std::string_view arg, std::string_view cwd,
                                                     const std::vector<config::Vault>& vaults);

// The first argument after the program itself that names a Markdown file; reads the registry.
std::optional<PendingOpenFile> pending_file_from_argv(const std::vector<std::string>& argv, std::string_view cwd);

// The registered vault containing `file` (canonical): the deepest one, the later on a tie.
std::optional<std::string> containing_vault(const std::filesystem::path& file,
                                            const std::vector<config::Vault>& vaults);

class PendingOpenSlot {
 public:
  void put(PendingOpenFile file);
  std::optional<PendingOpenFile> take();

 private:
  std::mutex mutex_;
  std::optional<PendingOpenFile> file_;
};

}  // namespace velmar::app
