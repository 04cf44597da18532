/*
 * Tests how snapshots of a document are kept inside a vault, from plain functions up to the
 * command router. The first two tests check the key that names a document's folder and the text
 * form of its index, without touching the disk. The fixture tests then follow entries between the
 * live list, the trash and removal, comparing what the calls return with the index and files on
 * disk. Steps within a test build on the state left by earlier ones, so their order matters. The
 * last test drives the same operations as JSON commands.
 */
#include <gtest/gtest.h>

#include "app/catalogue.h"
#include "history/snapshot_store.h"
#include "test_support.h"
#include "vault/file_ops.h"

namespace velmar::history {
namespace {

using core::json;
using testing::read_text;
using testing::TempDir;

// Keeps the list order, so comparing the result with a vector checks the position of entries as
// well as their presence.
std::vector<std::string> ids(const std::vector<HistoryEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.id);
  return out;
}

// Each test gets its own fixture object and so its own vault. The helpers all work on one
// document, notes/plan.md, whose file most tests never create: a snapshot takes its content from
// the argument, not from the disk.
class History : public ::testing::Test {
 protected:
  std::string root() const { return vault.path().string(); }
  std::string doc() const { return (vault / "notes/plan.md").string(); }
  // Written out by hand rather than through document_key, so a change to the key rules shows up as
  // a failing test instead of moving the expectation along with it.
  fs::path folder() const { return vault / ".history/notes__plan.md"; }
  // Calling value() makes a refused snapshot throw and fail the test at once. Tests that expect a
  // refusal call take_snapshot directly.
  HistoryEntry snap(std::string_view content = "text", std::optional<std::string> label = std::nullopt) const {
    return take_snapshot(root(), doc(), content, std::move(label), 7, SnapshotKind::Manual).value();
  }
  HistoryEntry autosnap() const { return take_snapshot(root(), doc(), "auto", std::nullopt, 1, SnapshotKind::Auto).value(); }
  HistoryMeta meta() const { return list_history(root(), doc()); }
  // A crafted index, for states that would otherwise take many seconds of real snapshots.
  void write_meta(const HistoryMeta& m) const {
    // The folder must exist before the index and snapshot files go in. Paths are then made
    // relative to the vault, as in the other calls to vault.write.
    fs::create_directories(folder());
    vault.write(folder().lexically_relative(vault.path()) / "meta.json", serialize_meta(m));
    for (const auto& list : {m.entries, m.trash}) {
      // Each snapshot file holds its own id as text, for live and trashed entries alike. Later
      // checks rely on this to tell whether a file was left untouched.
      for (const auto& e : list) vault.write(folder().lexically_relative(vault.path()) / (e.id + ".md"), e.id);
    }
  }
  TempDir vault;
};

TEST(HistoryKey, DocumentKeyRules) {
  struct Case {
    const char* root;
    const char* file;
    const char* key;
  };
  const Case cases[] = {
      {"/v", "/v/notes/2024/plan.md", "notes__2024__plan.md"},
      {"/v/", "/v/a.md", "a.md"},
      {"/v//", "//v/a.md", "a.md"},
      {"/v", "\\v\\sub\\a.md", "sub__a.md"},
      {"C:\\Notes", "C:\\Notes\\2024\\plan.md", "2024__plan.md"},
      {"C:\\Notes\\", "C:/Notes/a.md", "a.md"},
      {"C:/Notes", "C:\\Notes\\a.md", "a.md"},
      {"C:\\Notes", "D:\\x\\a.md", "D____x__a.md"},
      {"/v", "/elsewhere/a.md", "__elsewhere__a.md"},
      // A sibling whose name merely starts with the vault's name is not inside it.
      {"/v/notes", "/v/notes2/a.md", "__v__notes2__a.md"},
      {"/", "/a/b.md", "a__b.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(document_key(c.root, c.file), c.key) << c.root << " " << c.file;
}

TEST(HistoryIndex, ReadsLenientlyAtTheTopAndStrictlyInsideEntries) {
  struct Case {
    const char* text;
    std::optional<std::size_t> entries;  // nullopt: does not parse
  };
  // A missing or null list counts as empty, and unknown keys are ignored at both levels. Within an
  // entry the label may be absent, but wordCount may not, and it has to fit 32 unsigned bits:
  // 4294967296 is one too many. A repeated entries key or a top level that is not an object fails
  // the whole parse.
  const Case cases[] = {
      {R"({"entries":[{"id":"snap_1","wordCount":1,"createdAt":1,"isAuto":false}]})", 1},
      {R"({"trash":[],"other":5})", 0},
      {R"({"entries":[{"id":"a","label":"l","wordCount":1,"createdAt":1,"isAuto":true,"x":0}],"trash":null})", 1},
      {R"({"entries":[{"id":"a","createdAt":1,"isAuto":false}]})", std::nullopt},
      {R"({"entries":[{"id":"a","wordCount":4294967296,"createdAt":1,"isAuto":false}]})", std::nullopt},
      {R"({"entries":[{"id":"a","wordCount":1,"createdAt":1,"isAuto":"no"}]})", std::nullopt},
      {R"({"entries":{}})", std::nullopt},
      {R"({"entries":[],"entries":[]})", std::nullopt},
      {R"([])", std::nullopt},
      {"{", std::nullopt},
  };
  for (const auto& c : cases) {
    auto m = parse_meta(c.text);
    // This stops the test on a mismatch, because the size check below reads the expected count,
    // which is empty for text that should not parse.
    ASSERT_EQ(m.has_value(), c.entries.has_value()) << c.text;
    if (m) {
      EXPECT_EQ(m->entries.size(), *c.entries) << c.text;
    }
  }
  HistoryMeta m{{{"snap_5", std::nullopt, 3, 5, false}}, {{"auto_4", "名", 2, 4, true}}};
  // The comparison is exact: keys in a fixed order, two spaces of indent, an absent label written
  // as null, and non-ASCII text left unescaped.
  EXPECT_EQ(serialize_meta(m), R"({
  "entries": [
    {
      "id": "snap_5",
      "label": null,
      "wordCount": 3,
      "createdAt": 5,
      "isAuto": false
    }
  ],
  "trash": [
    {
      "id": "auto_4",
      "label": "名",
      "wordCount": 2,
      "createdAt": 4,
      "isAuto": true
    }
  ]
})");
}

TEST_F(History, FirstSnapshotCreatesTheLayout) {
  // A document without any history lists as empty rather than as an error.
  EXPECT_TRUE(meta().entries.empty());
  auto e = snap("# 正文\r\n", "初稿");
  // The id is the kind's prefix followed by the creation time. The plain form is certain here
  // because this is the first snapshot in the folder; a second one in the same second would get a
  // suffix.
  EXPECT_EQ(e.id, "snap_" + std::to_string(e.createdAt));
  EXPECT_EQ(e.label, "初稿");
  EXPECT_FALSE(e.isAuto);
  // The CRLF has to survive, so content is stored byte for byte with no line-ending conversion.
  EXPECT_EQ(read_text(folder() / (e.id + ".md")), "# 正文\r\n");
  EXPECT_EQ(read_text(folder() / ".gitignore"), "*\n");
  EXPECT_EQ(read_text(folder() / "meta.json"), serialize_meta({{e}, {}}));
  EXPECT_EQ(ids(meta().entries), std::vector<std::string>{e.id});

  // An automatic snapshot drops the label it is given, which is why the label passed here must not
  // come back.
  auto a = take_snapshot(root(), doc(), "x", "ignored", 2, SnapshotKind::Auto).value();
  EXPECT_TRUE(a.id.starts_with("auto_"));
  EXPECT_FALSE(a.label.has_value());
  // An existing .gitignore is left as it is.
  vault.write(folder().lexically_relative(vault.path()) / ".gitignore", "mine");
  snap();
  EXPECT_EQ(read_text(folder() / ".gitignore"), "mine");
}

TEST_F(History, SnapshotsInOneSecondNeverShareAFile) {
  std::vector<HistoryEntry> taken;
  // Taken back to back, these will usually share a second, which is when ids built from the time
  // alone would collide and overwrite one another's files.
  for (int i = 0; i < 4; ++i) taken.push_back(snap("v" + std::to_string(i)));
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    distinct.insert(taken[i].id);
    EXPECT_EQ(read_text(folder() / (taken[i].id + ".md")), "v" + std::to_string(i)) << taken[i].id;
  }
  EXPECT_EQ(distinct.size(), taken.size());
  // Within one second: the plain id first, then numbered ones.
  if (taken[0].createdAt == taken[1].createdAt) {
    EXPECT_EQ(taken[1].id, taken[0].id + "_2");
  }
  // A trashed snapshot's id is not reused either.
  auto first = autosnap();
  // Deleting only moves the entry to the trash and its file stays on disk, so reusing the id would
  // overwrite a snapshot that can still be restored.
  ASSERT_TRUE(delete_snapshot(root(), doc(), first.id).has_value());
  auto second = autosnap();
  EXPECT_NE(second.id, first.id);
  EXPECT_EQ(read_text(folder() / (first.id + ".md")), "auto");
}

TEST_F(History, RetentionKeepsEachKindToItsLimitIndependently) {
  HistoryMeta crafted;
  // Lists run from newest to oldest: snap_99 down to snap_50, then auto_99 down to auto_80. All
  // have createdAt 0, so their times cannot tell them apart and their place in the list decides
  // which one goes.
  for (int i = 1; i <= 50; ++i) crafted.entries.push_back({"snap_" + std::to_string(100 - i), std::nullopt, 0, 0, false});
  for (int i = 1; i <= 20; ++i) crafted.entries.push_back({"auto_" + std::to_string(100 - i), std::nullopt, 0, 0, true});
  crafted.trash.push_back({"snap_1", std::nullopt, 0, 0, false});
  write_meta(crafted);

  auto s = snap();
  auto m = meta();
  // Both kinds started full, at 50 manual and 20 automatic. The new manual snapshot makes 51, one
  // manual entry is dropped, and the total returns to 70. The trashed entry does not count towards
  // the limit.
  EXPECT_EQ(m.entries.size(), 70u);
  EXPECT_EQ(m.entries.front().id, s.id);
  EXPECT_FALSE(std::ranges::count(ids(m.entries), "snap_50")) << "the manual entry placed last goes";
  EXPECT_FALSE(fs::exists(folder() / "snap_50.md"));
  EXPECT_TRUE(fs::exists(folder() / "auto_80.md")) << "manual snapshots never prune automatic ones";
  EXPECT_EQ(ids(m.trash), std::vector<std::string>{"snap_1"});
  EXPECT_TRUE(fs::exists(folder() / "snap_1.md"));

  autosnap();
  m = meta();
  EXPECT_EQ(m.entries.size(), 70u);
  EXPECT_FALSE(std::ranges::count(ids(m.entries), "auto_80"));
  EXPECT_FALSE(fs::exists(folder() / "auto_80.md"));
  // After the first prune snap_51 is the last manual entry, so it would be the one lost if an
  // automatic snapshot pruned manual ones.
  EXPECT_TRUE(std::ranges::count(ids(m.entries), "snap_51"));
}

TEST_F(History, RestoredSnapshotCountsAsNewestForRetention) {
  HistoryMeta crafted;
  // Fills the manual limit with snap_199 down to snap_150, so the restored entry will be one too
  // many.
  for (int i = 1; i <= 50; ++i) crafted.entries.push_back({"snap_" + std::to_string(200 - i), std::nullopt, 0, 0, false});
  crafted.trash.push_back({"snap_10", "old", 3, 10, false});
  write_meta(crafted);
  ASSERT_TRUE(restore_from_trash(root(), doc(), "snap_10").has_value());
  auto m = meta();
  // Restoring does not prune, so the list may stand above the limit until the next snapshot. The
  // entry goes to the front but keeps its old label and createdAt.
  EXPECT_EQ(m.entries.size(), 51u);
  EXPECT_EQ(m.entries.front().id, "snap_10");
  EXPECT_EQ(m.entries.front().label, "old");
  EXPECT_EQ(m.entries.front().createdAt, 10u);
  snap();
  m = meta();
  // The new snapshot makes 52 manual entries, so two are dropped from the end, snap_150 and
  // snap_151. Placed by its createdAt of 10 instead of at the front, snap_10 could have been among
  // the oldest.
  EXPECT_EQ(m.entries.size(), 50u);
  EXPECT_TRUE(std::ranges::count(ids(m.entries), "snap_10"));
  EXPECT_FALSE(std::ranges::count(ids(m.entries), "snap_150"));
  EXPECT_FALSE(std::ranges::count(ids(m.entries), "snap_151"));
}

TEST_F(History, TrashMoves) {
  write_meta({{{"snap_3", std::nullopt, 0, 3, false}, {"auto_2", std::nullopt, 0, 2, true}},
              {{"snap_1", std::nullopt, 0, 1, false}}});
  struct Case {
    const char* what;
    Result<void> got;
    std::string error;
  };
  // The calls run while this array is being filled, so both act on the starting state, before the
  // delete and purge further down.
  const Case refused[] = {
      {"delete an id only in trash", delete_snapshot(root(), doc(), "snap_1"), "snapshot not found"},
      {"restore an id only in entries", restore_from_trash(root(), doc(), "snap_3"), "snapshot not found in trash"},
  };
  for (const auto& c : refused) EXPECT_EQ(c.got.error(), c.error) << c.what;

  ASSERT_TRUE(delete_snapshot(root(), doc(), "snap_3").has_value());
  auto m = meta();
  EXPECT_EQ(ids(m.entries), std::vector<std::string>{"auto_2"});
  // A deleted entry goes to the front of the trash, ahead of those already there.
  EXPECT_EQ(ids(m.trash), (std::vector<std::string>{"snap_3", "snap_1"}));
  EXPECT_TRUE(fs::exists(folder() / "snap_3.md"));
  // A trashed snapshot's file is still found.
  EXPECT_EQ(get_snapshot_path(root(), doc(), "snap_3").value(), (folder() / "snap_3.md").string());

  ASSERT_TRUE(purge_from_trash(root(), doc(), "snap_3").has_value());
  EXPECT_EQ(ids(meta().trash), std::vector<std::string>{"snap_1"});
  EXPECT_FALSE(fs::exists(folder() / "snap_3.md"));
  EXPECT_EQ(get_snapshot_path(root(), doc(), "snap_3").error(), "snapshot not found");

  // Only a trashed snapshot is purged: a live one, or a file no list names, is left as it is.
  vault.write(folder().lexically_relative(vault.path()) / "snap_9.md", "stray");
  // Kept to show that the refused purges below leave the index exactly as it was.
  std::string before = read_text(folder() / "meta.json");
  for (const char* id : {"auto_2", "snap_9"}) {
    EXPECT_EQ(purge_from_trash(root(), doc(), id).error(), "snapshot not found") << id;
    EXPECT_EQ(read_text(folder() / (std::string(id) + ".md")), id == std::string("auto_2") ? "auto_2" : "stray") << id;
  }
  EXPECT_EQ(read_text(folder() / "meta.json"), before);
  EXPECT_EQ(ids(meta().entries), std::vector<std::string>{"auto_2"});
}

TEST_F(History, IdsNeverNameFilesOutsideTheDocumentFolder) {
  // The one valid trash entry gives the document a folder and a readable index, so the lookups
  // below fail on the id and not for want of a history.
  write_meta({{}, {{"snap_1", std::nullopt, 0, 1, false}}});
  // These are the files the ids would reach if joined to the folder path: "../victim" leads to
  // .history/victim.md and "../../victim" to victim.md in the vault root.
  vault.write(".history/victim.md", "keep");
  vault.write("victim.md", "keep");
  for (const char* id : {"../victim", "..\\victim", "../../victim", "..", ".", "c:victim", ""}) {
    EXPECT_EQ(get_snapshot_path(root(), doc(), id).error(), "snapshot not found") << id;
    EXPECT_EQ(purge_from_trash(root(), doc(), id).error(), "snapshot not found") << id;
  }
  EXPECT_EQ(read_text(vault / ".history/victim.md"), "keep");
  EXPECT_EQ(read_text(vault / "victim.md"), "keep");
}

TEST_F(History, MalformedIndexIsKeptAsideBeforeReplacement) {
  fs::create_directories(folder());
  // The entry lacks wordCount, which makes the whole index unreadable although the text is valid
  // JSON.
  const std::string broken = R"({"entries":[{"id":"snap_1","createdAt":1,"isAuto":false}]})";
  vault.write(folder().lexically_relative(vault.path()) / "meta.json", broken);
  EXPECT_TRUE(meta().entries.empty());
  EXPECT_EQ(delete_snapshot(root(), doc(), "snap_1").error(), "snapshot not found");
  auto e = snap();
  EXPECT_EQ(ids(meta().entries), std::vector<std::string>{e.id});
  std::vector<fs::path> kept;
  for (const auto& f : fs::directory_iterator(folder())) {
    // Only the prefix is matched, since the rest of the name is not fixed by this test.
    if (f.path().filename().string().starts_with("meta.json.broken-")) kept.push_back(f.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_text(kept[0]), broken);
  // A well-formed index is simply replaced.
  snap();
  // The five are .gitignore, meta.json, the index kept aside and two snapshots. A sixth would mean
  // the good index had been set aside too.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 5);
}

TEST_F(History, WritesStayInsideTheVault) {
  TempDir elsewhere;
  // The whole history folder now leads out of the vault, so any write that followed the link would
  // land in the other folder, which has to stay empty.
  fs::create_directory_symlink(elsewhere.path(), vault / ".history");
  EXPECT_EQ(take_snapshot(root(), doc(), "x", std::nullopt, 0, SnapshotKind::Manual).error(), "history dir create failed");
  EXPECT_EQ(purge_from_trash(root(), doc(), "snap_1").error(), "snapshot not found");
  EXPECT_EQ(open_history_dir(root()).error(), "create failed");
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  // A file path equal to the vault root has no document folder of its own.
  fs::remove(vault / ".history");
  EXPECT_EQ(take_snapshot(root(), root(), "x", std::nullopt, 0, SnapshotKind::Manual).error(), "history dir create failed");
  EXPECT_EQ(open_snapshot_dir(root(), doc()).error(), "snapshot directory not found");
  EXPECT_FALSE(fs::exists(vault / ".history"));
}

TEST_F(History, LinksPlantedInTheHistoryNeverLeadOutOfTheVault) {
  TempDir elsewhere;
  // The outside index is well formed and lists both ids used below. If the link were followed, the
  // lists would not be empty and the delete and purge would find their entries.
  const std::string their_text = serialize_meta({{{"snap_1", "外", 1, 1, false}}, {{"snap_2", std::nullopt, 0, 2, false}}});
  fs::path victim = elsewhere.write("victim.json", their_text);
  fs::create_directories(folder());
  fs::create_symlink(victim, folder() / "meta.json");
  EXPECT_TRUE(meta().entries.empty()) << "an index outside the vault is never read";
  EXPECT_TRUE(meta().trash.empty());
  EXPECT_EQ(take_snapshot(root(), doc(), "x", std::nullopt, 0, SnapshotKind::Manual).error(), "meta write failed");
  EXPECT_EQ(delete_snapshot(root(), doc(), "snap_1").error(), "snapshot not found");
  EXPECT_EQ(purge_from_trash(root(), doc(), "snap_2").error(), "snapshot not found");
  EXPECT_EQ(read_text(victim), their_text);
  EXPECT_EQ(testing::entries_of(elsewhere.path()), std::vector<std::string>{"victim.json"});
  EXPECT_TRUE(fs::is_symlink(folder() / "meta.json"));
  // A link leading outside is not treated as a malformed index: it stays in place and no copy is
  // kept aside.
  for (const auto& name : testing::entries_of(folder())) EXPECT_FALSE(name.starts_with("meta.json.broken")) << name;

  // A snapshot file that is a link: purging removes the link, never what it points to.
  fs::remove(folder() / "meta.json");
  write_meta({{}, {{"snap_3", std::nullopt, 0, 3, false}}});
  fs::path kept = elsewhere.write("kept.md", "theirs");
  fs::remove(folder() / "snap_3.md");
  fs::create_symlink(kept, folder() / "snap_3.md");
  ASSERT_TRUE(purge_from_trash(root(), doc(), "snap_3").has_value());
  // fs::exists on the path alone would follow a link to its target; symlink_status looks at the
  // link itself, so this shows that it is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder() / "snap_3.md")));
  EXPECT_EQ(read_text(kept), "theirs");

  // A link that stays inside the vault is followed: the index is written where it points.
  vault.write("kept/index.json", serialize_meta({}));
  fs::remove(folder() / "meta.json");
  // A relative target is resolved from the folder holding the link, so two steps up from
  // .history/notes__plan.md lead to the vault root and then to kept/index.json.
  fs::create_symlink("../../kept/index.json", folder() / "meta.json");
  auto e = snap();
  EXPECT_TRUE(fs::is_symlink(folder() / "meta.json"));
  EXPECT_EQ(ids(parse_meta(read_text(vault / "kept/index.json")).value().entries), std::vector<std::string>{e.id});
}

TEST_F(History, HistoryFollowsARenameButNotAMove) {
  // Renaming and moving act on real files, so here the document has to exist, unlike in the tests
  // that only take snapshots.
  vault.write("notes/plan.md", "p");
  vault.mkdir("archive");
  auto e = snap();
  std::string renamed = vault::rename_node(root(), doc(), "计划.md").value();
  EXPECT_TRUE(list_history(root(), doc()).entries.empty());
  EXPECT_EQ(ids(list_history(root(), renamed).entries), std::vector<std::string>{e.id});
  EXPECT_TRUE(fs::exists(vault / ".history/notes__计划.md" / (e.id + ".md")));

  // An existing history under the new key is never replaced: a history left behind by a document
  // that is gone keeps its place, and the renamed document's own history stays under its old key.
  auto left = take_snapshot(root(), (vault / "notes/gone.md").string(), "g", std::nullopt, 0, SnapshotKind::Manual).value();
  vault.write("notes/third.md");
  auto third = take_snapshot(root(), (vault / "notes/third.md").string(), "t", std::nullopt, 0, SnapshotKind::Manual).value();
  // The rename itself succeeds even though the history cannot follow, so an occupied key does not
  // block renaming a document.
  ASSERT_TRUE(vault::rename_node(root(), (vault / "notes/third.md").string(), "gone.md").has_value());
  EXPECT_EQ(ids(list_history(root(), (vault / "notes/gone.md").string()).entries), std::vector<std::string>{left.id});
  EXPECT_EQ(read_text(vault / ".history/notes__gone.md" / (left.id + ".md")), "g");
  EXPECT_EQ(ids(list_history(root(), (vault / "notes/third.md").string()).entries), std::vector<std::string>{third.id});

  std::string moved = vault::move_node(root(), renamed, (vault / "archive").string()).value();
  EXPECT_TRUE(list_history(root(), moved).entries.empty());
  // The history stays under the key of the path before the move, so the old path still finds it
  // while the new one lists nothing.
  EXPECT_EQ(ids(list_history(root(), renamed).entries), std::vector<std::string>{e.id});

  // Renaming a folder moves only the folder's own key.
  vault.write("notes/x.md");
  auto x = take_snapshot(root(), (vault / "notes/x.md").string(), "x", std::nullopt, 0, SnapshotKind::Manual).value();
  // The document's key is notes__x.md, not the folder's own key, so it keeps the old folder name
  // and its history is found only through the old path.
  vault::rename_node(root(), (vault / "notes").string(), "notes2").value();
  EXPECT_EQ(ids(list_history(root(), (vault / "notes/x.md").string()).entries), std::vector<std::string>{x.id});
  EXPECT_TRUE(list_history(root(), (vault / "notes2/x.md").string()).entries.empty());
}

class HistoryCommands : public testing::RouterHome {};

TEST_F(HistoryCommands, ReachableThroughTheRouter) {
  std::string root = vault.path().string();
  std::string doc = root + "/a.md";
  json base{{"vaultRoot", root}, {"filePath", doc}};
  EXPECT_EQ(router.call("list_history", base).value(), json::parse(R"({"entries":[],"trash":[]})"));

  json args = base;
  args["content"] = "正文";
  args["wordCount"] = 2;
  auto manual = router.call("save_snapshot", args).value();  // label absent
  EXPECT_EQ(manual["label"], nullptr);
  args["label"] = "定稿";
  EXPECT_EQ(router.call("save_snapshot", args).value()["label"], "定稿");
  // Later calls reuse these arguments, so the label is taken out again before the automatic save.
  args.erase("label");
  auto autosave = router.call("save_auto", args).value();
  std::vector<std::string> keys;
  for (auto& [k, _] : autosave.items()) keys.push_back(k);
  // The keys come in the order of the index file; sorted by name they would start with createdAt.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "wordCount", "createdAt", "isAuto"}));
  EXPECT_EQ(autosave["isAuto"], true);

  // A negative number, a fraction, a value one past 32 unsigned bits and a string: each must be
  // refused with an error naming the argument.
  for (json bad : {json(-1), json(1.5), json(4294967296ull), json("3")}) {
    args["wordCount"] = bad;
    auto r = router.call("save_auto", args);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_TRUE(r.error().starts_with("invalid args `wordCount` for command `save_auto`: ")) << r.error();
  }

  json id_args = base;
  // One id is taken through the whole cycle: live, trashed, restored, trashed again and purged.
  // The refusals in between show which state it is in, so these calls cannot be reordered.
  id_args["snapshotId"] = manual["id"];
  std::string path = router.call("get_snapshot_path", id_args).value();
  EXPECT_EQ(read_text(path), "正文");
  EXPECT_EQ(router.call("read_file", {{"vaultRoot", root}, {"path", path}}).value(), "正文");
  EXPECT_EQ(router.call("restore_from_trash", id_args).error(), "snapshot not found in trash");
  EXPECT_EQ(router.call("delete_snapshot", id_args).value(), nullptr);
  EXPECT_EQ(router.call("delete_snapshot", id_args).error(), "snapshot not found");
  EXPECT_EQ(router.call("restore_from_trash", id_args).value(), nullptr);
  EXPECT_EQ(router.call("purge_from_trash", id_args).error(), "snapshot not found");  // live again
  EXPECT_EQ(read_text(path), "正文");
  EXPECT_EQ(router.call("delete_snapshot", id_args).value(), nullptr);
  EXPECT_EQ(router.call("purge_from_trash", id_args).value(), nullptr);
  EXPECT_FALSE(fs::exists(path));
  // The labelled snapshot and the automatic one remain; the four refused saves added nothing.
  EXPECT_EQ(router.call("list_history", base).value()["entries"].size(), 2u);
  EXPECT_EQ(router.call("open_snapshot_dir", {{"vaultRoot", root}, {"filePath", root + "/none.md"}}).error(),
            "snapshot directory not found");
}

}  // namespace
}  // namespace velmar::history
