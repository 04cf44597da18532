/*
 * Checks the way of a command from its name and JSON arguments to its answer. A Router finds the
 * command, checks the arguments against the declared list and runs the body if they pass; refusals
 * and thrown exceptions come back as error text. Dispatched synchronous commands queue up for one
 * worker thread and answer through a callback. The catalogue and open_url tests fill a router with
 * the real commands, for which an event sink and a pending slot must exist first. Addresses that
 * would be accepted go straight to check_openable_url, so that no test opens anything.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "app/catalogue.h"
#include "app/commands/command_support.h"
#include "app/commands/openable_url.h"
#include "test_support.h"

namespace velmar::app {
namespace {

using core::json;

// The real commands need somewhere to send events; these tests do not look at them, so they are
// dropped.
class NullEvents : public EventSink {
 public:
  void emit(std::string_view, const json&) override {}
};

TEST(Router, UnknownCommandAndArgumentRejectionsNameKeyAndCommand) {
  Router router;
  int calls = 0;
  // The counter shows whether this body ever ran for arguments that should have been refused.
  router.add_sync("read_file", {string_arg("vaultRoot"), string_arg("path")}, [&](const Args&) -> CommandResult {
    ++calls;
    return json(nullptr);
  });
  router.add_sync("mcp_bridge_start", {u16_arg("port")}, [&](const Args& a) -> CommandResult { return a.u16("port"); });
  // A nullable text may be null or missing. The `save` case below leaves `label` out and is still
  // refused for `data` alone.
  router.add_sync("save", {nullable_string_arg("label"), bytes_arg("data")},
                  [&](const Args& a) -> CommandResult { return a.opt_str("label").value_or("none"); });

  struct Case {
    const char* cmd;
    json args;
    std::string error;
  };
  // A null for a required text counts as a missing key. The number cases separate range from type:
  // 70000 is an integer above 65535 and so an invalid value, 80.5 is the wrong type, and 256 is
  // one more than a byte can hold.
  const Case cases[] = {
      {"save_url_image", json::object(), "Command save_url_image not found"},
      {"read_file", json{{"vaultRoot", "/v"}},
       "invalid args `path` for command `read_file`: missing required key path"},
      {"read_file", json{{"vaultRoot", "/v"}, {"path", 5}},
       "invalid args `path` for command `read_file`: invalid type: integer `5`, expected a string"},
      {"read_file", json{{"vaultRoot", nullptr}, {"path", "/p"}},
       "invalid args `vaultRoot` for command `read_file`: missing required key vaultRoot"},
      {"mcp_bridge_start", json{{"port", 70000}},
       "invalid args `port` for command `mcp_bridge_start`: invalid value: integer `70000`, expected u16"},
      {"mcp_bridge_start", json{{"port", 80.5}},
       "invalid args `port` for command `mcp_bridge_start`: invalid type: floating point `80.5`, expected u16"},
      {"save", json{{"data", json::array({1, 256})}},
       "invalid args `data` for command `save`: invalid value: integer `256`, expected u8"},
  };
  for (const auto& c : cases) {
    auto r = router.call(c.cmd, c.args);
    ASSERT_FALSE(r.has_value()) << c.cmd;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(calls, 0) << "a body ran although its arguments were refused";

  EXPECT_EQ(router.call("mcp_bridge_start", json{{"port", 17321}}).value(), 17321);
  EXPECT_EQ(router.call("save", json{{"label", nullptr}, {"data", json::array({0, 255})}}).value(), "none");
  // Keys that were not declared, such as `extra`, are ignored.
  EXPECT_EQ(router.call("read_file", json{{"vaultRoot", "/v"}, {"path", "/p"}, {"extra", 1}}).value(), nullptr);
}

TEST(Router, BodyExceptionBecomesRejectionAndAsyncAnswersLater) {
  Router router;
  router.add_sync("boom", {}, [](const Args&) -> CommandResult { throw std::runtime_error("kaput"); });
  router.add_async("slow", {}, [](const Args&) -> CommandResult { return json("done"); });
  // The text of the exception becomes the error, so a throwing body does not take the caller down.
  EXPECT_EQ(router.call("boom", json::object()).error(), "kaput");
  EXPECT_TRUE(router.is_async("slow"));
  // call() gives the answer directly even for a command registered as asynchronous.
  EXPECT_EQ(router.call("slow", json::object()).value(), "done");
}

TEST(Router, SynchronousCommandsRunInArrivalOrderAwayFromTheCaller) {
  Router router;
  std::mutex mutex;
  std::vector<std::string> ran;
  // Holds the slow body back until the test has dispatched everything and looked at the state in
  // between.
  std::promise<void> release;
  auto released = release.get_future().share();
  std::thread::id caller = std::this_thread::get_id();
  std::set<std::thread::id> threads;
  // Notes the order and the thread of each body. The mutex is shared with the reply callback and
  // the test thread.
  auto record = [&](std::string name) {
    std::lock_guard lock(mutex);
    ran.push_back(std::move(name));
    threads.insert(std::this_thread::get_id());
  };
  router.add_sync("slow", {}, [&](const Args&) -> CommandResult {
    released.wait();  // a long walk of a vault
    record("slow");
    return json(nullptr);
  });
  router.add_sync("quick", {}, [&](const Args&) -> CommandResult {
    record("quick");
    return json(nullptr);
  });
  std::promise<void> all_answered;
  int answers = 0;
  auto reply = [&](CommandResult) {
    std::lock_guard lock(mutex);
    // A promise can be set only once, so it is set exactly at the third answer.
    if (++answers == 3) all_answered.set_value();
  };
  // Each call returns at once, the slow one included: the caller (the window) is never held.
  router.dispatch("slow", json::object(), reply);
  router.dispatch("quick", json::object(), reply);
  router.dispatch("quick", json::object(), reply);
  {
    std::lock_guard lock(mutex);
    // The slow body still waits for `release`, and the quick ones must wait behind it. A quick one
    // that had overtaken it could show up here.
    EXPECT_TRUE(ran.empty());
  }
  release.set_value();
  all_answered.get_future().wait();
  // Read without the lock: each body records before it is answered, and the third answer has
  // arrived. The quick commands come after the slow one although they needed no waiting.
  EXPECT_EQ(ran, (std::vector<std::string>{"slow", "quick", "quick"}));
  // One thread for three commands is what keeps them in order, and it must not be the caller's.
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.contains(caller));
}

TEST(Catalogue, RegistersEveryCommandWithItsKind) {
  NullEvents events;
  PendingOpenSlot pending;
  HostContext context{events, pending};
  Router router;
  register_all_commands(router, context);
  // The complete list: equal sizes together with the lookups below mean that nothing is missing
  // and nothing extra is registered. A new command has to be added here too.
  const std::vector<std::string> expected = {
      "take_pending_open_file", "open_url", "list_vaults", "add_vault", "touch_vault", "remove_vault",
      "rename_vault", "create_vault_folder", "save_last_session", "get_last_session", "save_display_settings",
      "get_display_settings", "scan_vault", "read_file", "write_file", "create_file", "create_dir",
      "rename_node", "move_node", "delete_node", "reveal_in_explorer", "show_in_folder", "save_image_to_vault",
      "copy_file", "write_binary_file", "read_binary_file", "search_vault", "cancel_search", "replace_in_vault", "start_watch",
      "stop_watch", "list_history", "save_snapshot", "save_auto", "get_snapshot_path", "delete_snapshot",
      "restore_from_trash", "purge_from_trash", "open_history_dir", "open_snapshot_dir", "print_html_to_pdf",
      "list_system_fonts", "mcp_bridge_start", "mcp_bridge_stop", "mcp_bridge_status", "mcp_bridge_get_config",
      "mcp_bridge_set_config", "mcp_bridge_open_config_dir", "mcp_bridge_get_templates",
      "mcp_bridge_set_templates", "mcp_export_done", "mcp_active_done", "mcp_write_export", "update_check",
      "update_install", "write_clipboard"};
  auto names = router.names();
  EXPECT_EQ(names.size(), expected.size());
  for (const auto& name : expected) {
    EXPECT_TRUE(router.has(name)) << name;
    // These commands stay out of the single queue. cancel_search has to: search_vault is
    // synchronous, so a cancel queued behind it would run only when the search was over.
    EXPECT_EQ(router.is_async(name), name == "print_html_to_pdf" || name == "list_system_fonts" ||
                                         name == "cancel_search" || name.starts_with("update_"))
        << name;
  }
  auto missing_path = router.call("read_file", json{{"vaultRoot", "/v"}});
  EXPECT_EQ(missing_path.error(), "invalid args `path` for command `read_file`: missing required key path");
}

TEST(OpenUrl, RefusesEverythingButWebAndMailAddresses) {
  NullEvents events;
  PendingOpenSlot pending;
  HostContext context{events, pending};
  Router router;
  register_all_commands(router, context);
  // A text without a scheme, such as a bare path, is an invalid url. `http:relative` has an
  // allowed scheme but no host and is refused with the scheme message.
  const std::pair<const char*, const char*> refused[] = {
      {"file:///etc/passwd", "url scheme not allowed"},
      {"/usr/bin/xterm", "invalid url"},
      {"javascript:alert(1)", "url scheme not allowed"},
      {"http:relative", "url scheme not allowed"},
      {"not a url", "invalid url"},
  };
  for (const auto& [url, error] : refused) {
    auto r = router.call("open_url", json{{"url", url}});
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error(), error) << url;
  }
}

TEST(OpenUrl, JudgesTheSyntaxItselfWhateverBytesTheEscapesHold) {
  // Checked without opening anything: these would start the desktop's browser or mail program.
  for (const char* url : {"http://www.baidu.com/s?wd=%C7%E0%B7%AB", "https://zh.wikipedia.org/wiki/青帆#历史",
                          "HTTPS://Example.COM", "http://user:pw@host:8080/a?b=c", "http://[::1]:8000/",
                          "http://192.168.0.1", "mailto:someone@example.com?subject=%C7%E0", "mailto:"}) {
    // `%C7%E0` is not valid UTF-8 once decoded, yet each escape is well formed, and that is what
    // counts. Unescaped Chinese characters pass as well, and `mailto:` may be empty although
    // `http:` needs a host.
    EXPECT_TRUE(check_openable_url(url).has_value()) << url;
  }
  // `invalid url` stands for broken syntax: a space, a line break, an escape without two hex
  // digits, a raw byte that is not UTF-8, or a scheme that is empty or starts with a digit. The
  // other message covers schemes outside the list and also web addresses with no host, a port like
  // `8o` or an unclosed bracket.
  const std::pair<const char*, const char*> refused[] = {
      {"http://exa mple.com", "invalid url"},
      {"http://a.com/\nx", "invalid url"},
      {"http://a.com/%G0", "invalid url"},
      {"http://a.com/%C", "invalid url"},
      {"http://a.com/\xff", "invalid url"},
      {"", "invalid url"},
      {":x", "invalid url"},
      {"1http://a.com", "invalid url"},
      {"http:", "url scheme not allowed"},
      {"http:///path", "url scheme not allowed"},
      {"http://:80/", "url scheme not allowed"},
      {"http://host:8o/", "url scheme not allowed"},
      {"http://[::1/", "url scheme not allowed"},
      {"https//a.com", "invalid url"},
      {"file:///etc/passwd", "url scheme not allowed"},
      {"JavaScript:alert(1)", "url scheme not allowed"},
      {"data:text/html,<script>", "url scheme not allowed"},
      {"ftp://a.com", "url scheme not allowed"},
      {"smb://server/share", "url scheme not allowed"},
  };
  for (const auto& [url, error] : refused) {
    // Calls the check directly, without a router, so both lists in this test meet the same
    // function.
    auto r = check_openable_url(url);
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error(), error) << url;
  }
}

}  // namespace
}  // namespace velmar::app
