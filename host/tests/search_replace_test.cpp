/*
 * Checks search-and-replace first in memory, then on disk. The template cases compile a query,
 * expand a replacement against each match and compare the resulting text. The vault cases fill a
 * temporary folder, run the replacement over it and check both the returned file count and the
 * bytes left in each file. The last case sends the same operation through the command router with
 * JSON arguments.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "app/catalogue.h"
#include "search/replace.h"
#include "test_support.h"

namespace velmar::search {
namespace {

using core::json;
using testing::read_text;
using testing::TempDir;

// Folds three outcomes into one string so that a table row can expect any of them: a compile error
// with its prefix, "no match" when nothing was replaced, or the new text. An empty result
// therefore means that a match was replaced by nothing, as with "$name" on "cost". Matching is
// case-sensitive throughout.
std::string replaced(std::string_view query, bool regex, std::string_view replacement, std::string_view text) {
  auto pattern = compile_pattern(query, true, regex);
  if (!pattern) return "error: " + pattern.error();
  ReplacementTemplate tmpl(replacement, *pattern->re);
  std::string out;
  if (!replace_all(*pattern, tmpl, text, out)) return "no match";
  return out;
}

// Two rows worth tracing: in "$$$0" the first two dollars give one literal dollar and "$0" gives
// the match, hence "$cost". With "a*" on "baab", the empty match before the first b, the run "aa"
// and the empty match at the end each become "-"; no empty match counts directly after "aa", so
// the result is "-b-b-".
TEST(ReplaceTemplate, ExpandsGroupsNamesAndDollars) {
  struct Case {
    const char* query;
    bool regex;
    const char* replacement;
    const char* text;
    const char* expected;
  } cases[] = {
      {"cost", false, "$5", "a cost, two cost", "a , two "},  // no group 5: empty
      {"cost", false, "$$5", "cost", "$5"},
      {"cost", false, "[$0]", "cost", "[cost]"},
      {"cost", false, "${0}s", "cost", "costs"},
      {"cost", false, "$name", "cost", ""},
      {"cost", false, "US$", "cost", "US$"},          // no name after the dollar: literal
      {"cost", false, "$ 5", "cost", "$ 5"},
      {"cost", false, "${1", "cost", "${1"},           // unclosed brace: literal
      {"cost", false, "$$$0", "cost", "$cost"},
      {"(\\w+)-(\\w+)", true, "${2}-${1}", "ab-cd", "cd-ab"},
      {"(\\w+)-(\\w+)", true, "$2$1", "ab-cd", "cdab"},
      {"(\\w+)-(\\w+)", true, "$1a", "ab-cd", ""},     // the name is "1a", not group 1
      {"(\\w+)-(\\w+)", true, "${1}a", "ab-cd", "aba"},
      {"(?P<first>\\w+)-(?P<x_2>\\w+)", true, "$x_2 ${first} $1", "ab-cd", "cd ab ab"},
      {"(a)|(b)", true, "<$1$2>", "ab", "<a><b>"},    // a group that took no part gives nothing
      {"春", false, "秋", "春天春", "秋天秋"},
      {"a\\nb", true, "-", "xa\nby", "x-y"},           // whole-file: matches across lines
      {"^x$", true, "y", "x\nx", "no match"},          // ^ and $ only at the ends of the file
      {"x$", true, "y", "x\r\nx", "x\r\ny"},
      {"a*", true, "-", "baab", "-b-b-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replaced(c.query, c.regex, c.replacement, c.text), c.expected)
        << c.query << " -> " << c.replacement << " in " << c.text;
  }
}

// Gives each test its own temporary folder and defaults to a literal, case-sensitive query.
struct Vault {
  TempDir dir;
  std::expected<std::uint32_t, std::string> replace(std::string query, std::string replacement, bool regex = false,
                                                    bool case_sensitive = true) {
    return replace_in_vault(dir.path().string(), query, replacement, case_sensitive, regex);
  }
};

TEST(ReplaceInVault, RewritesOnlySearchableMarkdownFilesWithMatches) {
  Vault v;
  v.dir.write("a.md", "cost\r\nno\r\nCOST\r\n");
  v.dir.write("deep/b.md", "cost");
  v.dir.write("same.md", "price");
  v.dir.write("none.md", "nothing");
  v.dir.write("up.MD", "cost");
  v.dir.write(".history/h.md", "cost");
  // The explicit length keeps the NUL; built from the bare literal, the string would end before
  // it.
  v.dir.write("bin.md", std::string("cost\0", 5));
  // A lone E9 byte is a lead without its continuation bytes, so this file is not UTF-8 and is left
  // alone.
  v.dir.write("latin1.md", "cost \xE9");
  auto r = v.replace("cost", "price", false, false);
  ASSERT_TRUE(r.has_value()) << r.error();
  // Files are counted, not matches: a.md has two matches but adds one, beside deep/b.md and
  // bin.md.
  EXPECT_EQ(*r, 3u);
  EXPECT_EQ(read_text(v.dir / "a.md"), "price\r\nno\r\nprice\r\n") << "line endings outside matches stay";
  EXPECT_EQ(read_text(v.dir / "deep/b.md"), "price");
  EXPECT_EQ(read_text(v.dir / "bin.md"), std::string("price\0", 6)) << "a NUL byte is text";
  for (auto [file, content] : std::initializer_list<std::pair<const char*, std::string>>{
           {"up.MD", "cost"}, {".history/h.md", "cost"}, {"latin1.md", "cost \xE9"}}) {
    EXPECT_EQ(read_text(v.dir / file), content) << file;
  }
  // The three files just rewritten plus same.md, which held "price" from the start.
  EXPECT_EQ(*v.replace("price", "price"), 4u) << "unchanged text is still written and counted";
}

// Files are rewritten side by side: every one exactly once, each with its own text.
TEST(ReplaceInVault, ManyFilesEachRewrittenOnceWithItsOwnText) {
  Vault v;
  constexpr int kFiles = 300;
  // The number in each text ties it to its file name, so text written to the wrong file would show
  // up below.
  for (int i = 0; i < kFiles; ++i) v.dir.write("f" + std::to_string(i % 7) + "/" + std::to_string(i) + ".md", "cost " + std::to_string(i));
  v.dir.write("plain.md", "nothing");
  auto r = v.replace("cost", "price");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, static_cast<std::uint32_t>(kFiles));
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(read_text(v.dir / ("f" + std::to_string(i % 7) + "/" + std::to_string(i) + ".md")), "price " + std::to_string(i));
  }
}

// Links are followed for reading, but a file reached through one is rewritten only when it lies
// inside the vault.
TEST(ReplaceInVault, NeverRewritesAFileOutsideTheVaultThroughALink) {
  TempDir outside;
  outside.write("secret.md", "cost");
  outside.write("shared/c.md", "cost");
  Vault v;
  v.dir.write("notes/a.md", "cost");
  std::filesystem::create_symlink(outside.path() / "secret.md", v.dir.path() / "link.md");
  std::filesystem::create_directory_symlink(outside.path() / "shared", v.dir.path() / "shared");
  // Unlike the two links above, this one stays inside, giving notes/a.md a second path.
  std::filesystem::create_directory_symlink(v.dir.path() / "notes", v.dir.path() / "alias");
  auto r = v.replace("cost", "price");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(read_text(outside.path() / "secret.md"), "cost");
  EXPECT_EQ(read_text(outside.path() / "shared/c.md"), "cost");
  EXPECT_EQ(read_text(v.dir / "notes/a.md"), "price") << "a link inside the vault still leads to its file";
  // Only a lower bound, because the file can be reached by two paths.
  EXPECT_GE(*r, 1u);
}

TEST(ReplaceInVault, BadInputChangesNothing) {
  Vault v;
  v.dir.write("a.md", "x(y");
  EXPECT_EQ(v.replace("(", "z", true).error(), "missing ): (?-i)(");
  EXPECT_EQ(read_text(v.dir / "a.md"), "x(y");
  EXPECT_EQ(replace_in_vault((v.dir / "nope").string(), "x", "y", true, false).error(), "invalid vault");
  // A root that is a regular file gives zero rather than an error, even though its text contains
  // the query.
  EXPECT_EQ(*replace_in_vault((v.dir / "a.md").string(), "x", "y", true, false), 0u);
  EXPECT_EQ(read_text(v.dir / "a.md"), "x(y");
}

// A file size limit makes the first growing write fail; the original text must survive it and
// later files must stay untouched.
TEST(ReplaceInVault, StopsAtTheFirstFailedWriteAndKeepsTheOriginal) {
  Vault v;
  v.dir.write("a.md", "x");
  v.dir.write("b.md", "x");
  // The default action of this signal ends the process; ignored, the oversized write returns an
  // error instead.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit drops, so it can be raised again without privileges. The 500-byte
  // replacement exceeds it.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  auto r = v.replace("x", std::string(500, 'y'));
  // Restored before the assertions, since a failing ASSERT leaves the function and would keep the
  // limit for later tests.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "write failed");
  EXPECT_EQ(read_text(v.dir / "a.md") + read_text(v.dir / "b.md"), "xx");
}

TEST(ReplaceInVault, ThroughTheRouter) {
  TempDir vault;
  vault.write("a.md", "ab-cd\n");
  // The command needs a sink to build its context, but this test looks at no events.
  struct : app::EventSink {
    void emit(std::string_view, const json&) override {}
  } events;
  app::PendingOpenSlot pending;
  app::HostContext context{events, pending};
  app::Router router;
  app::register_all_commands(router, context);
  auto r = router.call("replace_in_vault", {{"vaultRoot", vault.path().string()}, {"query", "(\\w+)-(\\w+)"},
                                            {"replacement", "${2}-${1}"}, {"fuzzy", false}, {"caseSensitive", true},
                                            {"regex", true}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, 1);
  EXPECT_EQ(read_text(vault / "a.md"), "cd-ab\n");
}

}  // namespace
}  // namespace velmar::search
