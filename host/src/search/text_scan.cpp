#include "search/text_scan.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "core/paths.h"

namespace velmar::search {

namespace {

using Bytes = unsigned char __attribute__((vector_size(16)));
using Mask = decltype(std::declval<Bytes>() == std::declval<Bytes>());  // lanes all ones or all zeros
constexpr std::size_t kLanes = sizeof(Bytes);

Bytes load(const char* p) {
  Bytes v;
  std::memcpy(&v, p, kLanes);
  return v;
}

Bytes splat(unsigned char c) { return Bytes{} + c; }

bool any(Mask m) {
  std::uint64_t half[2];
  std::memcpy(half, &m, kLanes);
  return (half[0] | half[1]) != 0;
}

// Adds up per-byte counts sixteen lanes at a time. `add(acc, v)` adds at most 2 to each lane of
// `acc`, so lanes are summed every 127 blocks before they can overflow; `byte(c)` counts the tail.
template <class AddBlock, class CountByte>
std::size_t count_bytes(std::string_view text, AddBlock add, CountByte byte) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::size_t total = 0;
  while (n >= kLanes) {
    const std::size_t blocks = std::min<std::size_t>(n / kLanes, 127);
    Bytes acc = {};
    for (std::size_t i = 0; i < blocks; ++i, p += kLanes) add(acc, load(p));
    for (std::size_t k = 0; k < kLanes; ++k) total += acc[k];
    n -= blocks * kLanes;
  }
  for (; n; --n, ++p) total += byte(static_cast<unsigned char>(*p));
  return total;
}

}  // namespace

std::size_t count_newlines(std::string_view text) {
  return count_bytes(
      text, [](Bytes& acc, Bytes v) { acc -= reinterpret_cast<Bytes>(v == splat('\n')); },
      [](unsigned char c) { return c == '\n'; });
}

std::uint32_t utf16_units(std::string_view text) {
  auto units = count_bytes(
      text,
      [](Bytes& acc, Bytes v) {
        acc -= reinterpret_cast<Bytes>((v & splat(0xC0)) != splat(0x80));
        acc -= reinterpret_cast<Bytes>(v >= splat(0xF0));
      },
      [](unsigned char c) { return ((c & 0xC0) != 0x80) + (c >= 0xF0); });
  return static_cast<std::uint32_t>(units);
}

// Compares the needle's first and last bytes at sixteen places at once and checks the rest only
// where both agree: a lead byte alone (常 and 春 share theirs) would stop at every other character
// of Chinese text.
std::size_t find_literal(std::string_view text, std::string_view needle, std::size_t from) {
  const std::size_t n = needle.size();
  if (n > text.size() || from > text.size() - n) return std::string_view::npos;
  if (n == 1) {
    const void* hit = std::memchr(text.data() + from, needle[0], text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
  }
  const Bytes first = splat(static_cast<unsigned char>(needle.front()));
  const Bytes last = splat(static_cast<unsigned char>(needle.back()));
  auto candidates = [&](std::size_t at) {
    return (load(text.data() + at) == first) & (load(text.data() + at + n - 1) == last);
  };
  auto verified = [&](std::size_t at, Mask both) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      if (both[k] && std::memcmp(text.data() + at + k + 1, needle.data() + 1, n - 2) == 0) return at + k;
    }
    return std::string_view::npos;
  };
  const std::size_t starts_end = text.size() - n + 1;  // a match starts before this
  std::size_t pos = from;
  // Four blocks per round: candidates are rare, so one test covers sixty-four places.
  for (; starts_end - pos >= 4 * kLanes; pos += 4 * kLanes) {
    const Mask m[4] = {candidates(pos), candidates(pos + kLanes), candidates(pos + 2 * kLanes), candidates(pos + 3 * kLanes)};
    if (!any(m[0] | m[1] | m[2] | m[3])) continue;
    for (std::size_t b = 0; b < 4; ++b) {
      if (auto hit = verified(pos + b * kLanes, m[b]); hit != std::string_view::npos) return hit;
    }
  }
  for (; starts_end - pos >= kLanes; pos += kLanes) {
    if (auto hit = verified(pos, candidates(pos)); hit != std::string_view::npos) return hit;
  }
  return text.find(needle, pos);
}

std::size_t find_byte_in_range(std::string_view text, unsigned char lo, unsigned char hi, std::size_t from) {
  const auto in_range = [&](unsigned char c) { return static_cast<unsigned char>(c - lo) <= hi - lo; };
  std::size_t pos = from;
  for (; pos < text.size() && text.size() - pos >= kLanes; pos += kLanes) {
    if (any((load(text.data() + pos) - splat(lo)) <= splat(static_cast<unsigned char>(hi - lo)))) break;
  }
  for (; pos < text.size(); ++pos) {
    if (in_range(static_cast<unsigned char>(text[pos]))) return pos;
  }
  return std::string_view::npos;
}

std::size_t find_json_special(std::string_view text) {
  std::size_t pos = 0;
  for (; text.size() - pos >= kLanes; pos += kLanes) {
    const Bytes v = load(text.data() + pos);
    if (any((v < splat(0x20)) | (v == splat('"')) | (v == splat('\\')))) break;
  }
  for (; pos < text.size(); ++pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x20 || c == '"' || c == '\\') return pos;
  }
  return pos;
}

void append_json_string(std::string& out, std::string_view s) {
  out.push_back('"');
  for (;;) {
    const std::size_t plain = find_json_special(s);
    out.append(s.substr(0, plain));
    if (plain == s.size()) break;
    const auto c = static_cast<unsigned char>(s[plain]);
    s.remove_prefix(plain + 1);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(esc, 6);
      }
    }
  }
  out.push_back('"');
}

void append_json_number(std::string& out, std::uint64_t n) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// Whole blocks are checked for the shape of UTF-8 at once: a byte is a continuation byte exactly
// when one of the three before it is a lead byte whose sequence reaches it. Added to that, the
// bytes that never occur (C0, C1, F5-FF) and the second-byte limits of E0, ED, F0 and
// F4 (overlong forms, surrogates, beyond U+10FFFF). The last sequence, which may run past the
// blocks or be cut off by the end, is checked byte by byte with the rest.
bool is_searchable_text(std::string_view content) {
  const char* data = content.data();
  std::size_t tail = 0;
  if (content.size() >= kLanes) {
    Mask bad = {};
    auto check = [&bad](Bytes v, Bytes prev1, Bytes prev2, Bytes prev3) {
      const Mask continuation = (v & splat(0xC0)) == splat(0x80);
      const Mask expected = (prev1 >= splat(0xC0)) | (prev2 >= splat(0xE0)) | (prev3 >= splat(0xF0));
      bad |= continuation ^ expected;
      bad |= (v == splat(0xC0)) | (v == splat(0xC1)) | (v >= splat(0xF5));
      bad |= (prev1 == splat(0xE0)) & (v < splat(0xA0));
      bad |= (prev1 == splat(0xED)) & (v > splat(0x9F));
      bad |= (prev1 == splat(0xF0)) & (v < splat(0x90));
      bad |= (prev1 == splat(0xF4)) & (v > splat(0x8F));
    };
    char head[kLanes + 3] = {};  // nothing (ASCII) before the first byte
    std::memcpy(head + 3, data, kLanes);
    check(load(head + 3), load(head + 2), load(head + 1), load(head));
    for (tail = kLanes; content.size() - tail >= kLanes; tail += kLanes) {
      const char* p = data + tail;
      check(load(p), load(p - 1), load(p - 2), load(p - 3));
    }
    if (any(bad)) return false;
    // Back to the first byte of the character holding the last checked byte.
    std::size_t back = tail - 1;
    while (back > tail - 4 && (static_cast<unsigned char>(data[back]) & 0xC0) == 0x80) --back;
    tail = back;
  }
  const std::string_view rest = content.substr(tail);
  return core::is_valid_utf8(rest);
}

}  // namespace velmar::search
