/*
 * Checks which file system notifications the change filter passes on to the page, and how it thins
 * them out. Times are handed to the filter instead of being read from a clock inside it, so the
 * 100 ms windows are tested without waiting. Each scenario is a list of timed changes, and
 * replay() turns the reports into one short line that is compared with the expected text.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "watcher/change_filter.h"

namespace velmar::watcher {
namespace {

using platform::FsChange;
using platform::FsChangeKind;
using namespace std::chrono_literals;

// Feeds notifications at chosen times and writes down what each one reported.
std::string replay(ChangeFilter& filter, const std::vector<std::pair<int, FsChange>>& steps) {
  // The steps share one starting point, so their times are offsets from it and may also run
  // backwards.
  const auto t0 = Clock::now();
  std::string out;
  for (const auto& [ms, change] : steps) {
    Report r = filter.on_change(change, t0 + std::chrono::milliseconds(ms));
    if (!out.empty()) out += ' ';
    std::string one;
    if (r.tree_changed) one += "tree";
    for (const auto& f : r.changed_files) one += (one.empty() ? "" : "+") + std::filesystem::path(f).filename().string();
    out += one.empty() ? "-" : one;
  }
  return out;
}

FsChange at(FsChangeKind kind, std::initializer_list<std::filesystem::path> paths) { return {kind, paths}; }

// Uses a real folder because some answers depend on what exists on disk: folder.png counts as a
// folder only because it is one.
TEST(ChangeFilter, ClassifiesAndThrottlesAsThePageExpects) {
  testing::TempDir vault;
  vault.mkdir("folder.png");  // an existing folder matters whatever its name
  // Must exist for the rename case: a rename onto a document that is there reports its content as
  // well, while gone.md, which is not there, reports only the tree.
  vault.write("saved.md");
  auto p = [&](const char* rel) { return vault / rel; };
  using K = FsChangeKind;
  // In the second case a.md is reported at 0, silent at 90 and reported again at 120, because the
  // silent change does not restart the window. In the structure case, 40 is silent and 100 is
  // reported, so the window ends at exactly 100 ms.
  struct Case {
    const char* name;
    std::vector<std::pair<int, FsChange>> steps;
    const char* expected;
  } cases[] = {
      {"content: once per 100 ms per file, leading edge",
       {{0, at(K::Modified, {p("notes/a.md")})}, {50, at(K::Modified, {p("notes/a.md")})},
        {150, at(K::Modified, {p("notes/a.md")})}, {160, at(K::Modified, {p("b.md")})}},
       "a.md - a.md b.md"},
      {"content: the throttle counts from the last report, not the last change",
       {{0, at(K::Modified, {p("a.md")})}, {90, at(K::Modified, {p("a.md")})}, {120, at(K::Modified, {p("a.md")})}},
       "a.md - a.md"},
      {"content: only exact .md paths, in notification order",
       {{0, at(K::Modified, {p("A.MD"), p("x.png"), p("b.md"), p("a.md")})}, {10, at(K::Modified, {p("meta.json")})}},
       "b.md+a.md -"},
      {"content: a clock that went back is within the window",
       {{100, at(K::Modified, {p("a.md")})}, {0, at(K::Modified, {p("a.md")})}}, "a.md -"},
      {"structure: create and delete within 100 ms give one report",
       {{0, at(K::Created, {p("a.md")})}, {40, at(K::Removed, {p("b.md")})}, {100, at(K::Created, {p("c.md")})}},
       "tree - tree"},
      {"structure: images, json and temporary files are silent and leave the throttle alone",
       {{0, at(K::Created, {p("image.png")})}, {1, at(K::Created, {p(".history/x/meta.json")})},
        {2, at(K::Removed, {p("a.md.tmp")})}, {3, at(K::Renamed, {p("a.png")})}, {4, at(K::Renamed, {p("b.png")})},
        {5, at(K::Created, {p("A.MD")})}, {6, at(K::Created, {p("note.md")})}},
       "- - - - - - tree"},
      {"structure: no extension, a dot file, a folder, the new side of a rename",
       {{0, at(K::Created, {p(".gitignore")})}, {200, at(K::Removed, {p("gone-folder")})},
        {400, at(K::Created, {p("folder.png")})}, {600, at(K::Renamed, {p("a.txt")})}, {601, at(K::Renamed, {p("a.md")})}},
       "tree tree tree - tree"},
      {"a save renamed over a document changes its content as well; its temporary file is silent",
       {{0, at(K::Created, {p(".velmar-tmp-1-2-3")})}, {1, at(K::Modified, {p(".velmar-tmp-1-2-3")})},
        {2, at(K::Renamed, {p(".velmar-tmp-1-2-3")})}, {3, at(K::Renamed, {p("saved.md")})}},
       "- - - tree+saved.md"},
      {"a document renamed away changes only the tree", {{0, at(K::Renamed, {p("gone.md")})}}, "tree"},
      {"structure: an extension that is not valid text matters",
       {{0, at(K::Created, {p("x.\xFF")})}}, "tree"},
      {"ignored kinds and empty notifications",
       {{0, at(K::Other, {p("a.md")})}, {1, at(K::Created, {})}, {2, at(K::Modified, {})}}, "- - -"},
  };
  for (const auto& c : cases) {
    // A new filter for each case, as it remembers earlier reports and would carry its windows
    // over.
    ChangeFilter filter;
    EXPECT_EQ(replay(filter, c.steps), c.expected) << c.name;
  }
}

// The content report at 1 ms is not held back by the tree report at 0. The second creation, at 2
// ms, falls in the tree's window and is silent, yet b.md still gets through at 3 ms because each
// file has a window of its own.
TEST(ChangeFilter, ContentAndStructureThrottlesAreIndependent) {
  ChangeFilter filter;
  EXPECT_EQ(replay(filter, {{0, at(FsChangeKind::Created, {"/v/a.md"})},
                            {1, at(FsChangeKind::Modified, {"/v/a.md"})},
                            {2, at(FsChangeKind::Created, {"/v/b.md"})},
                            {3, at(FsChangeKind::Modified, {"/v/b.md"})}}),
            "tree a.md - b.md");
}

// A leading dot alone does not start an extension, so ".gitignore" has none while ".x.y" does. A
// trailing dot counts as one, as in "a.", and a path ending in a slash has no file name and so no
// extension.
TEST(ChangeFilter, NoExtensionRule) {
  for (const char* p : {"/v/README", "/v/.gitignore", "/v/..", "/v/dir/"}) EXPECT_TRUE(has_no_extension(p)) << p;
  for (const char* p : {"/v/a.md", "/v/..md", "/v/a.", "/v/.x.y"}) EXPECT_FALSE(has_no_extension(p)) << p;
}

}  // namespace
}  // namespace velmar::watcher
