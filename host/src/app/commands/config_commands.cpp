/*
 * Connects the page's vault list, last session and display settings to the configuration store.
 * The group holds no state of its own: each handler passes its arguments to one store function and
 * turns the result into JSON or an error through answer(). Values that were never saved are
 * answered as null, which is a success and distinct from a failed read.
 */
#include <ranges>

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "config/config_store.h"

namespace velmar::app {

namespace {
// Starting from json::array() matters for an empty registry: a default-constructed json would be
// null, while this answers [].
json vaults_to_json(const std::vector<config::Vault>& vaults) {
  json out = json::array();
  for (const auto& v : vaults) out.push_back(config::to_json(v));
  return out;
}

// Callers name T explicitly, as in optional_to_json<config::LastSession>, because answer() deduces
// its encoder's type and cannot do so from a bare template name.
template <class T>
json optional_to_json(const std::optional<T>& value) {
  return value ? config::to_json(*value) : json(nullptr);
}
}  // namespace

void register_config_commands(Router& router, HostContext&) {
  router.add_sync("list_vaults", {}, [](const Args&) { return answer(config::list_vaults(), vaults_to_json); });

  router.add_sync("add_vault", {string_arg("name"), string_arg("path")}, [](const Args& a) {
    return answer(config::add_vault(a.str("name"), a.str("path")),
                  [](const config::Vault& v) { return config::to_json(v); });
  });

  router.add_sync("touch_vault", {string_arg("path")},
                  [](const Args& a) { return answer(config::touch_vault(a.str("path"))); });

  router.add_sync("remove_vault", {string_arg("path")},
                  [](const Args& a) { return answer(config::remove_vault(a.str("path"))); });

  router.add_sync("rename_vault", {string_arg("path"), string_arg("newName")},
                  [](const Args& a) { return answer(config::rename_vault(a.str("path"), a.str("newName"))); });

  router.add_sync("create_vault_folder", {string_arg("parent"), string_arg("name")},
                  [](const Args& a) { return answer(config::create_vault_folder(a.str("parent"), a.str("name"))); });

  router.add_sync("save_last_session", {string_arg("vaultPath"), string_arg("filePath")}, [](const Args& a) {
    return answer(config::save_last_session(a.str("vaultPath"), a.str("filePath")));
  });

  router.add_sync("get_last_session", {},
                  [](const Args&) { return answer(config::get_last_session(), optional_to_json<config::LastSession>); });

  // The record is decoded twice, once as the argument's check and once in the body. The second
  // result is dereferenced untested, which holds only while both use the same decoder.
  router.add_sync("save_display_settings",
                  {record_arg("settings", record_check(config::display_settings_from_json))}, [](const Args& a) {
                    return answer(config::save_display_settings(*config::display_settings_from_json(a.record("settings"))));
                  });

  router.add_sync("get_display_settings", {}, [](const Args&) {
    return answer(config::get_display_settings(), optional_to_json<config::DisplaySettings>);
  });
}

}  // namespace velmar::app
