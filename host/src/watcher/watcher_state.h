#pragma once
// The one active vault watch of the host. Starting a watch ends the previous one; a failed start
// leaves none.
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/json.h"
#include "platform/file_watcher.h"

namespace velmar::watcher {

// Delivers one event to the page; called on the watch's thread.
using EmitFn = std::function<void(std::string_view event, const core::json& payload)>;

class WatcherState {
 public:
  explicit WatcherState(EmitFn emit) : emit_(std::move(emit)) {}
  // Error: "Input watch path is neither a file nor a directory." or the watcher's own text.
  std::expected<void, std::string> start(const std::string& path);
  void stop();
  bool active();

 private:
  // Ends `old` outside the lock: its thread may be inside a handler, which never takes this lock,
  // but nothing should wait on a thread while holding the state.
  void replace(std::unique_ptr<platform::RecursiveWatch> next);

  const EmitFn emit_;
  std::mutex mutex_;
  std::unique_ptr<platform::RecursiveWatch> watch_;
};

}  // namespace velmar::watcher
