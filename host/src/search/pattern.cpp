#include "search/pattern.h"

#include <optional>
#include <utility>

#include "search/pattern_syntax.h"

namespace velmar::search {

namespace {

constexpr std::string_view kMetaCharacters = "\\.+*?()|[]{}^$#&-~";

// RE2 splits its memory budget: two thirds go to the forward program and its caches. This gives
// that program the 10 MiB the size limit promises.
constexpr int64_t kMaxMem = 15 << 20;
constexpr int kSizeLimit = 10 << 20;
constexpr int kMaxNesting = 250;

// Deepest nesting of groups and classes. RE2 has no nesting limit of its own that we can set, and
// a deep pattern must fail at compile time rather than exhaust the stack later.
int nesting_depth(std::string_view p) {
  int depth = 0, deepest = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      ++i;
    } else if (in_class) {
      if (c == ']') in_class = false, --depth;
    } else if (c == '[') {
      in_class = true;
      deepest = std::max(deepest, ++depth);
      if (i + 1 < p.size() && p[i + 1] == '^') ++i;
      if (i + 1 < p.size() && p[i + 1] == ']') ++i;  // a leading ] is literal
    } else if (c == '(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')') {
      --depth;
    }
  }
  return deepest;
}

// Conservative: any ^ or $ (even a literal one inside a class) or \A \z counts as an anchor.
bool has_anchor(std::string_view p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '\\') {
      if (i + 1 < p.size() && (p[i + 1] == 'A' || p[i + 1] == 'z')) return true;
      ++i;
    } else if (p[i] == '^' || p[i] == '$') {
      return true;
    }
  }
  return false;
}

// True for \b or \B anywhere (conservative as above): what they match depends on the byte before.
bool has_word_edge(std::string_view p) {
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    if (p[i] != '\\') continue;
    if (p[i + 1] == 'b' || p[i + 1] == 'B') return true;
    ++i;
  }
  return false;
}

// The bytes a match can begin with, when they are few ASCII bytes (digits, say) that most text
// lacks. The range comes from the engine's analysis of matches at the start of a text, which holds
// anywhere else only for patterns without context: no anchors, no word edges. A pattern that can
// match the empty string has no first byte.
std::optional<std::pair<unsigned char, unsigned char>> narrow_first_bytes(const RE2& re, std::string_view text) {
  constexpr int kNarrow = 16;
  if (has_anchor(text) || has_word_edge(text)) return std::nullopt;
  std::string min, max;
  if (!re.PossibleMatchRange(&min, &max, 1) || min.empty()) return std::nullopt;
  const auto lo = static_cast<unsigned char>(min[0]);
  const int hi = max.empty() ? 0xFF : static_cast<unsigned char>(max[0]);  // max is rounded up: inclusive
  if (hi >= 0x80 || hi - lo >= kNarrow) return std::nullopt;
  return std::pair{lo, static_cast<unsigned char>(hi)};
}

}  // namespace

namespace {

// The query as the writer means it: escaped unless it is a regular expression, with its case flag.
std::string source_text(std::string_view query, bool case_sensitive, bool regex) {
  std::string text = case_sensitive ? "(?-i)" : "(?i)";
  if (regex) {
    text += query;
    return text;
  }
  text.reserve(text.size() + query.size() * 2);
  for (char c : query) {
    if (kMetaCharacters.find(c) != std::string_view::npos) text += '\\';
    text += c;
  }
  return text;
}

}  // namespace

std::string pattern_text(std::string_view query, bool case_sensitive, bool regex) {
  std::string source = source_text(query, case_sensitive, regex);
  return regex ? to_engine_syntax(source) : source;
}

std::expected<Pattern, std::string> compile_pattern(std::string_view query, bool case_sensitive, bool regex) {
  // Nesting and anchors are judged on what the writer wrote: the Unicode classes put in for \w and
  // its kind add brackets and carets of their own.
  const std::string source = source_text(query, case_sensitive, regex);
  if (nesting_depth(source) > kMaxNesting) return std::unexpected(std::string("expression nests too deeply"));
  const std::string text = regex ? to_engine_syntax(source) : source;
  RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(kMaxMem);
  auto re = std::make_unique<RE2>(text, options);
  if (!re->ok()) {
    if (re->error_code() == RE2::ErrorPatternTooLarge) {
      return std::unexpected("Compiled regex exceeds size limit of " + std::to_string(kSizeLimit) + " bytes.");
    }
    return std::unexpected(re->error());
  }
  Pattern pattern;
  pattern.anchor_free = !has_anchor(source);
  if (regex) pattern.first_bytes = narrow_first_bytes(*re, source);
  pattern.re = std::move(re);
  if (case_sensitive && !regex && query.find_first_of("\r\n") == std::string_view::npos) pattern.literal = query;
  return pattern;
}

}  // namespace velmar::search
