#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "search/replace.h"
#include "search/search.h"

namespace velmar::app {

void register_search_commands(Router& router, HostContext&) {
  // `fuzzy` is accepted by both commands and has no effect.
  router.add_sync("search_vault", {string_arg("vaultRoot"), string_arg("query"), bool_arg("fuzzy"), bool_arg("caseSensitive"), bool_arg("regex")}, [](const Args& a) -> CommandResult {
    // The answer can be a hundred megabytes: it is written as JSON text, never built as a tree.
    auto r = search::search_vault(a.str("vaultRoot"), a.str("query"), a.flag("caseSensitive"), a.flag("regex"));
    if (!r) return std::unexpected(r.error());
    return core::raw_json(std::move(*r));
  });
  router.add_sync("replace_in_vault", {string_arg("vaultRoot"), string_arg("query"), string_arg("replacement"), bool_arg("fuzzy"), bool_arg("caseSensitive"), bool_arg("regex")}, [](const Args& a) {
    return answer(search::replace_in_vault(a.str("vaultRoot"), a.str("query"), a.str("replacement"), a.flag("caseSensitive"), a.flag("regex")));
  });
}

}  // namespace velmar::app
