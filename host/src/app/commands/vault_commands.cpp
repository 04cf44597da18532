#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"

namespace velmar::app {

void register_vault_commands(Router& router, HostContext&) {
  router.add_sync("scan_vault", {string_arg("path")}, [](const Args&) { return not_available("scan_vault"); });
  router.add_sync("read_file", {string_arg("vaultRoot"), string_arg("path")}, [](const Args&) { return not_available("read_file"); });
  router.add_sync("write_file", {string_arg("vaultRoot"), string_arg("path"), string_arg("content")}, [](const Args&) { return not_available("write_file"); });
  router.add_sync("create_file", {string_arg("vaultRoot"), string_arg("dirPath"), string_arg("name")}, [](const Args&) { return not_available("create_file"); });
  router.add_sync("create_dir", {string_arg("vaultRoot"), string_arg("parentPath"), string_arg("name")}, [](const Args&) { return not_available("create_dir"); });
  router.add_sync("rename_node", {string_arg("vaultRoot"), string_arg("path"), string_arg("newName")}, [](const Args&) { return not_available("rename_node"); });
  router.add_sync("move_node", {string_arg("vaultRoot"), string_arg("src"), string_arg("dstDir")}, [](const Args&) { return not_available("move_node"); });
  router.add_sync("delete_node", {string_arg("vaultRoot"), string_arg("path")}, [](const Args&) { return not_available("delete_node"); });
  router.add_sync("reveal_in_explorer", {string_arg("vaultRoot"), string_arg("path")}, [](const Args&) { return not_available("reveal_in_explorer"); });
  router.add_sync("show_in_folder", {string_arg("path")}, [](const Args&) { return not_available("show_in_folder"); });
  router.add_sync("save_image_to_vault", {string_arg("vaultRoot"), string_arg("filename"), bytes_arg("data")}, [](const Args&) { return not_available("save_image_to_vault"); });
  router.add_sync("copy_file", {string_arg("src"), string_arg("dest")}, [](const Args&) { return not_available("copy_file"); });
  router.add_sync("write_binary_file", {string_arg("path"), bytes_arg("data")}, [](const Args&) { return not_available("write_binary_file"); });
  router.add_sync("read_binary_file", {string_arg("path")}, [](const Args&) { return not_available("read_binary_file"); });
}

}  // namespace velmar::app
