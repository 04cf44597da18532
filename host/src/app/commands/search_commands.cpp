#include <memory>

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "search/replace.h"
#include "search/search.h"
#include "search/search_tickets.h"

namespace velmar::app {

void register_search_commands(Router& router, HostContext&) {
  auto tickets = std::make_shared<search::SearchTickets>();
  // `fuzzy` is accepted by both commands and has no effect. `searchId` (optional) names a search
  // that cancel_search may stop.
  router.add_sync("search_vault", {string_arg("vaultRoot"), string_arg("query"), bool_arg("fuzzy"), bool_arg("caseSensitive"), bool_arg("regex"), nullable_string_arg("searchId")}, [tickets](const Args& a) -> CommandResult {
    const auto id = a.opt_str("searchId");
    const auto ticket = id ? tickets->begin(*id) : nullptr;
    // The answer can be a hundred megabytes: it is written as JSON text, never built as a tree.
    auto r = search::search_vault(a.str("vaultRoot"), a.str("query"), a.flag("caseSensitive"), a.flag("regex"),
                                  ticket ? ticket->flag() : nullptr);
    if (!r) return std::unexpected(r.error());
    return core::raw_json(std::move(*r));
  });
  // Runs beside the command it stops, never queued behind it.
  router.add_async("cancel_search", {string_arg("searchId")}, [tickets](const Args& a) -> CommandResult {
    tickets->cancel(a.str("searchId"));
    return json(nullptr);
  });
  router.add_sync("replace_in_vault", {string_arg("vaultRoot"), string_arg("query"), string_arg("replacement"), bool_arg("fuzzy"), bool_arg("caseSensitive"), bool_arg("regex")}, [](const Args& a) {
    return answer(search::replace_in_vault(a.str("vaultRoot"), a.str("query"), a.str("replacement"), a.flag("caseSensitive"), a.flag("regex")));
  });
}

}  // namespace velmar::app
