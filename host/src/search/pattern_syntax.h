#pragma once
// What a writer's regular expression means, said in the engine's own syntax. RE2 reads \w \d \s
// as ASCII classes and knows named groups only as (?P<name>…); writers of Chinese expect (\w+)
// to take 甲 and \d+ to take １２３, and write (?<name>…) as most engines allow.
#include <string>
#include <string_view>

namespace velmar::search {

// The user's pattern with \w \W \d \D \s \S (outside and inside brackets) replaced by Unicode
// classes and (?<name> by (?P<name>. Everything else, errors included, is left for the engine:
// a pattern that does not compile still fails with the engine's message.
//
//   \w  letters, letter numbers (〇, Ⅻ), marks, decimal digits, connector punctuation (_)
//   \d  decimal digits of every script (０-９ full width among them)
//   \s  tab, line feed, vertical tab, form feed, carriage return, U+0085 and every Unicode
//       separator (U+3000 ideographic space among them)
//
// \b and \B stay the engine's ASCII word edges: a linear-time engine without look-around has no
// Unicode word edge. They differ from a Unicode one only next to a character outside ASCII that is
// a word character: \b sees no edge between 春 and a blank, the start or the end of a line, so
// \b春天\b finds nothing in "春天 spring" while \bspring\b finds "spring"; and \B matches there.
std::string to_engine_syntax(std::string_view pattern);

}  // namespace velmar::search
