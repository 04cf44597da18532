#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "search/pattern_syntax.h"
#include "search/replace.h"
#include "search/search.h"
#include "test_support.h"

namespace velmar::search {
namespace {

using core::json;
using testing::read_text;
using testing::RouterHome;
using testing::TempDir;

// "start-end,start-end" (UTF-16 units) of the matches in a one-line text, or the engine's error.
std::string matches(std::string_view query, std::string_view text, bool case_sensitive = true) {
  auto pattern = compile_pattern(query, case_sensitive, true);
  if (!pattern) return "error: " + pattern.error();
  FileMatches m;
  if (!search_text(*pattern, text, m)) return "skipped";
  std::string out;
  for (const auto& line : m.lines) {
    for (std::uint32_t k = 0; k < line.range_count; ++k) {
      const auto& r = m.ranges[line.first_range + k];
      if (!out.empty()) out += ',';
      out += std::to_string(r.start) + '-' + std::to_string(r.end);
    }
  }
  return out;
}

TEST(UnicodePattern, ClassesTakeEveryScriptInsideAndOutsideBrackets) {
  struct Case {
    const char* query;
    std::string text, expected;
  } cases[] = {
      {"(\\w+)-(\\w+)", "甲-乙", "0-3"},
      {"\\d+", "１２３ 45 ٣", "0-3,4-6,7-8"},           // full width, ASCII and Arabic-Indic digits
      {"\\w+", "〇三，Ⅻ_é", "0-2,3-6"},                 // letter numbers, connector punctuation, marks
      {"\\w+", "e\xCC\x81t\xC3\xA9", "0-4"},            // a combining accent stays inside the word
      {"a\\sb", "a\xE3\x80\x80" "b a\tb", "0-3,4-7"},    // the ideographic space U+3000
      {"\\S+", "春　天", "0-1,2-3"},
      {"\\W", "甲，乙", "1-2"},
      {"\\D+", "甲1乙", "0-1,2-3"},
      {"[\\w]+", "甲乙-丙", "0-2,3-4"},
      {"[\\w-]+", "甲-乙 丙", "0-3,4-5"},                 // a '-' after the class stays literal
      {"[^\\W_]+", "ab_甲乙", "0-2,3-5"},                 // word characters but _
      {"[\\W\\d]+", "甲，12乙", "1-4"},
      {"[^\\s]+", "春　天", "0-1,2-3"},
      {"[\\S]+", "春　天", "0-1,2-3"},
      {"[^\\S\\n]+", "a\xE3\x80\x80\tb", "1-3"},          // blanks, the line feed excluded
      {"[\\D]+", "甲1乙", "0-1,2-3"},
      {"[^\\d]+", "１a２", "1-2"},
      {"[[:alpha:]\\w]+", "a甲 b", "0-2,3-4"},            // POSIX classes are copied whole
      {"[]\\w]+", "]甲 a", "0-2,3-4"},                     // a leading ] is a literal
      {"\\Q\\w\\E", "a\\wb", "1-3"},                       // quoted text is left alone
      {"\\\\w", "a\\wb", "1-3"},                           // and so is an escaped backslash
      {"\\pN+", "１Ⅻ", "0-2"},                            // the engine's own classes are untouched
      {"(?<year>\\d{4})-(?<m>\\d\\d)", "约２０２４-05", "1-8"},
      {"(?i)\\W+", "AB，cd", "2-3"},
      {"[a-\\w]", "a", "error: invalid escape sequence: \\p"},  // still refused
      {"(?<=a)b", "ab", "error: invalid perl operator: (?<"},  // look-behind stays refused
      {"(?<!a)b", "ab", "error: invalid perl operator: (?<"},
      // \b and \B stay ASCII word edges (no Unicode word edge in a linear-time engine).
      {"\\bspring\\b", "春天spring", "2-8"},
      {"\\b春天", "春天", ""},
      {"春\\B天", "春天", "0-2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matches(c.query, c.text), c.expected) << c.query << " in " << c.text;
  }
}

TEST(UnicodePattern, RewritesOnlyWhatTheEngineReadsDifferently) {
  EXPECT_EQ(to_engine_syntax("a.b(c)"), "a.b(c)");
  EXPECT_EQ(to_engine_syntax("(?<n>x)(?P<m>y)(?:z)(?i)"), "(?P<n>x)(?P<m>y)(?:z)(?i)");
  EXPECT_EQ(to_engine_syntax("\\d\\D"), "\\p{Nd}\\P{Nd}");
  EXPECT_EQ(to_engine_syntax("[\\d]"), "[\\p{Nd}]");
  EXPECT_EQ(to_engine_syntax("[abc"), "[abc") << "an open bracket is left for the engine to refuse";
  EXPECT_EQ(to_engine_syntax("\\"), "\\");
  EXPECT_EQ(pattern_text("\\d", true, true), "(?-i)\\p{Nd}");
  EXPECT_EQ(pattern_text("\\d", true, false), "(?-i)\\\\d") << "a plain query is escaped, not rewritten";
}

TEST_F(RouterHome, UnicodePatternNamedGroupsReachTheReplacementTemplate) {
  vault.write("a.md", "甲-乙 和 ab-cd\n２０２４年\n");
  auto replace = [&](const char* query, const char* replacement) {
    return router.call("replace_in_vault", {{"vaultRoot", vault.path().string()}, {"query", query},
                                            {"replacement", replacement}, {"fuzzy", false},
                                            {"caseSensitive", true}, {"regex", true}});
  };
  ASSERT_EQ(replace("(\\w+)-(\\w+)", "${2}-${1}").value(), 1);
  EXPECT_EQ(read_text(vault / "a.md"), "乙-甲 和 cd-ab\n２０２４年\n");
  ASSERT_EQ(replace("(?<y>\\d+)年", "$y 年").value(), 1);
  EXPECT_EQ(read_text(vault / "a.md"), "乙-甲 和 cd-ab\n２０２４ 年\n");
}

}  // namespace
}  // namespace velmar::search
