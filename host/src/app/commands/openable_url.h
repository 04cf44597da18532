#pragma once
// Which links a document may open: web addresses (http, https, with a host) and mail addresses.
// Checked by their syntax alone, so that a link whose percent-encoded bytes are not UTF-8 (as many
// Chinese sites still write them) opens like any other; nothing else (javascript:, file:, a
// program's path) ever reaches the desktop.
#include <expected>
#include <string>
#include <string_view>

namespace velmar::app {

// Errors: "invalid url" (not a URL: no scheme, blanks or control characters, a broken % escape,
// text that is not UTF-8), "url scheme not allowed" (another scheme, or a web address without host).
std::expected<void, std::string> check_openable_url(std::string_view url);

}  // namespace velmar::app
