#include "search/pattern_syntax.h"

#include <re2/re2.h>

#include <cstdio>

namespace velmar::search {

namespace {

// Class items, each ending in a class escape so that a '-' after them stays a literal '-' (as it
// does after RE2's own \w).
constexpr std::string_view kWordItems = "\\p{L}\\p{Nl}\\p{M}\\p{Nd}\\p{Pc}";
constexpr std::string_view kSpaceItems = "\\t\\n\\x0B\\f\\r\\x{85}\\p{Z}";

std::string bracket(std::string_view items, bool negated) {
  std::string out = negated ? "[^" : "[";
  out += items;
  out += ']';
  return out;
}

void put_code_point(std::string& out, char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  out += buf;
}

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Every code point outside `items`, written out as ranges. Inside a bracket a negated class cannot
// be written as a union of the engine's classes ([^\W_] is "word characters but _"), so it is
// spelled out; the engine's own tables decide membership, so it is the exact complement.
// Code points in planes 4 to 13, 15 and 16 are unassigned or private: no class item contains them.
std::string complement_items(std::string_view items) {
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 member(bracket(items, false), options);
  std::string out;
  auto in_class = [&](char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return false;  // surrogates are no characters of UTF-8 text
    if (c >= 0x40000 && (c < 0xE0000 || c > 0xE0FFF)) return false;
    return RE2::FullMatch(utf8(c), member);
  };
  char32_t start = 0;
  bool open = false;
  for (char32_t c = 0; c <= 0x110000; ++c) {
    const bool outside = c < 0x110000 && !in_class(c);
    if (outside && !open) {
      start = c;
      open = true;
    } else if (!outside && open) {
      put_code_point(out, start);
      if (c - 1 != start) {
        out += '-';
        put_code_point(out, c - 1);
      }
      open = false;
    }
  }
  return out;
}

const std::string& non_word_items() {
  static const std::string items = complement_items(kWordItems);
  return items;
}

const std::string& non_space_items() {
  static const std::string items = complement_items(kSpaceItems);
  return items;
}

// Copies a bracket expression starting at `i` (its '['), rewriting class escapes; gives the index
// after it. An unterminated bracket is copied as it is, for the engine to refuse.
std::size_t copy_bracket(std::string_view p, std::size_t i, std::string& out) {
  out += '[';
  ++i;
  if (i < p.size() && p[i] == '^') out += p[i++];
  if (i < p.size() && p[i] == ']') out += p[i++];  // a leading ] is a literal
  while (i < p.size()) {
    const char c = p[i];
    if (c == ']') {
      out += c;
      return i + 1;
    }
    if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
      // [:alpha:] and its kind: copied whole, so its ']' does not end the bracket.
      const std::size_t close = p.find(":]", i + 2);
      if (close != std::string_view::npos) {
        out.append(p.substr(i, close + 2 - i));
        i = close + 2;
        continue;
      }
    }
    if (c == '\\' && i + 1 < p.size()) {
      switch (p[i + 1]) {
        case 'w': out += kWordItems; break;
        case 'W': out += non_word_items(); break;
        case 'd': out += "\\p{Nd}"; break;
        case 'D': out += "\\P{Nd}"; break;
        case 's': out += kSpaceItems; break;
        case 'S': out += non_space_items(); break;
        default: out.append(p.substr(i, 2));
      }
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return i;
}

}  // namespace

std::string to_engine_syntax(std::string_view p) {
  std::string out;
  out.reserve(p.size());
  std::size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      const char e = p[i + 1];
      if (e == 'Q') {
        // Literal text up to \E: copied as it is.
        const std::size_t end = p.find("\\E", i + 2);
        const std::size_t stop = end == std::string_view::npos ? p.size() : end + 2;
        out.append(p.substr(i, stop - i));
        i = stop;
        continue;
      }
      switch (e) {
        case 'w': out += bracket(kWordItems, false); break;
        case 'W': out += bracket(kWordItems, true); break;
        case 'd': out += "\\p{Nd}"; break;
        case 'D': out += "\\P{Nd}"; break;
        case 's': out += bracket(kSpaceItems, false); break;
        case 'S': out += bracket(kSpaceItems, true); break;
        default: out.append(p.substr(i, 2));
      }
      i += 2;
    } else if (c == '[') {
      i = copy_bracket(p, i, out);
    } else if (p.substr(i).starts_with("(?<") && i + 3 < p.size() && p[i + 3] != '=' && p[i + 3] != '!') {
      out += "(?P<";
      i += 3;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace velmar::search
