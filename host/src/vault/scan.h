#pragma once
// The vault as a tree: folders and Markdown files, bounded in size and depth.
#include <filesystem>
#include <string_view>

#include "core/json.h"
#include "vault/vault_path.h"

namespace velmar::vault {

// A tree node is a JSON object with the members name, path (display path), isDir, children (an
// array for a folder; null for a file and for a folder that could not be listed), modifiedAt and
// createdAt. The tree is built as JSON directly: a vault of thousands of nodes is answered on
// every change, and an intermediate copy of it would only add work.

inline constexpr std::size_t kMaxScanNodes = 5000;
inline constexpr int kMaxScanDepth = 50;

// Lists a registered vault as an array of tree nodes. Errors: the configuration's load errors,
// "vault not found", "access denied", "scan failed", "too many files".
Result<core::json> scan_vault(std::string_view path);

// Lists one folder as scan_vault does, without the registry check.
Result<core::json> list_tree(const fs::path& canonical_folder);

// Folders first, then by lower-cased name compared as UTF-8 bytes; stable.
void sort_nodes(core::json& nodes);

}  // namespace velmar::vault
