/*
 * Owns the running watch and turns its notifications into page events, swapping the watch pointer
 * under the mutex and destroying the old watch after the lock is released.
 */
#include "watcher/watcher_state.h"

#include "watcher/change_filter.h"

namespace velmar::watcher {

std::expected<void, std::string> WatcherState::start(const std::string& path) {
  replace(nullptr);
  // Fresh throttle stamps for every watch, shared only with its handler.
  auto filter = std::make_shared<ChangeFilter>();
  // Captures copies of the filter and the emitter instead of this, so a notification needs neither
  // the object's lock nor its fields, even before the new watch is stored.
  auto handler = [filter, emit = emit_](const platform::FsChange& change) {
    Report report = filter->on_change(change, Clock::now());
    if (report.tree_changed) emit("fs-changed", nullptr);
    if (!report.changed_files.empty()) emit("fs-file-changed", core::json(report.changed_files));
  };
  auto watch = platform::watch_recursive(path, std::move(handler));
  if (!watch) return std::unexpected(watch.error());
  replace(std::move(*watch));
  return {};
}

void WatcherState::stop() { replace(nullptr); }

bool WatcherState::active() {
  std::lock_guard lock(mutex_);
  return watch_ != nullptr;
}

void WatcherState::replace(std::unique_ptr<platform::RecursiveWatch> next) {
  std::unique_ptr<platform::RecursiveWatch> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(watch_, std::move(next));
  }
  old.reset();
}

}  // namespace velmar::watcher
