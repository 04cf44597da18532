#pragma once
// The records of vaults.json and their JSON form.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace velmar::config {

using core::json;

struct Vault {
  std::string name;
  std::string path;
  std::uint64_t lastOpenedAt = 0;
  std::optional<std::string> lastFile;
};

struct LastSession {
  std::string vaultPath;
  std::string filePath;
};

struct McpBridgeConfig {
  bool enabled = false;
  std::uint16_t port = 0;
};

struct CustomTheme {
  std::string workspace, card, text1, text2, text3, accent;
};

struct DisplaySettings {
  std::string fontFamily;
  std::uint32_t fontSize = 0;
  std::string theme = "default";
  std::string uiFontFamily = "default";
  std::uint32_t editorWidth = 900;
  double lineHeight = 1.8;  // 32-bit float, kept as the double that prints like it
  double paraSpacing = 1.0;
  std::string headingAlign = "left";
  bool indent = false;
  bool markdownInput = false;
  std::optional<std::string> vaultView;
  std::optional<std::string> vaultSort;
  std::optional<CustomTheme> customTheme;
  std::string customMainColor;
  std::string customMode = "light";
  std::string customFont;
  std::string customUiFont;
  std::string customFontMemo;
};

// Where updates come from; an absent member takes the program's own default.
struct UpdateFeedConfig {
  std::optional<std::string> feedUrl;
  std::optional<std::string> publicKey;
};

struct AppConfig {
  std::vector<Vault> vaults;
  std::optional<LastSession> last_session;
  std::optional<DisplaySettings> display_settings;
  std::optional<McpBridgeConfig> mcp_bridge;
  std::optional<UpdateFeedConfig> update;  // written only when set, so other files keep their form
};

template <class T>
using Decoded = std::expected<T, std::string>;

// Decoders answer the decoder's message on a mismatch; null counts as absent for optional members.
Decoded<Vault> vault_from_json(const json& v);
Decoded<LastSession> last_session_from_json(const json& v);
Decoded<McpBridgeConfig> bridge_config_from_json(const json& v);
Decoded<DisplaySettings> display_settings_from_json(const json& v);
Decoded<UpdateFeedConfig> update_feed_config_from_json(const json& v);
Decoded<AppConfig> app_config_from_json(const json& v);

// Encoders write every member, absent values as null, in the file's member order.
json to_json(const Vault& v);
json to_json(const LastSession& s);
json to_json(const McpBridgeConfig& c);
json to_json(const DisplaySettings& d);
json to_json(const UpdateFeedConfig& c);
json to_json(const AppConfig& c);

}  // namespace velmar::config
