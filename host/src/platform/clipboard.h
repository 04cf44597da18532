#pragma once
// The desktop clipboard, written by the page's copy exports: styled HTML with a plain-text
// alternative, so that pasting into another program keeps the look where it can.
#include <expected>
#include <optional>
#include <string>

namespace velmar::platform {

struct ClipboardContent {
  std::string text;
  std::optional<std::string> html;  // offered as text/html when present
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Holds `content` on the clipboard until something else is copied. Error: a short text.
  virtual std::expected<void, std::string> write(ClipboardContent content) = 0;
};

}  // namespace velmar::platform
