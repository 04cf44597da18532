/*
 * Serves the desktop side of the page: the file given at startup, links and the clipboard.
 * Handlers hold the context by reference, so the slot and the clipboard pointer are read at the
 * time of each call.
 */
#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "app/commands/openable_url.h"
#include "platform/desktop.h"

namespace velmar::app {

void register_shell_commands(Router& router, HostContext& context) {
  router.add_sync("take_pending_open_file", {}, [&context](const Args&) -> CommandResult {
    // Taking empties the slot, so a second call answers null until another file is put there.
    auto file = context.pending.take();
    return file ? to_json(*file) : json(nullptr);
  });

  router.add_sync("open_url", {string_arg("url")}, [](const Args& a) -> CommandResult {
    auto url = a.str("url");
    if (auto allowed = check_openable_url(url); !allowed) return std::unexpected(allowed.error());
    return answer(platform::open_with_default_handler(url));
  });

  router.add_sync("write_clipboard", {string_arg("text"), nullable_string_arg("html")},
                  [&context](const Args& a) -> CommandResult {
                    if (!context.clipboard) return std::unexpected("clipboard not available");
                    return answer(context.clipboard->write({a.str("text"), a.opt_str("html")}));
                  });
}

}  // namespace velmar::app
