#include "vault/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "config/config_store.h"
#include "core/paths.h"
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

// The entry's own attributes: links are never followed, so a link (to a file or a folder, inside
// or outside the vault) is never listed.
std::optional<EntryStat> stat_entry(const fs::path& full) {
  struct statx sx {};
  if (statx(AT_FDCWD, full.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME, &sx) != 0) {
    return std::nullopt;
  }
  Kind kind = S_ISDIR(sx.stx_mode) ? Kind::Folder : S_ISREG(sx.stx_mode) ? Kind::File : Kind::Other;
  std::int64_t created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  return EntryStat{kind, sx.stx_mtime.tv_sec, created};
}

bool is_markdown_name(std::string_view name) { return name.size() > 3 && name.ends_with(".md"); }

Result<std::vector<TreeNode>> list_folder(const fs::path& folder, int depth, std::size_t& counter) {
  std::vector<TreeNode> nodes;
  if (depth >= kMaxScanDepth) return nodes;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return std::unexpected(std::string("scan failed"));
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (counter >= kMaxScanNodes) return std::unexpected(std::string("too many files"));
    if (name.starts_with('.')) continue;
    // The entry type from the listing saves a stat call for every file that is not Markdown.
    if (entry->d_type != DT_UNKNOWN) {
      Kind listed = kind_of_type(entry->d_type);
      if (listed == Kind::Other || (listed == Kind::File && !is_markdown_name(name))) continue;
    }
    fs::path full = folder / entry->d_name;
    auto st = stat_entry(full);
    if (!st || st->kind == Kind::Other) continue;
    if (st->kind == Kind::File && !is_markdown_name(name)) continue;
    if (st->modified < 0) continue;
    TreeNode node;
    node.name = core::utf8_lossy(name);
    node.path = core::display_path(full);
    node.isDir = st->kind == Kind::Folder;
    node.modifiedAt = static_cast<std::uint64_t>(st->modified);
    node.createdAt = static_cast<std::uint64_t>(st->created < 0 ? st->modified : st->created);
    if (node.isDir) {
      auto children = list_folder(full, depth + 1, counter);
      if (children) node.children = std::move(*children);
    }
    nodes.push_back(std::move(node));
    ++counter;
  }
  sort_nodes(nodes);
  return nodes;
}

}  // namespace

void sort_nodes(std::vector<TreeNode>& nodes) {
  struct Keyed {
    std::string key;
    TreeNode* node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(nodes.size());
  for (auto& n : nodes) keyed.push_back({lower_case(n.name), &n});
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp semantics).
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.node->isDir != b.node->isDir) return a.node->isDir;
    return a.key < b.key;
  });
  std::vector<TreeNode> sorted;
  sorted.reserve(nodes.size());
  for (auto& k : keyed) sorted.push_back(std::move(*k.node));
  nodes = std::move(sorted);
}

Result<std::vector<TreeNode>> list_tree(const fs::path& canonical_folder) {
  std::size_t counter = 0;
  return list_folder(canonical_folder, 0, counter);
}

Result<std::vector<TreeNode>> scan_vault(std::string_view path) {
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

core::json to_json(const std::vector<TreeNode>& nodes) {
  core::json out = core::json::array();
  for (const auto& n : nodes) {
    out.push_back({{"name", n.name},
                   {"path", n.path},
                   {"isDir", n.isDir},
                   {"children", n.children ? to_json(*n.children) : core::json(nullptr)},
                   {"modifiedAt", n.modifiedAt},
                   {"createdAt", n.createdAt}});
  }
  return out;
}

}  // namespace velmar::vault
