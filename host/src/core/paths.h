#pragma once
// Path helpers: canonical forms, display text and containment.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace velmar::core {

namespace fs = std::filesystem;

// Resolves links, "." and ".."; the path must exist and hold no NUL.
std::expected<fs::path, std::error_code> canonicalize(const fs::path& p);

// The text the host answers for a path: valid UTF-8, undecodable bytes replaced by U+FFFD.
std::string display_path(const fs::path& p);

// Windows form of the display rule: "\\?\UNC\server\x" becomes "\\server\x", a leading "\\?\" is dropped.
std::string windows_display_path(std::string_view verbatim);

// True when `child` equals `parent` or lies below it, compared component by component.
bool is_within(const fs::path& child, const fs::path& parent);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// The system's text for an error number followed by " (os error N)".
std::string os_error_text(int error_number);

}  // namespace velmar::core
