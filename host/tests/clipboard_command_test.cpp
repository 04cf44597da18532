// write_clipboard through the command layer: its argument checks, and what reaches the clipboard.
#include <gtest/gtest.h>

#include <vector>

#include "app/catalogue.h"

namespace velmar::app {
namespace {

using core::json;

class NullEvents : public EventSink {
 public:
  void emit(std::string_view, const json&) override {}
};

class RecordingClipboard : public platform::Clipboard {
 public:
  std::expected<void, std::string> write(platform::ClipboardContent content) override {
    written.push_back(std::move(content));
    if (refuse) return std::unexpected("clipboard refused the content");
    return {};
  }
  std::vector<platform::ClipboardContent> written;
  bool refuse = false;
};

class WriteClipboard : public ::testing::Test {
 protected:
  void SetUp() override { register_all_commands(router, context); }
  NullEvents events;
  PendingOpenSlot pending;
  RecordingClipboard clipboard;
  HostContext context{events, pending, &clipboard};
  Router router;
};

TEST_F(WriteClipboard, RefusesBadArgumentsBeforeTouchingTheClipboard) {
  const std::pair<json, const char*> refused[] = {
      {json::object(), "invalid args `text` for command `write_clipboard`: missing required key text"},
      {json{{"text", nullptr}, {"html", "<p>x</p>"}},
       "invalid args `text` for command `write_clipboard`: missing required key text"},
      {json{{"text", 12}}, "invalid args `text` for command `write_clipboard`: "},
      {json{{"text", "x"}, {"html", true}}, "invalid args `html` for command `write_clipboard`: "},
      {json{{"text", "x"}, {"html", json::array({"<p>"})}}, "invalid args `html` for command `write_clipboard`: "},
  };
  for (const auto& [args, error] : refused) {
    auto r = router.call("write_clipboard", args);
    ASSERT_FALSE(r.has_value()) << args.dump();
    EXPECT_TRUE(r.error().starts_with(error)) << r.error();
  }
  EXPECT_TRUE(clipboard.written.empty());
}

TEST_F(WriteClipboard, HandsHtmlWithItsTextAlternativeOrTextAlone) {
  ASSERT_TRUE(router.call("write_clipboard", json{{"text", "标题\n\n正文"}, {"html", "<h1 style=\"color:#3D2B1F\">标题</h1>"}}));
  ASSERT_TRUE(router.call("write_clipboard", json{{"text", "只有文字"}, {"html", nullptr}}));
  ASSERT_TRUE(router.call("write_clipboard", json{{"text", ""}}));
  ASSERT_EQ(clipboard.written.size(), 3u);
  EXPECT_EQ(clipboard.written[0].text, "标题\n\n正文");
  EXPECT_EQ(clipboard.written[0].html, "<h1 style=\"color:#3D2B1F\">标题</h1>");
  EXPECT_EQ(clipboard.written[1].text, "只有文字");
  EXPECT_FALSE(clipboard.written[1].html.has_value());
  EXPECT_FALSE(clipboard.written[2].html.has_value());
}

TEST_F(WriteClipboard, AnswersTheClipboardsRefusal) {
  clipboard.refuse = true;
  auto r = router.call("write_clipboard", json{{"text", "x"}, {"html", "<p>x</p>"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "clipboard refused the content");
}

TEST(WriteClipboardWithoutDesktop, SaysTheClipboardIsNotAvailable) {
  NullEvents events;
  PendingOpenSlot pending;
  HostContext context{events, pending};
  Router router;
  register_all_commands(router, context);
  auto r = router.call("write_clipboard", json{{"text", "x"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "clipboard not available");
}

}  // namespace
}  // namespace velmar::app
