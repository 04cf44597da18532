#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"

namespace velmar::app {

void register_watch_commands(Router& router, HostContext&) {
  router.add_sync("start_watch", {string_arg("path")}, [](const Args&) { return not_available("start_watch"); });
  router.add_sync("stop_watch", {}, [](const Args&) { return not_available("stop_watch"); });
}

}  // namespace velmar::app
