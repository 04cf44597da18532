/*
 * Converts the configuration records between JSON and typed structs. Each decoder wraps its value
 * in an ObjectReader, reads the members in turn and ends in finish, which gives the record or the
 * first failure the reader kept, so single reads need no check. app_config_from_json calls the
 * other decoders and the to_json overloads mirror them. Member names have to agree in both
 * directions, or a saved value is not found on the next load.
 */
#include "config/app_config.h"

#include "core/decode.h"

namespace velmar::config {

using core::finish;
using core::ObjectReader;
using core::optional_record;

namespace {
// Absence is written as null, which opt_str reads back as nullopt, so a round trip keeps an absent
// string apart from an empty one.
json nullable(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

Decoded<CustomTheme> custom_theme_from_json(const json& v) {
  ObjectReader r(v);
  // Braced initialisers fill the members by position and run left to right, so these reads must
  // follow the declaration order of CustomTheme. All six are strings, so a swapped pair would
  // still compile.
  CustomTheme t{r.str("workspace"), r.str("card"), r.str("text1"),
                r.str("text2"), r.str("text3"), r.str("accent")};
  return finish(r, std::move(t));
}

json to_json(const CustomTheme& t) {
  return json{{"workspace", t.workspace}, {"card", t.card},   {"text1", t.text1},
              {"text2", t.text2},         {"text3", t.text3}, {"accent", t.accent}};
}
}  // namespace

Decoded<Vault> vault_from_json(const json& v) {
  ObjectReader r(v);
  Vault out;
  out.name = r.str("name");
  out.path = r.str("path");
  // Required like name and path: a missing, negative or fractional time fails the whole vault
  // instead of reading as 0.
  out.lastOpenedAt = r.u64("lastOpenedAt");
  out.lastFile = r.opt_str("lastFile");
  return finish(r, std::move(out));
}

Decoded<LastSession> last_session_from_json(const json& v) {
  ObjectReader r(v);
  // Positional again: vaultPath is declared before filePath, and both are strings.
  LastSession out{r.str("vaultPath"), r.str("filePath")};
  return finish(r, std::move(out));
}

Decoded<McpBridgeConfig> bridge_config_from_json(const json& v) {
  ObjectReader r(v);
  McpBridgeConfig out;
  out.enabled = r.boolean("enabled");
  // A number above 65535 fails the decode rather than wrapping; 65536 cut to 16 bits would become
  // port 0.
  out.port = r.u16("port");
  return finish(r, out);
}

Decoded<DisplaySettings> display_settings_from_json(const json& v) {
  ObjectReader r(v);
  DisplaySettings d;
  d.fontFamily = r.str("fontFamily");
  d.fontSize = r.u32("fontSize");
  // fontFamily and fontSize are required, while the members from here on may be absent. A default
  // covers only a missing or null member; a value of the wrong type still fails the record. The
  // defaults repeat the initialisers in DisplaySettings, so change both together.
  d.theme = r.str("theme", "default");
  d.uiFontFamily = r.str("uiFontFamily", "default");
  d.editorWidth = r.u32("editorWidth", 900);
  d.lineHeight = r.f32("lineHeight", 1.8);
  d.paraSpacing = r.f32("paraSpacing", 1.0);
  d.headingAlign = r.str("headingAlign", "left");
  d.indent = r.boolean("indent", false);
  d.markdownInput = r.boolean("markdownInput", false);
  d.vaultView = r.opt_str("vaultView");
  d.vaultSort = r.opt_str("vaultSort");
  // A theme that lacks one of its colours fails the display settings as a whole, not just the
  // theme.
  d.customTheme = optional_record<CustomTheme>(r, "customTheme", custom_theme_from_json);
  d.customMainColor = r.str("customMainColor", "");
  d.customMode = r.str("customMode", "light");
  d.customFont = r.str("customFont", "");
  d.customUiFont = r.str("customUiFont", "");
  d.customFontMemo = r.str("customFontMemo", "");
  return finish(r, std::move(d));
}

Decoded<UpdateFeedConfig> update_feed_config_from_json(const json& v) {
  ObjectReader r(v);
  UpdateFeedConfig c{r.opt_str("feedUrl"), r.opt_str("publicKey")};
  return finish(r, std::move(c));
}

Decoded<AppConfig> app_config_from_json(const json& v) {
  ObjectReader r(v);
  AppConfig c;
  // A missing or null list leaves c.vaults empty and is no error.
  if (const json* vaults = r.member("vaults")) {
    if (!vaults->is_array()) {
      // Decoding goes on after this, but the reader keeps this message, the later optional records
      // come back empty and finish returns the error.
      r.fail("invalid type: " + core::describe_json_value(*vaults) + ", expected a sequence");
    } else {
      for (const auto& item : *vaults) {
        auto vault = vault_from_json(item);
        // Each vault has a reader of its own, so its error must be passed on here. One bad entry
        // rejects the whole configuration; skipping it would let the next save drop that vault
        // from the file.
        if (!vault) return std::unexpected(vault.error());
        c.vaults.push_back(std::move(*vault));
      }
    }
  }
  c.last_session = optional_record<LastSession>(r, "last_session", last_session_from_json);
  c.display_settings = optional_record<DisplaySettings>(r, "display_settings", display_settings_from_json);
  c.mcp_bridge = optional_record<McpBridgeConfig>(r, "mcp_bridge", bridge_config_from_json);
  c.update = optional_record<UpdateFeedConfig>(r, "update", update_feed_config_from_json);
  return finish(r, std::move(c));
}

json to_json(const Vault& v) {
  return json{{"name", v.name}, {"path", v.path}, {"lastOpenedAt", v.lastOpenedAt}, {"lastFile", nullable(v.lastFile)}};
}

json to_json(const LastSession& s) { return json{{"vaultPath", s.vaultPath}, {"filePath", s.filePath}}; }

json to_json(const McpBridgeConfig& c) { return json{{"enabled", c.enabled}, {"port", c.port}}; }

json to_json(const DisplaySettings& d) {
  return json{{"fontFamily", d.fontFamily},
              {"fontSize", d.fontSize},
              {"theme", d.theme},
              {"uiFontFamily", d.uiFontFamily},
              {"editorWidth", d.editorWidth},
              {"lineHeight", d.lineHeight},
              {"paraSpacing", d.paraSpacing},
              {"headingAlign", d.headingAlign},
              {"indent", d.indent},
              {"markdownInput", d.markdownInput},
              {"vaultView", nullable(d.vaultView)},
              {"vaultSort", nullable(d.vaultSort)},
              {"customTheme", d.customTheme ? to_json(*d.customTheme) : json(nullptr)},
              {"customMainColor", d.customMainColor},
              {"customMode", d.customMode},
              {"customFont", d.customFont},
              {"customUiFont", d.customUiFont},
              {"customFontMemo", d.customFontMemo}};
}

json to_json(const UpdateFeedConfig& c) {
  return json{{"feedUrl", nullable(c.feedUrl)}, {"publicKey", nullable(c.publicKey)}};
}

// The document is built from the struct alone, so a member that the decoders do not read is gone
// after the next load and save.
json to_json(const AppConfig& c) {
  json vaults = json::array();
  for (const auto& v : c.vaults) vaults.push_back(to_json(v));
  json out{{"vaults", vaults},
           {"last_session", c.last_session ? to_json(*c.last_session) : json(nullptr)},
           {"display_settings", c.display_settings ? to_json(*c.display_settings) : json(nullptr)},
           {"mcp_bridge", c.mcp_bridge ? to_json(*c.mcp_bridge) : json(nullptr)}};
  // An explicit null for this member decodes to nullopt, so it disappears on the next save, while
  // the three records above stay as null.
  if (c.update) out["update"] = to_json(*c.update);
  return out;
}

}  // namespace velmar::config
