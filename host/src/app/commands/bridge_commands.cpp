#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "config/app_config.h"

namespace velmar::app {

namespace {
const RecordCheck any_object = [](const json& v) -> std::optional<std::string> {
  if (v.is_object()) return std::nullopt;
  return "invalid type: " + core::describe_json_value(v) + ", expected a map";
};
}  // namespace

void register_bridge_commands(Router& router, HostContext&) {
  router.add_sync("mcp_bridge_start", {u16_arg("port")}, [](const Args&) { return not_available("mcp_bridge_start"); });
  router.add_sync("mcp_bridge_stop", {}, [](const Args&) { return not_available("mcp_bridge_stop"); });
  router.add_sync("mcp_bridge_status", {}, [](const Args&) { return not_available("mcp_bridge_status"); });
  router.add_sync("mcp_bridge_get_config", {}, [](const Args&) { return not_available("mcp_bridge_get_config"); });
  router.add_sync("mcp_bridge_set_config", {record_arg("cfg", record_check(config::bridge_config_from_json))}, [](const Args&) { return not_available("mcp_bridge_set_config"); });
  router.add_sync("mcp_bridge_open_config_dir", {}, [](const Args&) { return not_available("mcp_bridge_open_config_dir"); });
  router.add_sync("mcp_bridge_get_templates", {}, [](const Args&) { return not_available("mcp_bridge_get_templates"); });
  router.add_sync("mcp_bridge_set_templates", {record_arg("file", any_object)}, [](const Args&) { return not_available("mcp_bridge_set_templates"); });
  router.add_sync("mcp_export_done", {record_arg("done", any_object)}, [](const Args&) { return not_available("mcp_export_done"); });
  router.add_sync("mcp_active_done", {record_arg("done", any_object)}, [](const Args&) { return not_available("mcp_active_done"); });
  router.add_sync("mcp_write_export", {string_arg("vaultRoot"), string_arg("filename"), bytes_arg("data")}, [](const Args&) { return not_available("mcp_write_export"); });
}

}  // namespace velmar::app
