// The bridge's commands through the harness: configuration, export files, templates, and a
// relay answered the way the page answers it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>

#include "test_support.h"

namespace velmar::testing {
namespace {

// Gives each test a home of its own, so that no configuration, token or template file of the real
// user is read or changed.
class BridgeCommands : public IsolatedHome {
 protected:
  // The XDG variables are set beside HOME because they take precedence over the folders derived
  // from it; one inherited from the developer's session would lead the host elsewhere.
  std::map<std::string, std::string> env() const {
    return {{"HOME", home_->path().string()},
            {"XDG_DATA_HOME", (home_->path() / "data").string()},
            {"XDG_CONFIG_HOME", (home_->path() / "config").string()}};
  }
};

TEST_F(BridgeCommands, ConfigDefaultsAndSavesIntoTheSharedFile) {
  Harness h(env());
  EXPECT_EQ(h.call("mcp_bridge_get_config")["ok"], (json{{"enabled", false}, {"port", 17321}}));
  // Has to be checked before the first save: answering the defaults must not create the file.
  EXPECT_FALSE(fs::exists(config_file()));

  EXPECT_EQ(h.call("mcp_bridge_set_config", json{{"cfg", {{"enabled", true}, {"port", 18000}}}})["ok"], nullptr);
  EXPECT_EQ(h.call("mcp_bridge_get_config")["ok"], (json{{"enabled", true}, {"port", 18000}}));
  auto stored = json::parse(read_text(config_file()));
  EXPECT_EQ(stored["mcp_bridge"], (json{{"enabled", true}, {"port", 18000}}));
  EXPECT_EQ(h.call("mcp_bridge_status")["ok"], (json{{"running", false}, {"port", nullptr}}))
      << "saving the configuration must not start the bridge";

  // A record without its port is refused while the arguments are decoded, so no default is filled
  // in for it.
  EXPECT_EQ(h.call("mcp_bridge_set_config", json{{"cfg", {{"enabled", true}}}})["err"],
            "invalid args `cfg` for command `mcp_bridge_set_config`: missing field `port`");
  // A lone "{" is unfinished JSON. Reading and saving must both fail on it, since a save that
  // started afresh would wipe whatever else the shared file held.
  home_->write("data/Velmar/vaults.json", "{");
  EXPECT_EQ(h.call("mcp_bridge_get_config")["err"], "config parse failed");
  EXPECT_EQ(h.call("mcp_bridge_set_config", json{{"cfg", {{"enabled", false}, {"port", 1}}}})["err"], "config parse failed");
  EXPECT_EQ(read_text(config_file()), "{");
}

TEST_F(BridgeCommands, WriteExportPutsFilesIntoTheVaultsExportsFolder) {
  TempDir vault;
  Harness h(env());
  // The zero byte and 0xff, which is not valid UTF-8, show that the data is written as raw bytes
  // and not as text.
  json data = json::array({0x50, 0x4b, 0, 0xff});
  json written = h.call("mcp_write_export", json{{"vaultRoot", vault.path().string()}, {"filename", "报告.docx"}, {"data", data}});
  EXPECT_EQ(written["ok"], (vault.path() / ".exports" / "报告.docx").string());
  // The length 4 is needed because the literal contains a NUL, where a plain C string would end
  // after "PK".
  EXPECT_EQ(read_text(vault / ".exports/报告.docx"), std::string("PK\0\xff", 4));
  EXPECT_EQ(read_text(vault / ".exports/.gitignore"), "*\n");

  // Stands for a user's own edit, which the next export must leave as it is.
  vault.write(".exports/.gitignore", "keep\n");
  // One byte replaces four, so leftovers of the longer file would show up in the comparison below.
  h.call("mcp_write_export", json{{"vaultRoot", vault.path().string()}, {"filename", "报告.docx"}, {"data", json::array({1})}});
  EXPECT_EQ(read_text(vault / ".exports/.gitignore"), "keep\n");
  EXPECT_EQ(read_text(vault / ".exports/报告.docx"), "\x01") << "an existing export is replaced";

  // An existing path that is no folder: it resolves as a root, and the failure comes later, when
  // the exports folder is made.
  vault.write("plain.txt", "x");
  struct Case {
    std::string root;
    std::string filename;
    std::string error;
  };
  // Two dots are refused even inside a name, as in "a..b.docx". The empty name passes the name
  // check and fails at the write, where the target is the exports folder itself.
  const Case cases[] = {
      {vault.path().string(), "a..b.docx", "invalid filename"},
      {vault.path().string(), "../a.docx", "invalid filename"},
      {vault.path().string(), "sub/a.docx", "invalid filename"},
      {vault.path().string(), "sub\\a.docx", "invalid filename"},
      {vault.path().string(), std::string("a\0b", 3), "invalid filename"},
      {(vault.path() / "missing").string(), "a.docx", "invalid vault"},
      {(vault.path() / "plain.txt").string(), "a.docx", "create dir: Not a directory (os error 20)"},
      {vault.path().string(), "", "write: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.call("mcp_write_export", json{{"vaultRoot", c.root}, {"filename", c.filename}, {"data", json::array()}})["err"],
              c.error)
        << c.filename;
  }
  // This is where "../a.docx" would have landed when joined to the exports folder.
  EXPECT_FALSE(fs::exists(vault / "a.docx"));
}

// Covers a link in two places: first as the exports folder itself, then as the export file inside
// a real folder.
TEST_F(BridgeCommands, WriteExportNeverFollowsAPlantedLinkOutOfTheVault) {
  TempDir vault, elsewhere;
  Harness h(env());
  auto write = [&](const char* filename) {
    return h.call("mcp_write_export", json{{"vaultRoot", vault.path().string()}, {"filename", filename}, {"data", {1, 2}}});
  };
  fs::path victim = elsewhere.write("out.docx", "theirs");
  fs::create_directory_symlink(elsewhere.path(), vault / ".exports");
  EXPECT_EQ(write("new.docx")["err"], "create dir: Permission denied (os error 13)");
  // Comparing the whole listing also catches stray files that a check for new.docx alone would
  // miss.
  EXPECT_EQ(entries_of(elsewhere.path()), std::vector<std::string>{"out.docx"}) << "no export and no .gitignore there";

  // Removes the link and not the folder it points to, so the victim file is still there for the
  // second half.
  fs::remove(vault / ".exports");
  vault.mkdir(".exports");
  fs::create_symlink(victim, vault / ".exports/out.docx");
  EXPECT_EQ(write("out.docx")["err"], "write: Permission denied (os error 13)");
  EXPECT_EQ(read_text(victim), "theirs");
  // The link must survive: the write is refused, not carried out by putting a new file in the
  // link's place.
  EXPECT_TRUE(fs::is_symlink(vault / ".exports/out.docx"));
}

TEST_F(BridgeCommands, TemplatesCommandsShareTheFileWithTheHttpRoutes) {
  Harness h(env());
  EXPECT_EQ(h.call("mcp_bridge_get_templates")["ok"], (json{{"templates", json::array()}}));
  // The settings object has to come back unchanged, as the comparison with the whole file shows.
  json file = {{"templates", {{{"name", "卡片"}, {"format", "xhs-pic"}, {"createdAt", 1}, {"settings", {{"w", 1080}}}}}}};
  EXPECT_EQ(h.call("mcp_bridge_set_templates", json{{"file", file}})["ok"], nullptr);
  EXPECT_EQ(h.call("mcp_bridge_get_templates")["ok"], file);
  // The template has a name but no format, so decoding stops before anything is stored.
  EXPECT_EQ(h.call("mcp_bridge_set_templates", json{{"file", {{"templates", {{{"name", "x"}}}}}}})["err"],
            "invalid args `file` for command `mcp_bridge_set_templates`: missing field `format`");
  EXPECT_EQ(h.call("mcp_bridge_get_templates")["ok"], file) << "a refused save changes nothing";

  // The byte 0xff cannot occur in UTF-8, so the failure is reported by the read and not by the
  // JSON parser.
  home_->write("data/Velmar/export-templates.json", "\xff");
  EXPECT_EQ(h.call("mcp_bridge_get_templates")["err"], "read: stream did not contain valid UTF-8");
}

TEST_F(BridgeCommands, AnswerRecordsAreDecodedStrictly) {
  Harness h(env());
  struct Case {
    std::string cmd;
    json done;
    std::string error;
  };
  // Each record breaks one rule: a required field left out, a number out of range, or a value of
  // the wrong type.
  const Case cases[] = {
      {"mcp_export_done", json{{"reqId", "a"}}, "missing field `ok`"},
      {"mcp_export_done", json{{"reqId", "a"}, {"ok", true}, {"count", -1}}, "invalid value: integer `-1`, expected u32"},
      {"mcp_export_done", json{{"reqId", "a"}, {"ok", "yes"}}, "invalid type: string \"yes\", expected a boolean"},
      {"mcp_active_done", json{{"vault", "v"}}, "missing field `reqId`"},
      {"mcp_active_done", json{{"reqId", "a"}, {"title", 3}}, "invalid type: integer `3`, expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.call(c.cmd, json{{"done", c.done}})["err"], "invalid args `done` for command `" + c.cmd + "`: " + c.error);
  }
  // A null count and an unknown field are both accepted. The record decodes, and the error is now
  // about the id, because no export is waiting for "a".
  EXPECT_EQ(h.call("mcp_export_done", json{{"done", {{"reqId", "a"}, {"ok", true}, {"count", nullptr}, {"extra", 1}}}})["err"],
            "unknown req_id");
}

TEST_F(BridgeCommands, AnExportRelayedThroughTheHarness) {
  Harness h(env());
  // Port 0 lets the system pick a free port, so the number is read back from the answer and
  // compared with the endpoint file.
  json started = h.call("mcp_bridge_start", json{{"port", 0}});
  ASSERT_TRUE(started.contains("ok")) << started;
  std::string endpoint = read_text(data_dir() / "mcp-endpoint");
  std::string token = read_text(data_dir() / "mcp-token");
  EXPECT_EQ(endpoint, "127.0.0.1:" + std::to_string(started["ok"]["port"].get<int>()));

  // The request runs on its own thread because it is answered only after this thread has sent
  // mcp_export_done; posting from here would block the test.
  auto reply = std::async(std::launch::async, [&] {
    httplib::Client c("127.0.0.1", std::stoi(endpoint.substr(endpoint.find(':') + 1)));
    // Longer than the 30 seconds allowed for the event below, so the client does not give up
    // first.
    c.set_read_timeout(60, 0);
    return c.Post("/export", {{"X-Velmar-Token", token}},
                  R"({"path":"笔记/a.md","format":"word","vault":"D:\\书架","preset":{"kind":"default"}})", "application/json");
  });
  std::optional<json> event;
  while (!event) {
    auto line = h.read_line(30000);
    ASSERT_TRUE(line) << "no export event";
    // Lines that are not events are skipped until the export request arrives.
    if (line->contains("event")) event = line;
  }
  EXPECT_EQ((*event)["event"], "mcp:export-request");
  // The raw request body and this literal both spell a single backslash, one escaped for JSON and
  // the other for C++.
  EXPECT_EQ((*event)["payload"]["vault"], "D:\\书架");
  // The id from the event must be sent back, since it ties this answer to the waiting request.
  json done = {{"reqId", (*event)["payload"]["reqId"]}, {"ok", true}, {"outputPath", "D:\\书架\\.exports\\a.docx"}};
  EXPECT_EQ(h.call("mcp_export_done", json{{"done", done}})["ok"], nullptr);
  auto r = reply.get();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The page answered with backslashes; the HTTP client gets the same path with forward slashes.
  EXPECT_EQ(r->body, R"({"ok":true,"outputPath":"D:/书架/.exports/a.docx"})");
  // The first answer used up the request, so repeating it finds nothing waiting.
  EXPECT_EQ(h.call("mcp_export_done", json{{"done", done}})["err"], "unknown req_id");

  EXPECT_EQ(h.call("mcp_bridge_stop")["ok"], nullptr);
  // Stopping the bridge must take the token file away with it.
  EXPECT_FALSE(fs::exists(data_dir() / "mcp-token"));
}

}  // namespace
}  // namespace velmar::testing
