#pragma once
// The vault as a tree: folders and Markdown files, bounded in size and depth.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "vault/vault_path.h"

namespace velmar::vault {

struct TreeNode {
  std::string name;
  std::string path;  // display path
  bool isDir = false;
  std::optional<std::vector<TreeNode>> children;  // null for files and unreadable folders
  std::uint64_t modifiedAt = 0;
  std::uint64_t createdAt = 0;
  bool operator==(const TreeNode&) const = default;
};

inline constexpr std::size_t kMaxScanNodes = 5000;
inline constexpr int kMaxScanDepth = 50;

// Lists a registered vault. Errors: the configuration's load errors, "vault not found",
// "access denied", "scan failed", "too many files".
Result<std::vector<TreeNode>> scan_vault(std::string_view path);

// Lists one folder as scan_vault does, without the registry check.
Result<std::vector<TreeNode>> list_tree(const fs::path& canonical_folder);

// Folders first, then by lower-cased name compared as UTF-8 bytes; stable.
void sort_nodes(std::vector<TreeNode>& nodes);

core::json to_json(const std::vector<TreeNode>& nodes);

}  // namespace velmar::vault
