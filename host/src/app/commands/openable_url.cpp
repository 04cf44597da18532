/*
 * Decides from the text alone whether a link may be opened, with no lookup or network access. The
 * text must first be well formed and have a scheme; then mailto passes as it is, http and https
 * pass if a host follows, and the rest is refused. The helpers work on string views into the
 * caller's text, so nothing is copied or rewritten.
 */
#include "app/commands/openable_url.h"

#include <algorithm>
#include <cctype>

#include "core/paths.h"

namespace velmar::app {

namespace {

// The cast matters: the <cctype> functions are undefined for negative values, which a plain char
// above 0x7F can be.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Printable throughout, every % followed by two hex digits, UTF-8 where it is not ASCII.
bool well_formed(std::string_view url) {
  if (!core::is_valid_utf8(url)) return false;
  for (std::size_t i = 0; i < url.size(); ++i) {
    auto c = static_cast<unsigned char>(url[i]);
    // Rejects the space, the control characters below it and DEL. Bytes from 0x80 up pass, as the
    // UTF-8 check has already covered them.
    if (c <= 0x20 || c == 0x7F) return false;
    if (c == '%' && (i + 2 >= url.size() || !is_hex(url[i + 1]) || !is_hex(url[i + 2]))) return false;
  }
  return true;
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":".
std::string_view scheme_of(std::string_view url) {
  auto colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos || !is_alpha(url[0])) return {};
  std::string_view scheme = url.substr(0, colon);
  bool valid = std::ranges::all_of(scheme, [](char c) { return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'; });
  return valid ? scheme : std::string_view();
}

// Only a is lowered, so b must be given in lower case: "HTTP" matches "http", but not the other
// way round.
bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

// "//" [userinfo "@"] host [":" port] up to the path, query or fragment; the host must not be empty.
bool has_host(std::string_view rest) {
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // Takes the last '@', so an earlier one counts as userinfo. For "//u@host:80/p" the authority is
  // "u@host:80", then "host:80", and the port split below leaves "host".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // Bracketed hosts come first because their address contains colons that the port split would cut
  // at. "[::1]:80" passes, "[]" has close == 1 and fails.
  if (host.starts_with('[')) {
    auto close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    std::string_view after = host.substr(close + 1);
    return after.empty() || (after[0] == ':' && std::ranges::all_of(after.substr(1), is_digit));
  }
  if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!std::ranges::all_of(host.substr(colon + 1), is_digit)) return false;
    host = host.substr(0, colon);
  }
  return !host.empty() && host.find_first_of("[]") == std::string_view::npos;
}

}  // namespace

std::expected<void, std::string> check_openable_url(std::string_view url) {
  std::string_view scheme = scheme_of(url);
  if (!well_formed(url) || scheme.empty()) return std::unexpected(std::string("invalid url"));
  std::string_view rest = url.substr(scheme.size() + 1);
  if (same_letters(scheme, "mailto")) return {};
  if ((same_letters(scheme, "http") || same_letters(scheme, "https")) && has_host(rest)) return {};
  return std::unexpected(std::string("url scheme not allowed"));
}

}  // namespace velmar::app
