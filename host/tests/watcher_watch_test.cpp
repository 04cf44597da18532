/*
 * Exercises recursive file watching at three levels: the platform watch function, the state object
 * that turns changes into named events, and the start and stop commands reached through the
 * harness. Each test sets up a temporary folder, starts a watch, changes files, then waits for the
 * matching report. Reports arrive on another thread, so callbacks push into a locked inbox and the
 * test thread waits on a predicate over all that has arrived. The callbacks capture locals by
 * reference, so inboxes, mutexes and flags are declared before the watch that uses them and
 * outlive it.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/file_watcher.h"
#include "test_support.h"
#include "watcher/watcher_state.h"

namespace velmar::watcher {
namespace {

namespace fs = std::filesystem;
using core::json;
using platform::FsChange;
using platform::FsChangeKind;
using testing::TempDir;

// Collects items from another thread; waiting gives up after a generous time so that a broken
// watcher fails the test instead of hanging it.
template <class T>
class Inbox {
 public:
  void push(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_all();
  }
  // The predicate runs with the mutex held, so it must use only the vector passed to it; calling
  // push() or items() from it would deadlock. On timeout the result is the predicate's final
  // value.
  template <class Pred>
  bool wait_until(Pred pred) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return pred(items_); });
  }
  // Returns a copy, so the caller can iterate without the lock while more items arrive.
  std::vector<T> items() {
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<T> items_;
};

const char* kind_name(FsChangeKind k) {
  switch (k) {
    case FsChangeKind::Modified: return "modified";
    case FsChangeKind::Created: return "created";
    case FsChangeKind::Removed: return "removed";
    case FsChangeKind::Renamed: return "renamed";
    case FsChangeKind::Other: return "other";
  }
  return "?";
}

// The stream closes on return, so the text has been handed to the system before the caller's next
// step.
void write_file(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

bool has(const std::vector<std::string>& seen, const std::string& what) {
  return std::find(seen.begin(), seen.end(), what) != seen.end();
}

TEST(InotifyWatch, FollowsFoldersAsTheyComeAndGo) {
  TempDir vault, elsewhere;
  vault.mkdir("old");
  Inbox<std::string> inbox;  // "kind relative-path"
  const std::string root = vault.path().string() + "/.";  // paths keep the root exactly as given
  // Strips the root and the separator after it: with root "/tmp/v/." (8 characters),
  // "/tmp/v/./a.md" is cut at 9 and leaves "a.md". A change with several paths becomes one item
  // per path.
  auto watch = platform::watch_recursive(root, [&](const FsChange& c) {
    for (const auto& p : c.paths) inbox.push(std::string(kind_name(c.kind)) + " " + p.string().substr(root.size() + 1));
  });
  ASSERT_TRUE(watch.has_value()) << watch.error();
  // Searches everything received so far, not just new items, so each expected text must be one
  // that no earlier step could have produced. The order of arrival is not checked.
  auto expect = [&](const std::string& what) {
    EXPECT_TRUE(inbox.wait_until([&](const auto& seen) { return has(seen, what); })) << what;
  };

  write_file(vault / "a.md", "x");
  expect("created a.md");
  expect("modified a.md");
  vault.mkdir("sub");
  expect("created sub");  // the folder's watch exists once its creation is delivered
  write_file(vault / "sub" / "b.md", "x");
  expect("modified sub/b.md");
  write_file(vault / "old" / "c.md", "x");
  expect("modified old/c.md");
  fs::rename(vault / "a.md", vault / "d.md");
  expect("renamed a.md");
  expect("renamed d.md");
  fs::remove(vault / "sub" / "b.md");
  expect("removed sub/b.md");
  fs::rename(vault / "sub", elsewhere / "sub");
  expect("renamed sub");
  write_file(elsewhere / "sub" / "x.md", "x");  // moved out: no longer watched
  // The folder returns with x.md inside; the final loop also requires that this file is not
  // reported on the way in.
  fs::rename(elsewhere / "sub", vault / "back");
  expect("renamed back");
  write_file(vault / "back" / "e.md", "x");
  expect("modified back/e.md");  // a folder moved in is watched under its new name
  fs::remove_all(vault / "old");
  expect("removed old");
  // Absence can only be judged after later events have arrived, so this last write marks the point
  // from which the inbox is checked.
  write_file(vault / "sentinel.md", "x");
  expect("modified sentinel.md");
  for (const auto& item : inbox.items()) EXPECT_EQ(item.find("x.md"), std::string::npos) << item;
}

TEST(InotifyWatch, RefusesAMissingPath) {
  TempDir dir;
  auto watch = platform::watch_recursive(dir / "missing", [](const FsChange&) {});
  ASSERT_FALSE(watch.has_value());
  EXPECT_EQ(watch.error(), "Input watch path is neither a file nor a directory.");
}

struct Recorded {
  std::string event;
  json payload;
};

TEST(WatcherState, ReportsThroughTheEmitterAndStartsAndStopsCleanly) {
  TempDir vault;
  // Both files exist before the watch starts, so the later writes are modifications, not
  // creations.
  write_file(vault / "A.MD", "x");
  write_file(vault / "note.md", "x");
  Inbox<Recorded> inbox;
  WatcherState state([&](std::string_view e, const json& p) { inbox.push({std::string(e), p}); });
  ASSERT_TRUE(state.start(vault.path().string()).has_value());
  EXPECT_TRUE(state.active());

  // Silent changes first, then a change that is reported: nothing may arrive before it.
  write_file(vault / "image.png", "png");
  write_file(vault / "A.MD", "changed");
  write_file(vault / "note.md", "changed");
  const json note = json::array({(vault / "note.md").string()});
  ASSERT_TRUE(inbox.wait_until([&](const auto& seen) { return !seen.empty(); }));
  // Looking at the very first item is what proves that the image and A.MD changes stayed silent.
  auto first = inbox.items().front();
  EXPECT_EQ(first.event, "fs-file-changed");
  EXPECT_EQ(first.payload, note);

  write_file(vault / ".gitignore", "*\n");
  EXPECT_TRUE(inbox.wait_until([&](const auto& seen) {
    return std::any_of(seen.begin(), seen.end(), [](const Recorded& r) { return r.event == "fs-changed" && r.payload.is_null(); });
  }));

  // A failing start ends the previous watch and leaves none.
  EXPECT_EQ(state.start((vault / "missing").string()).error(), "Input watch path is neither a file nor a directory.");
  EXPECT_FALSE(state.active());
  // Stopping with no watch running, even twice, must be harmless, and a new start must still work
  // afterwards.
  state.stop();
  state.stop();
  EXPECT_FALSE(state.active());
  EXPECT_TRUE(state.start((vault / "note.md").string()).has_value()) << "a single file can be watched";
}

// A handler that touches the state while the watch is being stopped, and one that stops its own
// watch, must both let stop() return.
TEST(WatcherState, StoppingNeverWaitsOnABusyHandler) {
  TempDir vault;
  std::mutex m;
  std::condition_variable cv;
  bool in_handler = false, release = false;
  // The handler needs the state's address before the state is constructed, so it goes through a
  // pointer that is set before start().
  WatcherState* self = nullptr;
  WatcherState state([&](std::string_view, const json&) {
    std::unique_lock lock(m);
    in_handler = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    // Released before calling into the state, so the handler holds no test lock while stop() is in
    // progress.
    lock.unlock();
    self->active();
  });
  self = &state;
  ASSERT_TRUE(state.start(vault.path().string()).has_value());
  write_file(vault / "a.md", "x");
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return in_handler; }));
  }
  // Runs on its own thread because stop() may wait for the handler, which only this thread can
  // release.
  std::thread stopper([&] { state.stop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let stop() reach its wait
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  stopper.join();
  EXPECT_FALSE(state.active());

  Inbox<int> stopped;
  WatcherState* own = nullptr;
  WatcherState self_stopping([&](std::string_view, const json&) {
    own->stop();
    // Reached only once stop() has returned inside the handler, so an item in the inbox proves it
    // did not wait for itself.
    stopped.push(1);
  });
  own = &self_stopping;
  ASSERT_TRUE(self_stopping.start(vault.path().string()).has_value());
  write_file(vault / "b.md", "x");
  EXPECT_TRUE(stopped.wait_until([](const auto& s) { return !s.empty(); }));
  EXPECT_FALSE(self_stopping.active());
}

// A burst of writes to many files: the first change of every file is reported, none is lost.
TEST(WatcherState, KeepsUpWithABurstOfWrites) {
  TempDir vault;
  Inbox<std::string> files;
  WatcherState state([&](std::string_view e, const json& p) {
    if (e == "fs-file-changed") {
      for (const auto& f : p) files.push(f.get<std::string>());
    }
  });
  ASSERT_TRUE(state.start(vault.path().string()).has_value());
  constexpr int kFiles = 1000;
  for (int i = 0; i < kFiles; ++i) write_file(vault / ("f" + std::to_string(i) + ".md"), "burst");
  // The set folds repeated reports of one file together, so only 1000 distinct paths satisfy it.
  EXPECT_TRUE(files.wait_until([&](const auto& seen) { return std::set(seen.begin(), seen.end()).size() == kFiles; }));
}

TEST(WatchCommands, ErrorTextsAndEventsThroughTheHarness) {
  TempDir vault;
  testing::Harness h;
  EXPECT_EQ(h.call("start_watch", {{"path", (vault / "missing").string()}})["err"],
            "Input watch path is neither a file nor a directory.");
  EXPECT_EQ(h.call("stop_watch")["ok"], nullptr);
  EXPECT_EQ(h.call("stop_watch")["ok"], nullptr);
  EXPECT_EQ(h.call("start_watch", {{"path", vault.path().string()}})["ok"], nullptr);
  write_file(vault / "a.md", "x");
  std::optional<json> line;
  // Skips other events; the loop ends at the first file change or when no line comes, which the
  // assertion below tells apart.
  while ((line = h.read_line(20000)) && (*line)["event"] != "fs-file-changed") {
  }
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ((*line)["payload"], json::array({(vault / "a.md").string()}));
}

}  // namespace
}  // namespace velmar::watcher
