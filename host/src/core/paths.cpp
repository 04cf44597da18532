/*
 * Turns paths and raw bytes into text that can be shown, and compares paths by component. Display
 * text goes through a UTF-8 check first, and only bytes that fail it are rebuilt piece by piece.
 * The check and the rebuild share one sequence decoder, so they agree on what is valid.
 */
#include "core/paths.h"

#include <cstring>

namespace velmar::core {

std::expected<fs::path, std::error_code> canonicalize(const fs::path& p) {
  // The system would cut the path at a NUL and resolve a different, shorter one.
  if (p.native().find('\0') != std::string::npos) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  std::error_code ec;
  auto c = fs::canonical(p, ec);
  if (ec) return std::unexpected(ec);
  return c;
}

std::string display_path(const fs::path& p) { return utf8_lossy(p.native()); }

std::string windows_display_path(std::string_view verbatim) {
  constexpr std::string_view unc = R"(\\?\UNC\)";
  constexpr std::string_view plain = R"(\\?\)";
  // The longer prefix is tested first: the plain one matches it too and would leave
  // "UNC\server\x".
  if (verbatim.starts_with(unc)) return R"(\\)" + std::string(verbatim.substr(unc.size()));
  if (verbatim.starts_with(plain)) return std::string(verbatim.substr(plain.size()));
  return std::string(verbatim);
}

// Compares names only, so links and ".." count as they stand: "/v/../x" is within "/v".
bool is_within(const fs::path& child, const fs::path& parent) {
  auto c = child.begin();
  for (auto p = parent.begin(); p != parent.end(); ++p, ++c) {
    if (p->empty() && std::next(p) == parent.end()) return true;  // trailing separator
    if (c == child.end() || *c != *p) return false;
  }
  return true;
}

namespace {
// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  // Bounds for the second byte alone. The narrowed ones shut out overlong forms (E0, F0),
  // surrogates (ED) and values above U+10FFFF (F4).
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) { n = 3; lo = 0xA0; }
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) { n = 3; hi = 0x9F; }
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) { n = 4; lo = 0x90; }
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) { n = 4; hi = 0x8F; }
  else return 0;
  // A sequence cut off by the end is invalid; this test must precede the reads below.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return n;
}
}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {  // most names and paths are mostly ASCII
      ++i;
      continue;
    }
    auto n = utf8_sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    auto n = utf8_sequence_length(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skips one byte only, so E2 82 before "a" gives two marks and keeps the "a".
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string os_error_text(int error_number) {
  char buf[256];
  // The text may lie outside buf, so only the returned pointer is used.
  const char* text = strerror_r(error_number, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace velmar::core
