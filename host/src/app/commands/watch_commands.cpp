/*
 * Starts and stops watching a path. Both commands share one WatcherState, whose callback forwards
 * events to the sink by reference, so the sink must outlive the handlers that keep the state
 * alive.
 */
#include <memory>

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "watcher/watcher_state.h"

namespace velmar::app {

void register_watch_commands(Router& router, HostContext& context) {
  auto state = std::make_shared<watcher::WatcherState>(
      [&events = context.events](std::string_view event, const json& payload) { events.emit(event, payload); });
  router.add_sync("start_watch", {string_arg("path")}, [state](const Args& a) { return answer(state->start(a.str("path"))); });
  router.add_sync("stop_watch", {}, [state](const Args&) -> CommandResult {
    state->stop();
    return json(nullptr);
  });
}

}  // namespace velmar::app
