#pragma once
// Finding the Markdown files of a vault and reading them.
#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::search {

namespace fs = std::filesystem;

// True when the last component's extension is exactly "md" (a.MD and .md are not Markdown).
bool is_markdown_name(std::string_view path);

// The canonical vault root; "invalid vault" when it cannot be resolved.
std::expected<fs::path, std::string> resolve_vault_root(const std::string& vault_root);

// Depth-first walk in listing order: folders whose names begin with a dot are skipped, folders
// deeper than 50 levels are not read, unreadable folders and entries are skipped. Links are followed
// while they stay in the vault and do not lead into a dot-folder; each folder is read once, however
// many links lead to it. Gives every file whose name is a Markdown name.
std::vector<fs::path> collect_markdown_files(const fs::path& root);

// The same walk, handing each file's path to `on_file` as soon as it is found. It ends early once
// `stop` (when given) is set.
void for_each_markdown_file(const fs::path& root, const std::function<void(const std::string&)>& on_file,
                            const std::atomic<bool>* stop = nullptr);

// Reads a whole file into `out` (reusing its storage); false when it cannot be read.
bool read_whole_file(const fs::path& file, std::string& out);
// The same for a path relative to an open folder (openat): shorter paths cost the kernel less.
bool read_whole_file_at(int dir_fd, const char* path, std::string& out);

}  // namespace velmar::search
