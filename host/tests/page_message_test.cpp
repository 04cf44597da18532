// Messages as the page posts them, built on a JavaScript context of their own (no window needed).
#include <gtest/gtest.h>

#include <memory>

#include "platform/linux/shell/page_message.h"

namespace velmar::shell {
namespace {

class PageMessageTest : public ::testing::Test {
 protected:
  PageMessageTest() : context_(jsc_context_new()) {}
  ~PageMessageTest() override { g_object_unref(context_); }

  // The message an expression evaluates to, read the way the shell reads it.
  std::expected<PageMessage, std::string> read(const char* expression) {
    JSCValue* value = jsc_context_evaluate(context_, expression, -1);
    auto message = read_page_message(value);
    g_object_unref(value);
    return message;
  }

  // The typed arrays' references are dropped on the main loop; let it run.
  static void drain_main_loop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  JSCContext* context_;
};

TEST_F(PageMessageTest, TypedArraysArriveAsBytesAndTheRestAsJson) {
  auto m = read("({cmd: 'write_binary_file', args: {path: '/tmp/a.bin', data: new Uint8Array([0, 7, 255]), n: 1.5, "
                "u: undefined, rec: {k: [1, 2]}}})");
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(m->cmd, "write_binary_file");
  EXPECT_EQ(core::dump_compact(m->args), R"({"path":"/tmp/a.bin","n":1.5,"rec":{"k":[1,2]}})");
  ASSERT_EQ(m->bytes.count("data"), 1u);
  const auto& data = m->bytes.at("data").bytes;
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), (std::vector<std::uint8_t>{0, 7, 255}));

  // A view into a larger buffer is read from its own offset; a plain array stays JSON.
  auto view = read("({cmd: 'x', args: {data: new Uint8Array(new Uint8Array([9, 8, 7, 6]).buffer, 1, 2), list: [1, 2]}})");
  ASSERT_TRUE(view.has_value()) << view.error();
  const auto& part = view->bytes.at("data").bytes;
  EXPECT_EQ(std::vector<std::uint8_t>(part.begin(), part.end()), (std::vector<std::uint8_t>{8, 7}));
  EXPECT_EQ(core::dump_compact(view->args), R"({"list":[1,2]})");
  m.value().bytes.clear();
  view.value().bytes.clear();
  drain_main_loop();
}

TEST_F(PageMessageTest, ShapesAndDepthsThatAreRefused) {
  struct Case {
    const char* expression;
    std::string error;
  };
  const Case cases[] = {
      {"42", "invalid message: expected {cmd, args}"},
      {"'list_vaults'", "invalid message: expected {cmd, args}"},
      {"null", "invalid message: expected {cmd, args}"},
      {"[]", "invalid message: expected {cmd, args}"},
      {"({cmd: 5})", "invalid message: expected {cmd, args}"},
      {"({args: {}})", "invalid message: expected {cmd, args}"},
      {"(() => { let v = 0; for (let i = 0; i < 1000; i++) v = [v]; return {cmd: 'list_vaults', args: {x: v}}; })()",
       "invalid message: nesting deeper than 512 levels"},
      {"(() => { let v = 0; for (let i = 0; i < 1000; i++) v = {a: v}; return {cmd: 'x', args: v}; })()",
       "invalid message: nesting deeper than 512 levels"},
  };
  for (const auto& c : cases) {
    auto m = read(c.expression);
    ASSERT_FALSE(m.has_value()) << c.expression;
    EXPECT_EQ(m.error(), c.error) << c.expression;
  }
  // Values JavaScript itself cannot write as JSON (too deep for its own stack, cyclic).
  for (const char* expression :
       {"(() => { let v = 0; for (let i = 0; i < 100000; i++) v = [v]; return {cmd: 'list_vaults', args: {x: v}}; })()",
        "(() => { const a = {}; a.self = a; return {cmd: 'x', args: {a}}; })()"}) {
    auto m = read(expression);
    ASSERT_FALSE(m.has_value()) << expression;
    EXPECT_EQ(m.error().rfind("invalid message: ", 0), 0u) << m.error();
  }
}

TEST_F(PageMessageTest, ArgumentsThatAreNotAnObjectPassAsTheyAre) {
  auto none = read("({cmd: 'list_vaults'})");
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->args, core::json::object());
  auto list = read("({cmd: 'x', args: [1, 2]})");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(core::dump_compact(list->args), "[1,2]");
}

}  // namespace
}  // namespace velmar::shell
