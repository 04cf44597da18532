#pragma once
// One registration function per group of commands; each group keeps its own state.
#include "app/host_context.h"
#include "app/router.h"

namespace velmar::app {

void register_shell_commands(Router& router, HostContext& context);
void register_config_commands(Router& router, HostContext& context);
void register_vault_commands(Router& router, HostContext& context);
void register_search_commands(Router& router, HostContext& context);
void register_watch_commands(Router& router, HostContext& context);
void register_history_commands(Router& router, HostContext& context);
void register_output_commands(Router& router, HostContext& context);
void register_bridge_commands(Router& router, HostContext& context);
void register_update_commands(Router& router, HostContext& context);

}  // namespace velmar::app
