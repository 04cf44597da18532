#pragma once
// Reading, writing, creating, renaming, moving and deleting inside a vault, the hand-over to the
// file manager, and the unchecked file operations behind the page's save and open dialogs.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vault/vault_path.h"

namespace velmar::vault {

// UTF-8 text only; anything else is "read failed" and the file is left as it is.
Result<std::string> read_file(std::string_view root, std::string_view path);
// Creates or replaces the file. An existing file that is not UTF-8 text is never replaced: the
// page cannot have read it, so its content would be lost ("write failed").
Result<void> write_file(std::string_view root, std::string_view path, std::string_view content);
// Both answer the new display path; a taken name gets "_2", "_3", ... before ".md" / at the end.
Result<std::string> create_file(std::string_view root, std::string_view dir, std::string_view name);
Result<std::string> create_dir(std::string_view root, std::string_view parent, std::string_view name);
// Renames in place and carries the document's history along.
Result<std::string> rename_node(std::string_view root, std::string_view path, std::string_view new_name);
Result<std::string> move_node(std::string_view root, std::string_view src, std::string_view dst_dir);
// Moves the item to the desktop trash.
Result<void> delete_node(std::string_view root, std::string_view path);
Result<void> reveal_in_explorer(std::string_view root, std::string_view path);
Result<void> show_in_folder(std::string_view path);

// Not confined to a vault: the page passes places the user chose in a dialog.
Result<void> copy_file(std::string_view src, std::string_view dest);
// Errors are the system's text followed by " (os error N)".
Result<void> write_binary_file(std::string_view path, std::span<const std::uint8_t> data);
Result<std::vector<std::uint8_t>> read_binary_file(std::string_view path);

}  // namespace velmar::vault
