#pragma once
// The search pattern shared by vault search and replace: the user's query, escaped unless it is a
// regular expression, with its case flag in front, compiled by RE2.
#include <re2/re2.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmar::search {

// The pattern text: `query` with regex metacharacters escaped when `regex` is off, in the engine's
// syntax with Unicode classes when it is on (pattern_syntax.h), prefixed with "(?-i)" or "(?i)".
std::string pattern_text(std::string_view query, bool case_sensitive, bool regex);

struct Pattern {
  std::unique_ptr<RE2> re;
  // True when the pattern has no anchors (^ $ \A \z), so a match inside a line is also a match of
  // the whole text at the same place: a search over the whole file can skip lines without hits.
  bool anchor_free = false;
  // The query itself when a plain byte search finds exactly the engine's matches: case-sensitive,
  // not a regex, not empty, without line breaks. Empty otherwise.
  std::string literal;
  // For regular expressions: the bytes every match begins with, [first, second], when that is a
  // short range of ASCII bytes. Lines without one of them need no call into the engine.
  std::optional<std::pair<unsigned char, unsigned char>> first_bytes;
};

// Compiles the pattern; the error is the engine's message.
std::expected<Pattern, std::string> compile_pattern(std::string_view query, bool case_sensitive, bool regex);

// Calls on_match(groups) for every match in `text`, left to right, not overlapping. An empty match
// right after the previous match is skipped, as in Rust and Go. `groups` holds `ngroups` entries
// (at least 1: the whole match); groups that did not take part are null.
template <class OnMatch>
void for_each_match(const RE2& re, std::string_view text, re2::StringPiece* groups, int ngroups, OnMatch&& on_match) {
  const re2::StringPiece subject(text.data(), text.size());
  std::size_t pos = 0;
  std::size_t last_end = std::string_view::npos;
  while (pos <= text.size()) {
    if (!re.Match(subject, pos, text.size(), RE2::UNANCHORED, groups, ngroups)) return;
    std::size_t start = static_cast<std::size_t>(groups[0].data() - text.data());
    std::size_t end = start + groups[0].size();
    if (start != end || end != last_end) {
      on_match(static_cast<const re2::StringPiece*>(groups));
      last_end = end;
      if (start != end) {
        pos = end;
        continue;
      }
    }
    // After an empty match, go on from the next character.
    if (end >= text.size()) return;
    pos = end + 1;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
}

}  // namespace velmar::search
