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

#include "config/config_store.h"
#include "core/files.h"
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

core::json make_node(std::string name, std::string path, bool is_dir, core::json children, const EntryStat& st) {
  core::json node = core::json::object();
  node.get_ref<core::json::object_t&>().reserve(6);  // one allocation per node instead of four
  node["name"] = std::move(name);
  node["path"] = std::move(path);
  node["isDir"] = is_dir;
  node["children"] = std::move(children);
  node["modifiedAt"] = static_cast<std::uint64_t>(st.modified);
  node["createdAt"] = static_cast<std::uint64_t>(st.created < 0 ? st.modified : st.created);
  return node;
}

// Folders already listed, by device and inode: a folder mounted inside itself is listed once.
using Seen = std::set<std::pair<dev_t, ino_t>>;

Result<core::json> list_folder(DIR* opened, const std::string& folder, int depth, std::size_t& counter, Seen& seen) {
  std::unique_ptr<DIR, DirCloser> dir(opened);
  core::json nodes = core::json::array();
  if (depth >= kMaxScanDepth) return nodes;
  if (!dir) return std::unexpected(std::string("scan failed"));
  int fd = dirfd(dir.get());
  struct stat self;
  if (fstat(fd, &self) != 0) return std::unexpected(std::string("scan failed"));
  if (!seen.insert({self.st_dev, self.st_ino}).second) return nodes;
  auto& list = nodes.get_ref<core::json::array_t&>();
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (counter >= kMaxScanNodes) return std::unexpected(std::string("too many files"));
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
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, '/').append(name);
    bool is_dir = st->kind == Kind::Folder;
    core::json children;
    if (is_dir) {
      DIR* sub = depth + 1 < kMaxScanDepth ? open_folder(fd, entry->d_name) : nullptr;
      auto listed = list_folder(sub, path, depth + 1, counter, seen);
      if (listed) children = std::move(*listed);
    }
    list.push_back(make_node(core::utf8_lossy(name), core::utf8_lossy(path), is_dir, std::move(children), *st));
    ++counter;
  }
  sort_nodes(nodes);
  return nodes;
}

}  // namespace

void sort_nodes(core::json& nodes) {
  struct Keyed {
    std::string key;
    bool is_dir;
    core::json* node;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(nodes.size());
  for (auto& n : nodes) keyed.push_back({lower_case(n["name"].get_ref<const std::string&>()), n["isDir"].get<bool>(), &n});
  // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp semantics).
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return a.key < b.key;
  });
  core::json::array_t sorted;
  sorted.reserve(nodes.size());
  for (auto& k : keyed) sorted.push_back(std::move(*k.node));
  nodes = std::move(sorted);
}

Result<core::json> list_tree(const fs::path& canonical_folder) {
  std::size_t counter = 0;
  Seen seen;
  DIR* dir = open_folder(AT_FDCWD, canonical_folder.c_str());
  return list_folder(dir, canonical_folder.native(), 0, counter, seen);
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
