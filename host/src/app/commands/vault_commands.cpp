/*
 * Gives the page its file operations: scanning a vault, reading and writing notes, creating,
 * renaming, moving and deleting nodes, and storing images. Each handler is stateless and forwards
 * its arguments to one function of the vault module, whose error text becomes the command's error.
 * Most commands send the vault root along with the path, so the module knows which vault an
 * operation belongs to without a current vault being remembered here.
 */
#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "vault/file_ops.h"
#include "vault/images.h"
#include "vault/scan.h"

namespace velmar::app {

namespace {
// Encodes bytes as an array of numbers, so {0, 127, 255} becomes [0,127,255]. get_ref reaches the
// underlying vector to reserve room once instead of growing it step by step; it throws if the
// value is not an array, so json::array() has to come first.
json bytes_to_json(const std::vector<std::uint8_t>& bytes) {
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(bytes.size());
  for (auto b : bytes) out.push_back(b);
  return out;
}
}  // namespace

void register_vault_commands(Router& router, HostContext&) {
  // Returns the tree without answer(), which would build its JSON from a const reference and so
  // copy it.
  router.add_sync("scan_vault", {string_arg("path")}, [](const Args& a) -> CommandResult {
    return vault::scan_vault(a.str("path"));  // a large tree: moved out, never copied
  });
  router.add_sync("read_file", {string_arg("vaultRoot"), string_arg("path")},
                  [](const Args& a) { return answer(vault::read_file(a.str("vaultRoot"), a.str("path"))); });
  router.add_sync("write_file", {string_arg("vaultRoot"), string_arg("path"), string_arg("content")}, [](const Args& a) {
    return answer(vault::write_file(a.str("vaultRoot"), a.str("path"), a.str("content")));
  });
  router.add_sync("create_file", {string_arg("vaultRoot"), string_arg("dirPath"), string_arg("name")}, [](const Args& a) {
    return answer(vault::create_file(a.str("vaultRoot"), a.str("dirPath"), a.str("name")));
  });
  router.add_sync("create_dir", {string_arg("vaultRoot"), string_arg("parentPath"), string_arg("name")}, [](const Args& a) {
    return answer(vault::create_dir(a.str("vaultRoot"), a.str("parentPath"), a.str("name")));
  });
  router.add_sync("rename_node", {string_arg("vaultRoot"), string_arg("path"), string_arg("newName")}, [](const Args& a) {
    return answer(vault::rename_node(a.str("vaultRoot"), a.str("path"), a.str("newName")));
  });
  // The destination is a directory, not a full target path; changing the name is left to
  // rename_node.
  router.add_sync("move_node", {string_arg("vaultRoot"), string_arg("src"), string_arg("dstDir")}, [](const Args& a) {
    return answer(vault::move_node(a.str("vaultRoot"), a.str("src"), a.str("dstDir")));
  });
  router.add_sync("delete_node", {string_arg("vaultRoot"), string_arg("path")},
                  [](const Args& a) { return answer(vault::delete_node(a.str("vaultRoot"), a.str("path"))); });
  router.add_sync("reveal_in_explorer", {string_arg("vaultRoot"), string_arg("path")},
                  [](const Args& a) { return answer(vault::reveal_in_explorer(a.str("vaultRoot"), a.str("path"))); });
  // Unlike reveal_in_explorer, this takes no vault root, so it can also be used for a file that
  // belongs to no vault.
  router.add_sync("show_in_folder", {string_arg("path")},
                  [](const Args& a) { return answer(vault::show_in_folder(a.str("path"))); });
  router.add_sync("save_image_to_vault", {string_arg("vaultRoot"), string_arg("filename"), bytes_arg("data")},
                  [](const Args& a) {
                    return answer(vault::save_image_to_vault(a.str("vaultRoot"), a.str("filename"), a.bytes("data")));
                  });
  router.add_sync("copy_file", {string_arg("src"), string_arg("dest")},
                  [](const Args& a) { return answer(vault::copy_file(a.str("src"), a.str("dest"))); });
  router.add_sync("write_binary_file", {string_arg("path"), bytes_arg("data")},
                  [](const Args& a) { return answer(vault::write_binary_file(a.str("path"), a.bytes("data"))); });
  // Needs its own encoder to fix the form the page receives, whatever the json library would
  // choose for a byte vector.
  router.add_sync("read_binary_file", {string_arg("path")},
                  [](const Args& a) { return answer(vault::read_binary_file(a.str("path")), bytes_to_json); });
}

}  // namespace velmar::app
