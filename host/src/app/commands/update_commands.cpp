/*
 * Looks for a newer version and installs it, reporting progress as events. Both commands read the
 * feed settings from the configuration when called and give the current version to the updater,
 * which decides whether there is something newer. Installing is refused for a copy the package
 * manager looks after, and one process-wide flag lets a single install run at a time.
 */
#include <atomic>

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "config/config_store.h"
#include "core/app_identity.h"
#include "platform/app_install.h"
#include "update/updater.h"

namespace velmar::app {

namespace {

update::Result<update::FeedSettings> configured_feed() {
  auto config = config::load_config();
  if (!config) return std::unexpected(config.error());
  return update::feed_settings(config->update);
}

// Answers false when the running program cannot be determined, so such a copy is treated as one
// that updates itself.
bool managed_by_package_manager() {
  auto program = platform::running_program();
  return program && platform::installed_by_package_manager(*program);
}

}  // namespace

void register_update_commands(Router& router, HostContext& context) {
  // {version: the newer version or null, managed: whether the system's package manager updates this copy}
  router.add_async("update_check", {}, [](const Args&) -> CommandResult {
    auto settings = configured_feed();
    if (!settings) return std::unexpected(settings.error());
    auto found = update::find_update(*settings, core::kAppVersion);
    if (!found) return std::unexpected(found.error());
    // There are two layers here: a failed search has already returned as an error, and an empty
    // optional means the search worked but found nothing newer.
    return json{{"version", *found ? json((*found)->version) : json(nullptr)},
                {"managed", managed_by_package_manager()}};
  });

  // The installed version, or null when nothing newer is offered. Progress goes out as
  // `update:progress` events: {event: "Started", contentLength}, {event: "Progress", chunkLength},
  // {event: "Finished"}.
  static std::atomic<bool> installing = false;
  router.add_async("update_install", {}, [&context](const Args&) -> CommandResult {
    if (managed_by_package_manager()) return std::unexpected(std::string("updated by the package manager"));
    // exchange() tests and sets in one step, so of two simultaneous calls just one sees false and
    // goes on.
    if (installing.exchange(true)) return std::unexpected(std::string("update already running"));
    // Clears the flag on every way out, exceptions included. It is created only after the exchange
    // succeeded; placed earlier, a refused second call would clear the flag of the install still
    // running.
    struct Release {
      ~Release() { installing = false; }
    } release;
    auto settings = configured_feed();
    if (!settings) return std::unexpected(settings.error());
    auto root = platform::user_install_root();
    if (!root) return std::unexpected(root.error());
    update::DownloadProgress progress{
        [&context](std::optional<std::uint64_t> total) {
          context.events.emit("update:progress",
                              json{{"event", "Started"}, {"contentLength", total ? json(*total) : json(nullptr)}});
        },
        [&context](std::uint64_t chunk) {
          context.events.emit("update:progress", json{{"event", "Progress"}, {"chunkLength", chunk}});
        }};
    auto installed = update::download_and_install(*settings, core::kAppVersion, *root, progress);
    if (!installed) return std::unexpected(installed.error());
    // Sent only if something was installed; a null answer comes without this event.
    if (*installed) context.events.emit("update:progress", json{{"event", "Finished"}});
    return *installed ? json(**installed) : json(nullptr);
  });
}

}  // namespace velmar::app
