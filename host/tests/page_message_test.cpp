// Messages as the page posts them, built on a JavaScript context of their own (no window needed).
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/linux/shell/page_message.h"

namespace velmar::shell {
namespace {

// Google Test builds a new fixture object for each test, so the context and the uploads never
// carry over from one test to the next. Tests fill `uploads_` first and then call read(), whose
// callback looks ids up in that map.
class PageMessageTest : public ::testing::Test {
 protected:
  PageMessageTest() : context_(jsc_context_new()) {}
  ~PageMessageTest() override { g_object_unref(context_); }

  // The message an expression evaluates to, read the way the shell reads it.
  std::expected<PageMessage, std::string> read(const char* expression) {
    // The length -1 says the text ends at its NUL. The returned value is a reference this method
    // owns. Tests wrap object literals in parentheses because a leading brace would start a block
    // in JavaScript.
    JSCValue* value = jsc_context_evaluate(context_, expression, -1);
    auto message = read_page_message(value, [this](std::string_view id) -> std::optional<core::ByteArray> {
      auto it = uploads_.find(std::string(id));
      if (it == uploads_.end()) return std::nullopt;
      // The span is just a view, so the bytes move into a shared vector whose pointer travels with
      // it. They stay alive after the map entry is erased below.
      auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(it->second));
      uploads_.erase(it);
      return core::ByteArray{std::span<const std::uint8_t>(*bytes), bytes};
    });
    g_object_unref(value);
    return message;
  }

  JSCContext* context_;
  std::map<std::string, std::vector<std::uint8_t>> uploads_;
};

TEST_F(PageMessageTest, UploadedBytesJoinTheArgumentsTheyAreNamedFor) {
  // 0 and 255 are the ends of the byte range, and a 0 would cut the data short if it were handled
  // as a C string.
  uploads_["u1"] = {0, 7, 255};
  auto m = read("({cmd: 'write_binary_file', args: {path: '/tmp/a.bin', n: 1.5, u: undefined, rec: {k: [1, 2]}}, "
                "bytes: {data: 'u1'}})");
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(m->cmd, "write_binary_file");
  // `u` is gone because JSON has no undefined, and the other keys keep the order the page wrote
  // them in.
  EXPECT_EQ(core::dump_compact(m->args), R"({"path":"/tmp/a.bin","n":1.5,"rec":{"k":[1,2]}})");
  ASSERT_EQ(m->bytes.count("data"), 1u);
  const auto& data = m->bytes.at("data").bytes;
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), (std::vector<std::uint8_t>{0, 7, 255}));
  EXPECT_TRUE(uploads_.empty()) << "an upload is taken once";

  // Taken already, or never uploaded.
  for (const char* expression : {"({cmd: 'x', args: {}, bytes: {data: 'u1'}})", "({cmd: 'x', args: {}, bytes: {data: 5}})"}) {
    // The first expression asks again for u1, which the read above removed from the map; the
    // second gives a number where an upload id belongs. Both end in the same error, which names
    // the argument.
    auto again = read(expression);
    ASSERT_FALSE(again.has_value()) << expression;
    EXPECT_EQ(again.error(), "invalid message: no uploaded bytes for `data`");
  }
}

TEST_F(PageMessageTest, ShapesAndDepthsThatAreRefused) {
  struct Case {
    const char* expression;
    std::string error;
  };
  // An array is an object to JavaScript but has no `cmd`, so it fails like a plain number. The two
  // 1000-level values exceed the limit of 512, once through arrays and once through objects.
  const Case cases[] = {
      {"42", "invalid message: expected {cmd, args}"},
      {"'list_vaults'", "invalid message: expected {cmd, args}"},
      {"null", "invalid message: expected {cmd, args}"},
      {"[]", "invalid message: expected {cmd, args}"},
      {"({cmd: 5})", "invalid message: expected {cmd, args}"},
      {"({args: {}})", "invalid message: expected {cmd, args}"},
      {"({cmd: 'x', args: {}, bytes: [1]})", "invalid message: expected {cmd, args}"},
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
    // rfind with position 0 matches at the start or not at all, so this checks the prefix and
    // leaves the rest of the text open.
    EXPECT_EQ(m.error().rfind("invalid message: ", 0), 0u) << m.error();
  }
}

// Missing `args` turn into an empty object, while an array is passed on unchanged: its shape is
// not judged at this stage.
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
