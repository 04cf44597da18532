#pragma once
// A command message from the page, {cmd, args}, read from the JavaScript value WebKit hands over.
// Byte arrays the page sends as Uint8Array stay where they are: the command reads them in place.
#include <jsc/jsc.h>

#include <expected>
#include <string>

#include "core/json.h"

namespace velmar::shell {

struct PageMessage {
  std::string cmd;
  core::json args;        // an object; members that were typed arrays are in `bytes` instead
  core::ByteArrays bytes;  // each keeps its typed array alive and lets it go on the main loop
};

// Errors: "invalid message: expected {cmd, args}", or "invalid message: " and the reason (a value
// nested too deeply, one that cannot be written as JSON).
std::expected<PageMessage, std::string> read_page_message(JSCValue* message);

}  // namespace velmar::shell
