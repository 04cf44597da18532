#pragma once
// A command message from the page, {cmd, args, bytes?}, read from the JavaScript value WebKit hands
// over. `bytes` names, for each byte argument, the id under which the page uploaded its bytes
// through the page's scheme (see page_exchange.h): the channel itself cannot carry them.
#include <jsc/jsc.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace velmar::shell {

struct PageMessage {
  std::string cmd;
  core::json args;
  core::ByteArrays bytes;
};

using TakeUpload = std::function<std::optional<core::ByteArray>(std::string_view id)>;

// Errors: "invalid message: expected {cmd, args}", or "invalid message: " and the reason (a value
// nested too deeply or that cannot be written as JSON, bytes that were never uploaded).
std::expected<PageMessage, std::string> read_page_message(JSCValue* message, const TakeUpload& take_upload);

}  // namespace velmar::shell
