/*
 * Checks the folder listing the page shows: which entries appear, in what order, with which
 * fields, and where the scan stops or refuses. Tests build a tree on disk, scan it, and compare
 * the answer after a round trip through JSON text. The fixture registers its vault first, since
 * scan_vault refuses folders that are not registered. One test calls list_tree directly in a child
 * process, and one sorts hand-made nodes without touching the disk.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "config/config_store.h"
#include "test_support.h"
#include "vault/scan.h"

namespace velmar::vault {
namespace {

using testing::TempDir;

using core::json;

// The answer as the page receives it.
Result<json> parsed(Result<json> answer) {
  // Errors pass through unchanged; only a successful answer is turned into text and parsed again.
  if (!answer) return answer;
  return json::parse(core::dump_compact(*answer));
}

std::vector<std::string> names(const json& nodes) {
  std::vector<std::string> out;
  for (const auto& n : nodes) out.push_back(n["name"]);
  return out;
}

// Returns a reference into `nodes`, so the caller must keep the listing in a variable while using
// it. A missing name throws, which fails the test with that name in the message.
const json& child(const json& nodes, std::string_view name) {
  for (const auto& n : nodes) {
    if (n["name"] == name) return n;
  }
  throw std::runtime_error("no node " + std::string(name));
}

class VaultScan : public testing::IsolatedHome {
 protected:
  void SetUp() override {
    // The base class has to set up the isolated home first, because add_vault stores the
    // registration. If the ASSERT below fails, GoogleTest does not run the test body.
    IsolatedHome::SetUp();
    ASSERT_TRUE(config::add_vault("v", vault.path().string()).has_value());
  }
  Result<json> scan() const { return parsed(scan_vault(vault.path().string())); }
  TempDir vault;
  TempDir outside;
};

TEST_F(VaultScan, ListsOnlyFoldersAndLowerCaseMdFilesInOrder) {
  // "Readme.MD" is left out because the extension must be lower-case .md, and anything starting
  // with a dot is left out whether file or folder.
  for (auto f : {"Banana.md", "ábc.md", "apple.md", "a.md", "notes.txt", "Readme.MD", ".hidden.md", ".git/x.md",
                 ".history/a.md/snap_1.md", "b/inner.md"}) {
    vault.write(f);
  }
  outside.write("secret.md");
  // The two links and the FIFO show that a fitting name is not enough: the entry itself must be a
  // real folder or a regular file.
  fs::create_directory_symlink(outside.path(), vault / "linked-folder");
  fs::create_symlink(outside / "secret.md", vault / "linked.md");
  ASSERT_EQ(mkfifo((vault / "pipe.md").c_str(), 0600), 0);

  auto nodes = scan().value();
  // Lower-cased UTF-8 byte order: "a.md" < "apple.md" < "banana.md" < "ábc.md".
  EXPECT_EQ(names(nodes), (std::vector<std::string>{"b", "a.md", "apple.md", "Banana.md", "ábc.md"}));
  const auto& b = child(nodes, "b");
  EXPECT_EQ(b["isDir"], true);
  EXPECT_EQ(b["path"], (vault / "b").string());
  EXPECT_EQ(names(b["children"]), std::vector<std::string>{"inner.md"});
  // A file has null for children, while a folder that could be read has an array, even when empty.
  EXPECT_EQ(b["children"][0]["children"], nullptr);
  EXPECT_EQ(child(nodes, "a.md")["isDir"], false);
  EXPECT_EQ(child(nodes, "a.md")["children"], nullptr);
  EXPECT_GT(child(nodes, "a.md")["modifiedAt"].get<std::uint64_t>(), 0u);
  // The expected order is not alphabetical, so this also fixes that the JSON type keeps keys in
  // the order they were added.
  std::vector<std::string> keys;
  for (auto& [k, _] : nodes[1].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "isDir", "children", "modifiedAt", "createdAt"}));
}

TEST_F(VaultScan, LinkLoopsAndLinksToTheRootAreNeverEntered) {
  // Each folder has two links to the next, so following them would double the routes at each step:
  // 2^39 ways from c0 to c39. A scan that entered links would not finish in any useful time.
  for (int i = 0; i < 40; ++i) {
    const std::string dir = "c" + std::to_string(i);
    vault.write(dir + "/f.md");
    for (const char* link : {"a", "b"}) fs::create_directory_symlink("../c" + std::to_string(i + 1), vault / dir / link);
  }
  fs::create_directory_symlink("/", vault / "root");
  fs::create_directory_symlink(".", vault / "self");
  auto nodes = scan().value();
  // Just the 40 real folders; "root", "self" and the links inside the folders do not appear.
  ASSERT_EQ(nodes.size(), 40u);
  for (const auto& n : nodes) EXPECT_EQ(names(n["children"]), std::vector<std::string>{"f.md"}) << n["name"];
}

TEST_F(VaultScan, RemovesTemporaryFilesThatAKilledSaveLeftBehind) {
  using namespace std::chrono;
  vault.write("notes/a.md", "a");
  // Writes a file and then sets its access and modification times relative to now. The times come
  // second because the write itself would reset them.
  auto plant = [&](const char* rel, seconds from_now) {
    vault.write(rel, "partial");
    auto t = system_clock::to_time_t(system_clock::now() + from_now);
    timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (vault / rel).c_str(), times, 0), 0);
  };
  // Only files that have a temporary name and are older than this process may go. The old
  // .draft.md has no such name and stays, though the listing hides it.
  plant("notes/.velmar-tmp-1-2-3", -hours(1));
  plant(".velmar-tmp-4-5-6", -hours(1));
  plant("notes/.velmar-tmp-7-8-9", hours(1));  // newer than this process: a save may be writing it
  plant("notes/.draft.md", -hours(1));
  // The scan itself does the removal, so it must run before the folders are inspected.
  EXPECT_EQ(names(scan().value()), std::vector<std::string>{"notes"});
  EXPECT_EQ(testing::entries_of(vault / "notes"), (std::vector<std::string>{".draft.md", ".velmar-tmp-7-8-9", "a.md"}));
  EXPECT_FALSE(fs::exists(vault / ".velmar-tmp-4-5-6"));
}

// Folders come first, and the three spellings share one lower-cased key, so they must keep the
// order they were given in. The path "first" confirms which node came out ahead.
TEST_F(VaultScan, SortIsStableForEqualKeys) {
  auto node = [](const char* name, bool is_dir, const char* path = "") { return ScanNode{name, path, is_dir, std::nullopt, 0, 0}; };
  std::vector<ScanNode> nodes{node("Note.md", false, "first"), node("x", true), node("note.md", false, "second"),
                              node("NOTE.md", false)};
  sort_nodes(nodes);
  std::vector<std::string> order;
  for (const auto& n : nodes) order.push_back(n.name);
  EXPECT_EQ(order, (std::vector<std::string>{"x", "Note.md", "note.md", "NOTE.md"}));
  EXPECT_EQ(nodes[1].path, "first");
}

// Names are written as JSON strings: quotes, backslashes and control characters escaped, bytes
// that are not UTF-8 replaced.
TEST_F(VaultScan, OddNamesReachThePageIntact) {
  // Needs a file system that accepts any byte except slash and NUL in names, as Linux ones
  // commonly do.
  for (auto f : {"say \"hi\".md", "back\\slash.md", "tab\there.md", "line\nbreak.md", "bad\xff.md", "目录/文.md"}) {
    vault.write(f);
  }
  auto nodes = scan().value();
  // The lone 0xFF byte arrives as EF BF BD, the UTF-8 form of U+FFFD. The folder comes first, then
  // the files in byte order.
  EXPECT_EQ(names(nodes), (std::vector<std::string>{"目录", "back\\slash.md", "bad\xEF\xBF\xBD.md", "line\nbreak.md",
                                                    "say \"hi\".md", "tab\there.md"}));
  EXPECT_EQ(child(nodes, "目录")["children"][0]["path"], (vault / "目录/文.md").string());
}

TEST_F(VaultScan, EmptyFolderHasEmptyChildrenUnreadableFolderNull) {
  vault.mkdir("empty");
  vault.write("locked/x.md");
  vault.write("open/y.md");
  // The child process gives up root if it has it, group first, since after setuid it could no
  // longer change the group. The vault and `open` are therefore opened to all users. Its exit code
  // tells what went wrong: 3 for failing to switch user, 2 for a failed listing, 1 for wrong
  // children.
  fs::permissions(vault / "locked", fs::perms::none);
  fs::permissions(vault.path(), fs::perms::all);
  fs::permissions(vault / "open", fs::perms::all);
  // Root reads every folder, so the listing runs as an ordinary user in a child process.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        auto nodes = parsed(list_tree(vault.path()));
        if (!nodes) _exit(2);
        bool ok = child(*nodes, "empty")["children"] == json::array() && child(*nodes, "locked")["children"].is_null() &&
                  child(*nodes, "open")["children"].size() == 1;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(VaultScan, FoldersFiftyLevelsDeepAreListedEmpty) {
  fs::path rel;
  // Builds 51 nested folders with a document in the innermost one, so level 50 really has
  // something in it that the listing leaves out.
  for (int level = 1; level <= 51; ++level) rel /= "d";
  vault.write(rel / "deep.md");
  auto nodes = scan().value();
  const json* node = &nodes.at(0);
  // Starts at level 1 and takes 49 steps, which ends on level 50.
  for (int level = 1; level < 50; ++level) {
    ASSERT_EQ((*node)["children"].size(), 1u) << "level " << level;
    node = &(*node)["children"][0];
  }
  // `node` is the folder on level 50: listed, but not opened.
  EXPECT_EQ((*node)["name"], "d");
  EXPECT_EQ((*node)["children"], json::array());
}

TEST_F(VaultScan, FileOlderThan1970IsNotListed) {
  vault.write("old.md");
  vault.write("new.md");
  // 100 seconds before the epoch. The listing gives times as unsigned numbers, which cannot
  // express this, so the file is dropped and the scan still succeeds.
  timespec times[2] = {{-100, 0}, {-100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (vault / "old.md").c_str(), times, 0), 0);
  EXPECT_EQ(names(scan().value()), std::vector<std::string>{"new.md"});
}

TEST_F(VaultScan, NodeLimitCountsFoldersAndFilesAtAllLevels) {
  vault.mkdir("sub");
  for (int i = 0; i < 2000; ++i) vault.write("f" + std::to_string(i) + ".md");
  for (int i = 0; i < 2999; ++i) vault.write("sub/g" + std::to_string(i) + ".md");
  // Skipped entries do not count.
  for (int i = 0; i < 50; ++i) vault.write("n" + std::to_string(i) + ".txt");
  // Exactly at the limit and still accepted: 1 folder, 2,000 files beside it and 2,999 inside. The
  // top level shows 2,001 of them.
  ASSERT_EQ(scan().value().size(), 2001u);  // 5000 nodes in all
  // Node 5,001. The whole scan fails, and no shortened list is returned.
  vault.write("sub/one-more.md");
  auto failed = scan();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "too many files");
}

// The node that goes over the limit may be the last one of the walk, deep inside a folder.
TEST_F(VaultScan, NodeLimitReachedInTheLastFolderFails) {
  // The folder counts too: 1 + 5,000 goes one over the limit.
  for (int i = 0; i < 5000; ++i) vault.write("only/f" + std::to_string(i) + ".md");
  auto failed = scan();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "too many files");
}

TEST_F(VaultScan, OnlyRegisteredVaultsCanBeScanned) {
  TempDir other;
  struct Case {
    std::string path;
    std::string error;
  };
  // An existing folder that is not registered is denied, while one that is missing is not found.
  // The third path would name the registered vault if it were cut at its NUL, so it must be
  // rejected whole.
  const Case cases[] = {
      {other.path().string(), "access denied"},
      {(vault / "missing").string(), "vault not found"},
      {vault.path().string() + std::string("\0x", 2), "vault not found"},
  };
  for (const auto& c : cases) {
    auto r = scan_vault(c.path);
    ASSERT_FALSE(r.has_value()) << c.path;
    EXPECT_EQ(r.error(), c.error) << c.path;
  }
  // Another spelling of a registered vault is the same vault.
  fs::create_directory_symlink(vault.path(), other / "alias");
  // Goes through a link and ends in a slash, so the match has to be made on the resolved path.
  EXPECT_TRUE(scan_vault((other / "alias").string() + "/").has_value());
}

}  // namespace
}  // namespace velmar::vault
