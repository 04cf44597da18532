#pragma once
// Files the page renders for bridge exports, written into the vault's .exports folder.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace velmar::bridge {

// Writes `data` to <vault>/.exports/<filename>, replacing an existing file, and answers its path
// with forward slashes. Errors: "invalid filename", "invalid vault", "create dir: ...", "write: ...".
std::expected<std::string, std::string> write_export(const std::string& vault_root, const std::string& filename,
                                                     std::span<const std::uint8_t> data);

// Paths answered to bridge callers use forward slashes.
std::string forward_slashes(std::string path);

}  // namespace velmar::bridge
