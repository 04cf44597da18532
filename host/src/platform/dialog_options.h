#pragma once
// Options the page passes to the native open and save dialogs.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace velmar::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "md"
};

struct DialogOptions {
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> title;
  std::optional<std::string> defaultPath;
  std::vector<FileFilter> filters;
};

// Every key is optional; a key of the wrong type is refused with the decoder's message,
// prefixed "invalid args `<key>` for command `<command>`: ".
std::expected<DialogOptions, std::string> decode_dialog_options(const core::json& args, std::string_view command);

}  // namespace velmar::platform
