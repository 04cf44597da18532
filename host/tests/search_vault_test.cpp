#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "app/catalogue.h"
#include "core/json.h"
#include "search/replace.h"
#include "search/search.h"
#include "search/walk.h"
#include "test_support.h"

namespace velmar::search {
namespace {

using core::json;
using testing::TempDir;

class NullEvents : public app::EventSink {
 public:
  void emit(std::string_view, const json&) override {}
};

// Runs a command through the router and the front's serialisation, as the page receives it.
struct Commands {
  NullEvents events;
  app::PendingOpenSlot pending;
  app::HostContext context{events, pending};
  app::Router router;
  Commands() { app::register_all_commands(router, context); }
  // The answer parsed back from its text, or the error string.
  std::expected<json, std::string> call(const std::string& cmd, const json& args) {
    auto r = router.call(cmd, args);
    if (!r) return std::unexpected(r.error());
    return json::parse(core::dump_compact(*r));
  }
  std::expected<json, std::string> search(const std::string& root, const std::string& query, bool case_sensitive,
                                          bool regex) {
    return call("search_vault", {{"vaultRoot", root}, {"query", query}, {"fuzzy", true},
                                 {"caseSensitive", case_sensitive}, {"regex", regex}});
  }
};

// "line:start-end,start-end;line:..." for one file's text: compact enough for tables.
std::string hits_of(std::string_view query, bool case_sensitive, bool regex, std::string_view text) {
  auto pattern = compile_pattern(query, case_sensitive, regex);
  if (!pattern) return "error: " + pattern.error();
  FileMatches m;
  if (!search_text(*pattern, text, m)) return "skipped";
  std::string out;
  for (const auto& line : m.lines) {
    if (!out.empty()) out += ';';
    out += std::to_string(line.line_num) + ':';
    for (std::uint32_t k = 0; k < line.range_count; ++k) {
      const auto& r = m.ranges[line.first_range + k];
      if (k) out += ',';
      out += std::to_string(r.start) + '-' + std::to_string(r.end);
    }
  }
  return out;
}

TEST(SearchText, MatchesLinesWithUtf16Offsets) {
  struct Case {
    const char* query;
    bool case_sensitive, regex;
    std::string text, expected;
  } cases[] = {
      {"a.b", true, false, "a.b\naxb\n", "1:0-3"},
      {"a.b", true, true, "a.b\naxb\n", "1:0-3;2:0-3"},
      {"later", false, false, "later\nLater\nLATER\nlate", "1:0-5;2:0-5;3:0-5"},
      {"later", true, false, "later\nLater\nLATER", "1:0-5"},
      {"(?i)later", true, true, "Later", "1:0-5"},  // the user's own flag wins inside the pattern
      {"later", true, false, "x\xF0\x9F\x98\x80later", "1:3-8"},
      {"天", true, false, "春天的天空", "1:1-2,3-4"},
      {"b", true, false, "a\r\nb\r\nc", "2:0-1"},
      {"b$", true, true, "a\r\nb\r\n", "2:0-1"},       // the CR is not part of the line
      {"\\r", true, true, "a\r\nb\r\n", ""},           // and can never match
      {"\\r", true, true, "a\r\nb\r", "2:1-2"},         // unless no line feed follows it
      {"b$", true, true, "a\r\nb\r", ""},
      {"^b", true, true, "ab\nb\nb", "2:0-1;3:0-1"},   // ^ and $ work per line
      {"a\\nb", true, true, "a\nb", ""},               // never across lines
      {"x", true, false, "x\nx\n", "1:0-1;2:0-1"},     // a final line feed starts no line
      {"x", true, false, "\n\n\nx", "4:0-1"},
      {"\xEF\xBB\xBFx", true, false, "\xEF\xBB\xBFx\n", "1:0-2"},  // the BOM stays in line 1
      {"", true, false, "ab\n\nc", "1:0-0,1-1,2-2;2:0-0;3:0-0,1-1"},
      {"a*", true, true, "baaab", "1:0-0,1-4,5-5"},  // no empty match right after a match
      {"#&-~$", true, false, "x #&-~$ y", "1:2-7"},
      {"x", true, false, std::string("x\0y", 3), "1:0-1"},  // a NUL byte is text
      {"y", true, false, std::string("x\0y\n\0", 5), "1:2-3"},
      {"x", true, false, "x\xFF", "skipped"},  // not UTF-8
      {"zzz", true, false, "\xFF", ""},        // no hit: the encoding is never looked at
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hits_of(c.query, c.case_sensitive, c.regex, c.text), c.expected) << c.query << " in " << c.text;
  }
}

// The meaning of a hit, computed the slow way: every line on its own, offsets by decoding.
std::string per_line_hits(std::string_view query, bool case_sensitive, bool regex, std::string_view text) {
  auto pattern = compile_pattern(query, case_sensitive, regex);
  auto units = [](std::string_view s) {
    std::uint32_t n = 0;
    for (unsigned char c : s) n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return n;
  };
  std::string out;
  std::uint64_t line_num = 1;
  for (std::size_t pos = 0; pos < text.size(); ++line_num) {
    const std::size_t nl = text.find('\n', pos);
    std::size_t end = std::min(nl, text.size());
    std::string_view line = text.substr(pos, end - pos);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    std::string ranges;
    re2::StringPiece m;
    for_each_match(*pattern->re, line, &m, 1, [&](const re2::StringPiece* g) {
      auto start = static_cast<std::size_t>(g[0].data() - line.data());
      if (!ranges.empty()) ranges += ',';
      ranges += std::to_string(units(line.substr(0, start))) + '-' +
                std::to_string(units(line.substr(0, start + g[0].size())));
    });
    if (ranges.empty()) continue;
    if (!out.empty()) out += ';';
    out += std::to_string(line_num) + ':' + ranges;
  }
  return out;
}

TEST(SearchText, WholeTextSearchFindsWhatEachLineOnItsOwnFinds) {
  // Matches that run over a line's end, empty matches, word edges at line edges, plain-byte
  // literals around the sixteen-byte blocks, case folding beyond ASCII.
  const std::string long_line = std::string(13, 'x') + "春天" + std::string(7, 'y') + "春天春天\n" + std::string(40, 'z') + "春天";
  struct Case {
    const char* query;
    bool case_sensitive, regex;
    std::string text;
  } cases[] = {
      {"a\\sb", true, true, "a\nb a b\na\r\nb"},
      {"b\\s*", true, true, "b b\nc\nb\r\nb"},       // good matches in a line, then one running over its end
      {"[^x]+", true, true, "ax\nbx\ncc\n"},
      {"x\\r?", true, true, "x\r\nx\rx\n"},
      {"b*", true, true, "ab\nbb\n\nb"},
      {"x*", true, true, "a\n"},
      {"\\b", true, true, "ab cd\n\nx"},
      {"\\bab\\b", true, true, "ab\nxab\nab\r\nab"},
      {"\\d{4}-\\d{2}", true, true, "2024-01 2025-02\n1-2\n\n3333-44"},
      {"\\d+", true, true, "abc 12\r\n3 x45\n\n6"},           // lines entered at a digit
      {"[0-9]{2}x?", true, true, "1 22x\n333\r\n4"},
      {"[0-5]", true, true, "5 4\n9 0"},
      {"\\Ba|b", true, true, "xa b\nab"},                      // can begin with a, though not at the start
      {"春天", true, false, long_line},
      {"春天", true, false, "春天\r\n春天春天\n\n春"},
      {"aab", true, false, "aaab\naab aab"},
      {"\rb", true, false, "a\rb\r\nb\r"},             // a CR inside a line is text
      {"x\\r?", true, true, "x\r\nx\r"},                  // and so is one ending the text
      {"[^y]+", true, true, "a\r\nb\r"},
      {"\\s", true, true, "a\r"},
      {"k", false, false, "K k \xE2\x84\xAA\nx"},      // KELVIN SIGN folds to k
      {"markdown", false, false, "MarkDown \xC5\xBF markdown\nMARK\xE2\x84\xAA" "DOWN"},
      {"天", false, false, long_line},
      {"x", true, false, "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hits_of(c.query, c.case_sensitive, c.regex, c.text),
              per_line_hits(c.query, c.case_sensitive, c.regex, c.text))
        << c.query << " in " << ::testing::PrintToString(c.text);
  }
}

TEST(SearchText, LineTextIsTheWholeLineWithoutItsEnding) {
  struct Case {
    const char* query;
    bool regex;
    std::string text, line_text;
  } cases[] = {
      {"b", false, "a\r\nxbx\r\n", "xbx"},
      {"b", false, "xbx\r\r\n", "xbx\r"},      // only the CR before the line feed is its ending
      {"b", false, "a\nxbx\r", "xbx\r"},        // a final line without a line feed keeps its CR
      {"^x", true, "a\nxbx\r", "xbx\r"},        // also when each line is searched on its own
      {"b", false, "\xEF\xBB\xBF" "b\n", "\xEF\xBB\xBF" "b"},
  };
  for (const auto& c : cases) {
    auto pattern = compile_pattern(c.query, true, c.regex);
    FileMatches m;
    ASSERT_TRUE(search_text(*pattern, c.text, m));
    ASSERT_EQ(m.lines.size(), 1u) << ::testing::PrintToString(c.text);
    EXPECT_EQ(m.lines[0].line_text, c.line_text) << ::testing::PrintToString(c.text);
  }
}

TEST(Pattern, EscapesOrPassesTheQueryAndReportsCompileErrors) {
  EXPECT_EQ(pattern_text("a.b(c)", true, false), "(?-i)a\\.b\\(c\\)");
  EXPECT_EQ(pattern_text("a.b", false, true), "(?i)a.b");
  EXPECT_EQ(pattern_text("中文", false, false), "(?i)中文");

  struct Case {
    const char* query;
    const char* error;
  } cases[] = {
      {"(", "missing ): (?i)("},
      {"a(?=b)", "invalid perl operator: (?="},
      {"(a)\\1", "invalid escape sequence: \\1"},
      {"\\pL{1000}", "Compiled regex exceeds size limit of 10485760 bytes."},
  };
  for (const auto& c : cases) {
    auto p = compile_pattern(c.query, false, true);
    ASSERT_FALSE(p.has_value()) << c.query;
    EXPECT_EQ(p.error(), c.error);
  }
  EXPECT_FALSE(compile_pattern(std::string(300, '(') + std::string(300, ')'), true, true).has_value());
  EXPECT_TRUE(compile_pattern(std::string(200, '(') + std::string(200, ')'), true, true).has_value());
}

TEST(Walk, CollectsExactMdNamesOutsideDotFoldersDownToDepthFifty) {
  TempDir vault;
  vault.write("a.md");
  vault.write(".hidden.md");  // a dot file is collected; a bare ".md" has no extension
  vault.write(".md");
  vault.write("b.MD");
  vault.write("c.markdown");
  vault.write("sub/d.md");
  vault.write(".history/e.md");
  vault.write("sub/.git/f.md");
  vault.mkdir("a-folder.md");
  std::string deep;
  for (int i = 1; i <= 51; ++i) {
    deep += "d" + std::to_string(i) + "/";
    vault.write(deep + "x.md");
  }
  std::filesystem::create_directory_symlink(vault.path() / "sub", vault.path() / "sub" / "loop");

  std::set<std::string> found;
  for (const auto& f : collect_markdown_files(vault.path())) found.insert(f.lexically_relative(vault.path()).string());
  EXPECT_TRUE(found.contains("a.md"));
  EXPECT_TRUE(found.contains(".hidden.md"));
  EXPECT_TRUE(found.contains("sub/d.md"));
  EXPECT_TRUE(found.contains(deep.substr(0, deep.find("d50/") + 4) + "x.md")) << "depth 50 is read";
  EXPECT_FALSE(found.contains(deep + "x.md")) << "depth 51 is not";
  for (const char* never : {".md", "b.MD", "c.markdown", ".history/e.md", "sub/.git/f.md"}) {
    EXPECT_FALSE(found.contains(never)) << never;
  }
  EXPECT_EQ(found.size(), 3u + 50u) << "a link back up the tree is not walked again";
}

// Folders c0 ... c55, each with a Markdown file and two links to the next: walking every path the
// links open would take 2^56 steps. Plus links to "/", to a folder outside and to a file outside.
void plant_link_maze(const TempDir& vault, const TempDir& outside, int folders) {
  outside.write("far.md", "needle\n");
  for (int i = 0; i < folders; ++i) {
    const std::string dir = "c" + std::to_string(i);
    vault.write(dir + "/f.md", "needle\n");
    if (i + 1 == folders) continue;
    for (const char* link : {"a", "b"}) {
      fs::create_directory_symlink("../c" + std::to_string(i + 1), vault / dir / link);
    }
  }
  fs::create_directory_symlink("/", vault / "root");
  fs::create_directory_symlink(outside.path(), vault / "away");
  fs::create_symlink(outside / "far.md", vault / "far.md");
  fs::create_directory_symlink(".history", vault / "snapshots");
  vault.write(".history/old.md", "needle\n");
}

TEST(Walk, ReadsEachFolderOnceAndNeverLeavesTheVault) {
  TempDir vault, outside;
  const int folders = 56;
  plant_link_maze(vault, outside, folders);
  const auto root = fs::canonical(vault.path());
  std::set<fs::path> files;
  std::size_t reported = 0;
  for (const auto& f : collect_markdown_files(root)) {
    ++reported;
    auto real = fs::canonical(f);
    EXPECT_TRUE(real.parent_path().parent_path() == root) << f;
    files.insert(real);
  }
  EXPECT_EQ(reported, static_cast<std::size_t>(folders));
  EXPECT_EQ(files.size(), static_cast<std::size_t>(folders));

  auto answer = search_vault(vault.path().string(), "needle", true, false);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  auto hits = json::parse(*answer);
  EXPECT_EQ(hits.size(), static_cast<std::size_t>(folders));
  for (const auto& h : hits) {
    std::string file = h["file"];
    EXPECT_TRUE(file.starts_with("c") && file.ends_with("/f.md")) << file;
  }

  EXPECT_EQ(replace_in_vault(vault.path().string(), "needle", "pin", true, false).value(), static_cast<std::uint32_t>(folders));
  EXPECT_EQ(testing::read_text(vault / "c7/f.md"), "pin\n");
  EXPECT_EQ(testing::read_text(outside / "far.md"), "needle\n");
  EXPECT_EQ(testing::read_text(vault / ".history/old.md"), "needle\n");
}

TEST(SearchVaultCommand, AnswersFilesRelativeToTheCanonicalRoot) {
  TempDir vault;
  vault.write("notes/2024/plan.md", "alpha\nbeta \"quoted\"\tand\x01 control\n");
  vault.write("other.md", "nothing here\n");
  vault.write(".history/old.md", "beta\n");
  vault.write("up.MD", "beta\n");
  Commands cmd;
  auto r = cmd.search((vault.path() / "notes" / "..").string(), "beta", true, false);
  ASSERT_TRUE(r.has_value()) << r.error();
  json expected = json::parse(R"([{"file":"notes/2024/plan.md","hits":[
      {"line_num":2,"line_text":"beta \"quoted\"\tand\u0001 control","ranges":[{"start":0,"end":4}]}]}])");
  EXPECT_EQ(*r, expected);

  // The text written directly must be exactly what serialising the same value gives.
  auto raw = cmd.router.call("search_vault", {{"vaultRoot", vault.path().string()}, {"query", "beta"}, {"fuzzy", false},
                                              {"caseSensitive", true}, {"regex", false}});
  EXPECT_EQ(core::dump_compact(*raw), core::dump_compact(expected));
  EXPECT_EQ(core::dump_compact(json{{"id", 1}, {"ok", *raw}}),
            "{\"id\":1,\"ok\":" + core::dump_compact(expected) + "}");

  // A backslash is a character of a name, not a separator: the page must get the file's real name.
  TempDir other;
  other.write("x\\y.md", "beta\n");
  EXPECT_EQ(cmd.search(other.path().string(), "beta", true, false)->at(0)["file"], "x\\y.md");
}

TEST(SearchVaultCommand, FilesWithNulBytesAreSearchedAndTheirLinesSentWhole) {
  TempDir vault;
  vault.write("nul.md", std::string("head\n\0\0beta\0tail\r\n", 18));
  Commands cmd;
  auto r = cmd.search(vault.path().string(), "beta", true, false);
  ASSERT_TRUE(r.has_value()) << r.error();
  json expected = json::parse(R"([{"file":"nul.md","hits":[
      {"line_num":2,"line_text":"\u0000\u0000beta\u0000tail","ranges":[{"start":2,"end":6}]}]}])");
  EXPECT_EQ(*r, expected);
}

TEST(SearchVaultCommand, ManyFilesKeepWalkOrderAndSkipRules) {
  // Enough files that several threads share the work; hits, misses and skipped files interleave.
  TempDir vault;
  for (int i = 0; i < 300; ++i) {
    const std::string dir = "d" + std::to_string(i % 7) + "/s" + std::to_string(i % 3) + "/";
    std::string text;
    switch (i % 5) {
      case 0: text = "no match\n"; break;
      case 1: text = std::string("key\0", 4); break;  // a NUL byte is text
      case 2: text = "key \xFF\n"; break;            // not UTF-8
      default: text = std::string(static_cast<std::size_t>(i % 11), '\n') + "a key, key\n" + std::to_string(i) + " key\n";
    }
    vault.write(dir + "n" + std::to_string(i) + ".md", text);
  }
  vault.write(".hidden/key.md", "key\n");
  vault.write("d0/key.markdown", "key\n");

  // The same answer built one file at a time in walk order, as a tree of values.
  auto pattern = compile_pattern("key", true, false);
  const auto root = fs::canonical(vault.path());
  json expected = json::array();
  std::string text;
  FileMatches m;
  for (const auto& file : collect_markdown_files(root)) {
    ASSERT_TRUE(read_whole_file(file, text));
    if (!search_text(*pattern, text, m) || m.lines.empty()) continue;
    json hits = json::array();
    for (const auto& line : m.lines) {
      json ranges = json::array();
      for (std::uint32_t k = 0; k < line.range_count; ++k) {
        const auto& r = m.ranges[line.first_range + k];
        ranges.push_back({{"start", r.start}, {"end", r.end}});
      }
      hits.push_back({{"line_num", line.line_num}, {"line_text", line.line_text}, {"ranges", ranges}});
    }
    expected.push_back({{"file", fs::relative(file, root).string()}, {"hits", hits}});
  }
  ASSERT_EQ(expected.size(), 180u);
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto answer = search_vault(vault.path().string(), "key", true, false);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    ASSERT_EQ(*answer, core::dump_compact(expected)) << "attempt " << attempt;
  }
}

TEST(SearchVaultCommand, AFifoWithAMarkdownNameIsSkippedWithoutWaiting) {
  // Opening a FIFO for reading waits for a writer that never comes.
  TempDir vault;
  vault.write("a.md", "key\n");
  ASSERT_EQ(mkfifo((vault.path() / "pipe.md").c_str(), 0600), 0);
  auto answer = search_vault(vault.path().string(), "key", true, false);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(json::parse(*answer).size(), 1u);
}

TEST(SearchVaultCommand, RootErrorsAndEmptyAnswers) {
  TempDir vault;
  vault.write("a.md", "text\n");
  Commands cmd;
  EXPECT_EQ(cmd.search((vault.path() / "missing").string(), "x", true, false).error(), "invalid vault");
  EXPECT_EQ(*cmd.search((vault.path() / "a.md").string(), "text", true, false), json::array());
  EXPECT_EQ(*cmd.search(vault.path().string(), "absent", true, false), json::array());
  EXPECT_EQ(cmd.search((vault.path() / "missing").string(), "(", true, true).error(), "missing ): (?-i)(")
      << "the pattern is checked before the root";
  EXPECT_EQ(cmd.call("search_vault", {{"vaultRoot", vault.path().string()}, {"query", "x"}}).error(),
            "invalid args `fuzzy` for command `search_vault`: missing required key fuzzy");
}

}  // namespace
}  // namespace velmar::search
