#include <gtest/gtest.h>

#include "config/config_store.h"
#include "test_support.h"

namespace velmar::config {
namespace {

using testing::read_text;
using testing::TempDir;

class ConfigStore : public testing::IsolatedHome {
 protected:
  void write_config(std::string_view text) const { home_->write("data/Velmar/vaults.json", text); }
};

TEST_F(ConfigStore, NoFileGivesDefaultsAndCreatesNothing) {
  EXPECT_TRUE(list_vaults().value().empty());
  EXPECT_FALSE(get_last_session().value().has_value());
  EXPECT_FALSE(get_display_settings().value().has_value());
  EXPECT_FALSE(fs::exists(data_dir()));
}

TEST_F(ConfigStore, SavesPrettyWithEveryKeyInOrder) {
  TempDir notes;
  auto vault = add_vault("笔记", notes.path().string()).value();
  DisplaySettings d;
  d.fontFamily = "serif";
  d.fontSize = 18;
  ASSERT_TRUE(save_display_settings(d).has_value());
  std::string expected = R"({
  "vaults": [
    {
      "name": "笔记",
      "path": ")" + notes.path().string() + R"(",
      "lastOpenedAt": )" + std::to_string(vault.lastOpenedAt) + R"(,
      "lastFile": null
    }
  ],
  "last_session": null,
  "display_settings": {
    "fontFamily": "serif",
    "fontSize": 18,
    "theme": "default",
    "uiFontFamily": "default",
    "editorWidth": 900,
    "lineHeight": 1.8,
    "paraSpacing": 1.0,
    "headingAlign": "left",
    "indent": false,
    "markdownInput": false,
    "vaultView": null,
    "vaultSort": null,
    "customTheme": null,
    "customMainColor": "",
    "customMode": "light",
    "customFont": "",
    "customUiFont": "",
    "customFontMemo": ""
  },
  "mcp_bridge": null
})";
  EXPECT_EQ(read_text(config_file()), expected);
  // No temporary files are left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1);
}

TEST_F(ConfigStore, StrictLoadTable) {
  struct Case {
    const char* name;
    const char* text;
    bool loads;
  };
  const Case cases[] = {
      {"empty object", "{}", true},
      {"unknown keys ignored", R"({"vaults":[],"zzz":1})", true},
      {"null as absent", R"({"vaults":null,"last_session":null,"display_settings":null,"mcp_bridge":null})", true},
      {"vault without lastFile", R"({"vaults":[{"name":"a","path":"/a","lastOpenedAt":1}]})", true},
      {"vault without lastOpenedAt", R"({"vaults":[{"name":"a","path":"/a"}]})", false},
      {"negative time", R"({"vaults":[{"name":"a","path":"/a","lastOpenedAt":-1}]})", false},
      {"fractional time", R"({"vaults":[{"name":"a","path":"/a","lastOpenedAt":1.5}]})", false},
      {"display without theme", R"({"display_settings":{"fontFamily":"f","fontSize":16}})", true},
      {"display without fontSize", R"({"display_settings":{"fontFamily":"f"}})", false},
      {"fontSize too wide", R"({"display_settings":{"fontFamily":"f","fontSize":4294967296}})", false},
      {"port too wide", R"({"mcp_bridge":{"enabled":true,"port":65536}})", false},
      {"bridge without port", R"({"mcp_bridge":{"enabled":true}})", false},
      {"duplicate key", R"({"vaults":[],"vaults":[]})", false},
      {"custom theme missing a colour",
       R"({"display_settings":{"fontFamily":"f","fontSize":1,"customTheme":{"workspace":"a","card":"b","text1":"c","text2":"d","text3":"e"}}})",
       false},
      {"not an object", "[]", false},
      {"truncated", R"({"vaults":[)", false},
  };
  for (const auto& c : cases) {
    write_config(c.text);
    auto loaded = load_config();
    EXPECT_EQ(loaded.has_value(), c.loads) << c.name;
    if (!c.loads) {
      EXPECT_EQ(loaded.error(), "config parse failed") << c.name;
    }
  }
  write_config(R"({"display_settings":{"fontFamily":"f","fontSize":16}})");
  EXPECT_EQ(get_display_settings().value()->theme, "default");
}

TEST_F(ConfigStore, MalformedFileIsNeverRewritten) {
  write_config("{broken");
  EXPECT_EQ(add_vault("x", home_->path().string()).error(), "config parse failed");
  EXPECT_EQ(touch_vault("/x").error(), "config parse failed");
  EXPECT_EQ(list_vaults().error(), "config parse failed");
  EXPECT_EQ(read_text(config_file()), "{broken");
  write_config("{\"vaults\":\"\xff\"}");
  EXPECT_EQ(list_vaults().error(), "config read failed");
}

TEST_F(ConfigStore, AddVaultCanonicalisesAndReplaces) {
  TempDir a, b;
  fs::create_directory(a / "sub");
  fs::create_symlink(a.path(), b / "link");
  ASSERT_TRUE(add_vault("A", a.path().string()).has_value());
  ASSERT_TRUE(save_last_session(a.path().string(), (a / "x.md").string()).has_value());
  ASSERT_TRUE(add_vault("B", b.path().string()).has_value());
  // Same folder through a link, "..", and a trailing slash: one entry, moved to the front, lastFile lost.
  auto again = add_vault("A2", (b.path() / "link" / "sub" / ".." / "").string());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->path, a.path().string());
  auto vaults = list_vaults().value();
  ASSERT_EQ(vaults.size(), 2u);
  EXPECT_EQ(vaults[0].name, "A2");
  EXPECT_FALSE(vaults[0].lastFile.has_value());
  EXPECT_EQ(vaults[1].name, "B");

  EXPECT_EQ(add_vault("f", a.write("file.md").string()).error(), "path is not a directory");
  EXPECT_EQ(add_vault("m", (a / "missing").string()).error(), "invalid path");
}

TEST_F(ConfigStore, TouchOrdersNewestFirstEvenWithoutMatch) {
  write_config(R"({"vaults":[
    {"name":"old","path":"/old","lastOpenedAt":1},
    {"name":"new","path":"/new","lastOpenedAt":3},
    {"name":"mid1","path":"/mid1","lastOpenedAt":2},
    {"name":"mid2","path":"/mid2","lastOpenedAt":2}]})");
  ASSERT_TRUE(touch_vault("/unknown").has_value());
  auto names = [] {
    std::vector<std::string> out;
    auto vaults = list_vaults().value();
    for (const auto& v : vaults) out.push_back(v.name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"new", "mid1", "mid2", "old"}));
  ASSERT_TRUE(touch_vault("/old").has_value());
  EXPECT_EQ(names().front(), "old");
}

TEST_F(ConfigStore, RemoveRenameAndSessionMatchExactText) {
  write_config(R"({"vaults":[{"name":"a","path":"/a","lastOpenedAt":1}]})");
  EXPECT_TRUE(remove_vault("/A").has_value());
  EXPECT_EQ(list_vaults().value().size(), 1u);
  EXPECT_EQ(rename_vault("/a/", "x").error(), "vault not found");
  ASSERT_TRUE(rename_vault("/a", "").has_value());
  EXPECT_EQ(list_vaults().value()[0].name, "");

  ASSERT_TRUE(save_last_session("/a", "/a/doc.md").has_value());
  EXPECT_EQ(list_vaults().value()[0].lastFile.value(), "/a/doc.md");
  ASSERT_TRUE(save_last_session("/elsewhere", "/e/x.md").has_value());
  EXPECT_EQ(get_last_session().value()->vaultPath, "/elsewhere");
  EXPECT_EQ(list_vaults().value()[0].lastFile.value(), "/a/doc.md");

  ASSERT_TRUE(remove_vault("/a").has_value());
  EXPECT_TRUE(list_vaults().value().empty());
  EXPECT_EQ(get_last_session().value()->vaultPath, "/elsewhere") << "removing a vault keeps the session";
}

TEST_F(ConfigStore, PathsWithANulCharacterAreRefused) {
  TempDir v;
  v.mkdir("etc");
  const std::string cut = v.path().string() + std::string("\0/etc", 5);
  EXPECT_EQ(add_vault("v", cut).error(), "invalid path");
  EXPECT_TRUE(list_vaults().value().empty());
  EXPECT_EQ(create_vault_folder(cut, "新书架").error(), "invalid parent");
  EXPECT_EQ(testing::entries_of(v.path()), std::vector<std::string>{"etc"});
  EXPECT_EQ(testing::entries_of(v / "etc"), std::vector<std::string>{});
}

TEST(ConfigStart, RemovesTemporaryFilesOfKilledSavesAtStart) {
  TempDir home;
  std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                         {"XDG_DATA_HOME", (home / "data").string()},
                                         {"XDG_CONFIG_HOME", (home / "config").string()}};
  home.write("data/Velmar/vaults.json", R"({"vaults":[]})");
  const std::vector<std::string> leftovers = {"vaults.json.tmp-1718000000123456789", "export-templates.json.tmp-42",
                                              ".velmar-tmp-1718000000123456789-77-0"};
  for (const auto& name : leftovers) home.write("data/Velmar/" + name, "{\"vaults\":[");
  home.write("data/Velmar/mcp-token", "secret");
  testing::Harness h(env);
  EXPECT_EQ(h.call("list_vaults")["ok"], core::json::array());
  EXPECT_EQ(testing::entries_of(home / "data/Velmar"), (std::vector<std::string>{"mcp-token", "vaults.json"}));
}

TEST_F(ConfigStore, CreateVaultFolder) {
  TempDir parent;
  EXPECT_EQ(create_vault_folder(parent.path().string(), "CON").error(), "reserved name");
  EXPECT_EQ(create_vault_folder(parent.path().string(), "a,b").error(), "invalid name");
  EXPECT_EQ(create_vault_folder((parent / "missing").string(), "x").error(), "invalid parent");
  EXPECT_EQ(create_vault_folder(parent.write("file").string(), "x").error(), "invalid parent");
  EXPECT_EQ(std::distance(fs::directory_iterator(parent.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(create_vault_folder(parent.path().string(), "书架").value(), (parent / "书架").string());
  EXPECT_TRUE(fs::is_directory(parent / "书架"));
  EXPECT_EQ(create_vault_folder(parent.path().string(), "书架").error(), "folder already exists");
}

TEST_F(ConfigStore, PoisonedLockRefusesEveryLaterChange) {
  // Runs in a forked child so the poisoned lock never reaches other tests.
  EXPECT_EXIT(
      {
        try {
          (void)with_config_lock([]() -> Result<void> { throw std::runtime_error("holder failed"); });
        } catch (...) {
        }
        bool poisoned = touch_vault("/x").error() == "config lock poisoned" &&
                        save_last_session("/a", "/b").error() == "config lock poisoned";
        std::exit(poisoned ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConfigMigration, CopiesPlainFilesOnlyIntoAMissingFolder) {
  TempDir t;
  t.write("old/vaults.json", "{}");
  t.write("old/mcp-token", "abc");
  t.write("old/sub/inner", "x");
  fs::create_symlink(t / "old/vaults.json", t / "old/link");
  fs::permissions(t / "old/mcp-token", fs::perms::owner_read | fs::perms::owner_write);
  migrate_legacy_dir(t / "old", t / "new");
  EXPECT_EQ(read_text(t / "new/vaults.json"), "{}");
  EXPECT_EQ(read_text(t / "new/mcp-token"), "abc");
  EXPECT_EQ(fs::status(t / "new/mcp-token").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(t / "new/sub"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "new/link")));
  EXPECT_TRUE(fs::exists(t / "old/vaults.json")) << "the old folder stays";

  fs::remove(t / "new/mcp-token");
  migrate_legacy_dir(t / "old", t / "new");
  EXPECT_FALSE(fs::exists(t / "new/mcp-token")) << "an existing new folder stops the migration";
}

TEST(ConfigMigration, RunsOncePerProcessThroughTheHarness) {
  TempDir home;
  home.write("Documents/Velmar/vaults.json", R"({"vaults":[{"name":"old","path":"/o","lastOpenedAt":5}]})");
  std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                         {"XDG_DATA_HOME", (home / "data").string()},
                                         {"XDG_CONFIG_HOME", (home / "config").string()}};
  {
    testing::Harness h(env);
    auto r = h.call("list_vaults");
    ASSERT_EQ(r["ok"].size(), 1u) << r.dump();
    fs::remove(home / "data/Velmar/vaults.json");
    EXPECT_EQ(h.call("list_vaults")["ok"].size(), 0u);
  }
  testing::Harness second(env);
  EXPECT_EQ(second.call("list_vaults")["ok"].size(), 0u) << "a later start does not copy again";
}

}  // namespace
}  // namespace velmar::config
