#include "vault/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "config/config_store.h"
#include "core/files.h"
#include "core/paths.h"
#include "search/text_scan.h"
#include "vault/name_check.h"

namespace velmar::vault {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

enum class Kind { Folder, File, Other };

Kind kind_of_type(unsigned char d_type) {
  switch (d_type) {
    case DT_DIR: return Kind::Folder;
    case DT_REG: return Kind::File;
    default: return Kind::Other;
  }
}

struct EntryStat {
  Kind kind;
  std::int64_t modified;
  std::int64_t created;  // the modification time when the file system keeps no birth time
};

// The entry's own attributes, relative to its open folder: links are never followed, so a link
// (to a file or a folder, inside or outside the vault) is never listed.
std::optional<EntryStat> stat_entry(int dir_fd, const char* name) {
  struct statx sx {};
  if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME, &sx) != 0) {
    return std::nullopt;
  }
  Kind kind = S_ISDIR(sx.stx_mode) ? Kind::Folder : S_ISREG(sx.stx_mode) ? Kind::File : Kind::Other;
  std::int64_t created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  return EntryStat{kind, sx.stx_mtime.tv_sec, created};
}

bool is_markdown_name(std::string_view name) { return name.size() > 3 && name.ends_with(".md"); }

// Opens a folder for listing; sub-folders are opened relative to their parent's descriptor so
// that the kernel does not walk the whole path again for every entry.
DIR* open_folder(int parent_fd, const char* name) {
  int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (!dir) close(fd);
  return dir;
}

// Folders already listed, by device and inode: a folder mounted inside itself is listed once.
using Seen = std::set<std::pair<dev_t, ino_t>>;

enum class Failure { Unreadable, TooMany };

using Listing = std::expected<std::vector<ScanNode>, Failure>;

// `folder` is the folder's path as shown (invalid UTF-8 replaced).
Listing list_folder(DIR* opened, const std::string& folder, int depth, std::size_t& counter, Seen& seen) {
  std::unique_ptr<DIR, DirCloser> dir(opened);
  std::vector<ScanNode> nodes;
  if (depth >= kMaxScanDepth) return nodes;
  if (!dir) return std::unexpected(Failure::Unreadable);
  int fd = dirfd(dir.get());
  struct stat self;
  if (fstat(fd, &self) != 0) return std::unexpected(Failure::Unreadable);
  if (!seen.insert({self.st_dev, self.st_ino}).second) return nodes;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name.starts_with('.')) {
      core::remove_stale_temp_at(fd, entry->d_name);  // left by a killed save, hidden like every dot-file
      continue;
    }
    // The entry type from the listing saves a stat call for every file that is not Markdown.
    if (entry->d_type != DT_UNKNOWN) {
      Kind listed = kind_of_type(entry->d_type);
      if (listed == Kind::Other || (listed == Kind::File && !is_markdown_name(name))) continue;
    }
    auto st = stat_entry(fd, entry->d_name);
    if (!st || st->kind == Kind::Other) continue;
    if (st->kind == Kind::File && !is_markdown_name(name)) continue;
    if (st->modified < 0) continue;
    // Counted when listed, wherever it is in the tree: the limit holds for the whole tree.
    if (++counter > kMaxScanNodes) return std::unexpected(Failure::TooMany);
    ScanNode node;
    node.name = core::utf8_lossy(name);
    // `folder` is already readable text, and a '/' never joins two bytes into one character.
    node.path.reserve(folder.size() + 1 + node.name.size());
    node.path.append(folder).append(1, '/').append(node.name);
    node.is_dir = st->kind == Kind::Folder;
    node.modified = static_cast<std::uint64_t>(st->modified);
    node.created = static_cast<std::uint64_t>(st->created < 0 ? st->modified : st->created);
    if (node.is_dir) {
      DIR* sub = depth + 1 < kMaxScanDepth ? open_folder(fd, entry->d_name) : nullptr;
      auto listed = list_folder(sub, node.path, depth + 1, counter, seen);
      if (listed) node.children = std::move(*listed);
      else if (listed.error() == Failure::TooMany) return listed;
      // An unreadable folder is listed with null children.
    }
    nodes.push_back(std::move(node));
  }
  sort_nodes(nodes);
  return nodes;
}

void write_nodes(std::string& out, const std::vector<ScanNode>& nodes) {
  out.push_back('[');
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const ScanNode& n = nodes[i];
    if (i) out.push_back(',');
    out.append("{\"name\":");
    search::append_json_string(out, n.name);
    out.append(",\"path\":");
    search::append_json_string(out, n.path);
    out.append(n.is_dir ? ",\"isDir\":true,\"children\":" : ",\"isDir\":false,\"children\":");
    if (n.children) write_nodes(out, *n.children);
    else out.append("null");
    out.append(",\"modifiedAt\":");
    search::append_json_number(out, n.modified);
    out.append(",\"createdAt\":");
    search::append_json_number(out, n.created);
    out.push_back('}');
  }
  out.push_back(']');
}

}  // namespace

void sort_nodes(std::vector<ScanNode>& nodes) {
  std::vector<std::string> keys;
  keys.reserve(nodes.size());
  for (const auto& n : nodes) keys.push_back(lower_case(n.name));
  std::vector<std::size_t> order(nodes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp semantics).
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (nodes[a].is_dir != nodes[b].is_dir) return nodes[a].is_dir;
    return keys[a] < keys[b];
  });
  std::vector<ScanNode> sorted;
  sorted.reserve(nodes.size());
  for (std::size_t i : order) sorted.push_back(std::move(nodes[i]));
  nodes = std::move(sorted);
}

Result<core::json> list_tree(const fs::path& canonical_folder) {
  std::size_t counter = 0;
  Seen seen;
  DIR* dir = open_folder(AT_FDCWD, canonical_folder.c_str());
  auto nodes = list_folder(dir, core::utf8_lossy(canonical_folder.native()), 0, counter, seen);
  if (!nodes) return std::unexpected(std::string(nodes.error() == Failure::TooMany ? "too many files" : "scan failed"));
  std::string text;
  write_nodes(text, *nodes);
  return core::raw_json(std::move(text));
}

Result<core::json> scan_vault(std::string_view path) {
  auto config = config::load_config();
  if (!config) return std::unexpected(config.error());
  auto root = canonical_of(path);
  if (!root) return std::unexpected(std::string("vault not found"));
  bool registered = std::ranges::any_of(config->vaults, [&](const config::Vault& v) {
    auto c = canonical_of(v.path);
    return c && *c == *root;
  });
  if (!registered) return std::unexpected(std::string("access denied"));
  return list_tree(*root);
}

}  // namespace velmar::vault
