#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"

namespace velmar::app {

void register_history_commands(Router& router, HostContext&) {
  router.add_sync("list_history", {string_arg("vaultRoot"), string_arg("filePath")}, [](const Args&) { return not_available("list_history"); });
  router.add_sync("save_snapshot", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("content"), nullable_string_arg("label"), u64_arg("wordCount")}, [](const Args&) { return not_available("save_snapshot"); });
  router.add_sync("save_auto", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("content"), u64_arg("wordCount")}, [](const Args&) { return not_available("save_auto"); });
  router.add_sync("get_snapshot_path", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")}, [](const Args&) { return not_available("get_snapshot_path"); });
  router.add_sync("delete_snapshot", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")}, [](const Args&) { return not_available("delete_snapshot"); });
  router.add_sync("restore_from_trash", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")}, [](const Args&) { return not_available("restore_from_trash"); });
  router.add_sync("purge_from_trash", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")}, [](const Args&) { return not_available("purge_from_trash"); });
  router.add_sync("open_history_dir", {string_arg("vaultRoot")}, [](const Args&) { return not_available("open_history_dir"); });
  router.add_sync("open_snapshot_dir", {string_arg("vaultRoot"), string_arg("filePath")}, [](const Args&) { return not_available("open_snapshot_dir"); });
}

}  // namespace velmar::app
