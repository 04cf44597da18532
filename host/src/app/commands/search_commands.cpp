#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"

namespace velmar::app {

void register_search_commands(Router& router, HostContext&) {
  router.add_sync("search_vault", {string_arg("vaultRoot"), string_arg("query"), bool_arg("fuzzy"), bool_arg("caseSensitive"), bool_arg("regex")}, [](const Args&) { return not_available("search_vault"); });
  router.add_sync("replace_in_vault", {string_arg("vaultRoot"), string_arg("query"), string_arg("replacement"), bool_arg("fuzzy"), bool_arg("caseSensitive"), bool_arg("regex")}, [](const Args&) { return not_available("replace_in_vault"); });
}

}  // namespace velmar::app
