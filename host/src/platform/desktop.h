#pragma once
// Hand-overs to the desktop: default handlers, the file manager and the trash.
#include <expected>
#include <filesystem>
#include <string>

namespace velmar::platform {

// Opens a URL with the desktop's default handler; never through a shell. Error: the system's text.
std::expected<void, std::string> open_with_default_handler(const std::string& url);
// Shows the file manager with `item` selected (a file) or opened (a folder); does not wait for it.
std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& item);
// Moves a file or folder (with its contents) to the user's trash, restorable from the file manager.
std::expected<void, std::string> move_to_trash(const std::filesystem::path& item);

}  // namespace velmar::platform
