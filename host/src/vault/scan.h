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

// A tree node is a JSON object with the members name, path (display path), isDir, children (an
// array for a folder; null for a file and for a folder that could not be listed), modifiedAt and
// createdAt. A vault of thousands of nodes is answered on every change, so the answer is written as
// JSON text from small records instead of as a tree of JSON values.

inline constexpr std::size_t kMaxScanNodes = 5000;
inline constexpr int kMaxScanDepth = 50;

// Lists a registered vault as an array of tree nodes. Errors: the configuration's load errors,
// "vault not found", "access denied", "scan failed", "too many files".
Result<core::json> scan_vault(std::string_view path);

// Lists one folder as scan_vault does, without the registry check.
Result<core::json> list_tree(const fs::path& canonical_folder);

struct ScanNode {
  std::string name;
  std::string path;
  bool is_dir = false;
  std::optional<std::vector<ScanNode>> children;  // none: null
  std::uint64_t modified = 0;
  std::uint64_t created = 0;
};

// Folders first, then by lower-cased name compared as UTF-8 bytes; stable.
void sort_nodes(std::vector<ScanNode>& nodes);

}  // namespace velmar::vault
