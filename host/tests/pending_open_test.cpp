/*
 * Checks how a Markdown file named on the command line becomes a record that can be taken once.
 * pending_file_from_arg resolves one argument against a working directory and the known vaults,
 * and a PendingOpenSlot holds the newest record until it is taken. The last test follows the same
 * path through two harnesses that share one isolated home: the first stores a vault, the second
 * starts with file arguments and finds that vault again. Their order matters, since the second
 * relies on what the first left on disk.
 */
#include <gtest/gtest.h>

#include "app/pending_open.h"
#include "test_support.h"

namespace velmar::app {
namespace {

using config::Vault;
using testing::TempDir;

TEST(PendingFileRule, PicksTheFirstMarkdownArgument) {
  TempDir t;
  auto first = t.write("one.md", "1");
  t.write("two.md", "2");
  auto upper = t.write("UPPER.MD", "x");
  t.write("long.markdown", "x");
  t.mkdir("folder.md");
  std::string cwd = t.path().string();
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> picked;
  };
  // The ending matches in either case, but `.markdown` does not count. An absolute path gives the
  // same result as the relative one.
  const Case cases[] = {
      {{"velmar", "one.md", "two.md"}, first.string()},
      {{"velmar", "folder.md", "two.md"}, (t / "two.md").string()},
      {{"velmar", "UPPER.MD"}, upper.string()},
      {{"velmar", "long.markdown"}, std::nullopt},
      {{"velmar", "missing.md"}, std::nullopt},
      {{"velmar", first.string()}, first.string()},
      {{"velmar", "./sub/../one.md"}, std::nullopt},  // sub does not exist, so the path cannot be resolved
      {{"one.md"}, std::nullopt},                      // the program itself is never a candidate
  };
  std::vector<Vault> none;
  for (const auto& c : cases) {
    std::optional<std::string> got;
    // Starts at 1 to skip the program name and stops at the first hit. With `folder.md two.md` the
    // folder yields nothing at i = 1, so i = 2 picks two.md.
    for (std::size_t i = 1; i < c.argv.size() && !got; ++i) {
      if (auto f = pending_file_from_arg(c.argv[i], cwd, none)) got = f->path;
    }
    EXPECT_EQ(got, c.picked) << c.argv.back();
  }
}

TEST(PendingFileRule, RecordFieldsAndDeepestVault) {
  TempDir t;
  auto file = t.write("Notes/Work/plan.md", "# plan");
  // The file lies in both Notes/Work and Notes. The deeper one must win although shallower ones
  // follow it in the list, and the vault whose folder does not exist must not disturb the search.
  std::vector<Vault> vaults = {
      {"missing", (t / "Gone").string(), 1, std::nullopt},
      {"work", (t / "Notes/Work").string(), 1, std::nullopt},
      {"notes", (t / "Notes").string(), 1, std::nullopt},
      {"notes again", (t / "Notes/").string(), 1, std::nullopt},
  };
  auto f = pending_file_from_arg("Work/plan.md", (t / "Notes").string(), vaults);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->path, file.string());
  EXPECT_EQ(f->root, (t / "Notes/Work").string());
  EXPECT_EQ(f->fileName, "plan.md");
  EXPECT_GT(f->modifiedAt, 0u);
  EXPECT_GE(f->createdAt, 1u);
  EXPECT_EQ(f->vaultPath, (t / "Notes/Work").string());

  // On equal depth the later vault wins, and its text is returned as stored.
  std::vector<Vault> tie = {{"a", (t / "Notes").string(), 1, std::nullopt},
                            {"b", (t / "Notes/").string(), 1, std::nullopt}};
  // The path is absolute, so an empty working directory will do. The trailing slash in the answer
  // shows that b was chosen.
  EXPECT_EQ(pending_file_from_arg(file.string(), "", tie)->vaultPath, (t / "Notes/").string());
  EXPECT_FALSE(pending_file_from_arg(file.string(), "", {})->vaultPath.has_value());

  auto json = to_json(*f);
  std::vector<std::string> keys;
  // The expected order is not alphabetical, so the JSON type has to keep keys as they were
  // inserted.
  for (auto& [k, v] : json.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "root", "fileName", "modifiedAt", "createdAt", "vaultPath"}));
}

TEST(PendingOpenSlot, NewerRecordReplacesAndTakeEmpties) {
  PendingOpenSlot slot;
  EXPECT_FALSE(slot.take().has_value());
  slot.put({.path = "/a.md"});
  slot.put({.path = "/b.md"});
  EXPECT_EQ(slot.take()->path, "/b.md");
  EXPECT_FALSE(slot.take().has_value());
}

class HarnessConfig : public testing::IsolatedHome {};

TEST_F(HarnessConfig, RoundTripsThroughJsonLinesAndTakesThePendingFile) {
  TempDir vault;
  auto doc = vault.write("doc.md", "hello");
  // Both harnesses get this environment, which keeps their files below the temporary home.
  std::map<std::string, std::string> env{{"HOME", home_->path().string()},
                                         {"XDG_DATA_HOME", (home_->path() / "data").string()}};
  {
    // The inner scope ends this harness before the next one starts, so the second can know the
    // vault only from disk.
    testing::Harness h(env);
    EXPECT_EQ(h.call("list_vaults")["ok"], core::json::array());
    auto added = h.call("add_vault", {{"name", "文库"}, {"path", vault.path().string()}});
    EXPECT_EQ(added["ok"]["path"], vault.path().string()) << added.dump();
    EXPECT_EQ(h.call("list_vaults")["ok"].size(), 1u);
    EXPECT_EQ(h.call("get_display_settings")["ok"], nullptr);
    auto saved = h.call("save_display_settings", {{"settings", {{"fontFamily", "serif"}}}});
    // `fontSize` is required, whereas `editorWidth` may be left out and reads back as 900 below.
    EXPECT_EQ(saved["err"], "invalid args `settings` for command `save_display_settings`: missing field `fontSize`");
    h.call("save_display_settings", {{"settings", {{"fontFamily", "serif"}, {"fontSize", 17}}}});
    EXPECT_EQ(h.call("get_display_settings")["ok"]["editorWidth"], 900);
    EXPECT_EQ(h.call("no_such")["err"], "Command no_such not found");
    h.send_raw("not json");
    EXPECT_TRUE(h.read_line()->contains("err"));
  }
  // other.txt is passed over as it is not Markdown, and doc.md resolves against the vault folder
  // given as working directory.
  testing::Harness h(env, {"other.txt", "doc.md"}, vault.path());
  auto taken = h.call("take_pending_open_file");
  EXPECT_EQ(taken["ok"]["path"], doc.string());
  EXPECT_EQ(taken["ok"]["vaultPath"], vault.path().string());
  EXPECT_EQ(h.call("take_pending_open_file")["ok"], nullptr);
}

}  // namespace
}  // namespace velmar::app
