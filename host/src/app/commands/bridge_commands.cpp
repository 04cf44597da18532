/*
 * Registers the commands that run the bridge, keep its settings and templates, and write exports.
 * Start, stop, status and the two done commands share one Bridge object, held by shared_ptr in
 * their closures, so it lives as long as those closures do. The settings commands work on the
 * stored configuration without calling that object, and start takes its port from its own
 * argument. The overload taking a HostContext builds the Bridge and passes it to the one that does
 * the registering.
 */
#include "app/commands/bridge_commands.h"

#include <filesystem>

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "bridge/export_writer.h"
#include "bridge/templates_store.h"
#include "config/config_store.h"
#include "core/paths.h"
#include "platform/desktop.h"

namespace velmar::app {

namespace {
constexpr std::uint16_t kDefaultPort = 17321;

// A configuration with no bridge entry answers as {false, 17321}. The default is not written back,
// so reading leaves the stored configuration unchanged.
CommandResult get_config() {
  auto config = config::load_config();
  if (!config) return std::unexpected(config.error());
  return config::to_json(config->mcp_bridge.value_or(config::McpBridgeConfig{false, kDefaultPort}));
}

CommandResult set_config(const config::McpBridgeConfig& cfg) {
  // The lock spans load, change and save: without it, a writer could overwrite a change saved
  // between its own load and save. A failed load returns before save_config is reached.
  return answer(config::with_config_lock([&]() -> config::Result<void> {
    auto config = config::load_config();
    if (!config) return std::unexpected(config.error());
    config->mcp_bridge = cfg;
    return config::save_config(*config);
  }));
}

CommandResult open_config_dir() {
  auto dir = config::app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  // An existing directory counts as success, and failures arrive in ec instead of as an exception.
  std::filesystem::create_directories(*dir, ec);
  if (ec) return std::unexpected("create dir: " + core::os_error_text(ec.value()));
  return answer(platform::show_in_file_manager(*dir));
}
}  // namespace

void register_bridge_commands(Router& router, std::shared_ptr<bridge::Bridge> state) {
  router.add_sync("mcp_bridge_start", {u16_arg("port")}, [state](const Args& a) {
    return answer(state->start(a.u16("port")), [](const bridge::BridgeStatus& s) { return bridge::to_json(s); });
  });
  router.add_sync("mcp_bridge_stop", {}, [state](const Args&) { return answer(state->stop()); });
  router.add_sync("mcp_bridge_status", {}, [state](const Args&) -> CommandResult { return bridge::to_json(state->status()); });
  router.add_sync("mcp_bridge_get_config", {}, [](const Args&) { return get_config(); });
  // The decoded record is dereferenced untested because the same decoder serves as the argument's
  // check; the two must stay the same function.
  router.add_sync("mcp_bridge_set_config", {record_arg("cfg", record_check(config::bridge_config_from_json))},
                  [](const Args& a) { return set_config(*config::bridge_config_from_json(a.record("cfg"))); });
  router.add_sync("mcp_bridge_open_config_dir", {}, [](const Args&) { return open_config_dir(); });
  router.add_sync("mcp_bridge_get_templates", {}, [](const Args&) {
    return answer(bridge::load_templates(), [](const bridge::TemplatesFile& f) { return bridge::to_json(f); });
  });
  router.add_sync("mcp_bridge_set_templates", {record_arg("file", record_check(bridge::templates_file_from_json))},
                  [](const Args& a) { return answer(bridge::save_templates(*bridge::templates_file_from_json(a.record("file")))); });
  router.add_sync("mcp_export_done", {record_arg("done", record_check(bridge::export_done_from_json))}, [state](const Args& a) {
    return answer(state->relay().export_done(*bridge::export_done_from_json(a.record("done"))));
  });
  router.add_sync("mcp_active_done", {record_arg("done", record_check(bridge::active_done_from_json))}, [state](const Args& a) {
    return answer(state->relay().active_done(*bridge::active_done_from_json(a.record("done"))));
  });
  router.add_sync("mcp_write_export", {string_arg("vaultRoot"), string_arg("filename"), bytes_arg("data")}, [](const Args& a) {
    return answer(bridge::write_export(a.str("vaultRoot"), a.str("filename"), a.bytes("data")));
  });
}

void register_bridge_commands(Router& router, HostContext& context) {
  // Events may be raised from the bridge thread; the sink delivers them on its own terms.
  auto emit = [&events = context.events](std::string_view name, const core::json& payload) {
    // A standard exception from the sink becomes false, so the bridge learns of a failed delivery
    // from the return value and no such exception unwinds through its thread.
    try {
      events.emit(name, payload);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  register_bridge_commands(router, std::make_shared<bridge::Bridge>(emit));
}

}  // namespace velmar::app
