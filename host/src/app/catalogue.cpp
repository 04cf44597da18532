/*
 * Fills one router by passing it, with the shared context, to each command group's registration
 * function in turn; a new group needs its own call in this list.
 */
#include "app/catalogue.h"

#include "app/commands/command_groups.h"

namespace velmar::app {

void register_all_commands(Router& router, HostContext& context) {
  register_shell_commands(router, context);
  register_config_commands(router, context);
  register_vault_commands(router, context);
  register_search_commands(router, context);
  register_watch_commands(router, context);
  register_history_commands(router, context);
  register_output_commands(router, context);
  register_bridge_commands(router, context);
  register_update_commands(router, context);
}

}  // namespace velmar::app
