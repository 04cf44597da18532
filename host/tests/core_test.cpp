#include <gtest/gtest.h>

#include "core/decode.h"
#include "core/json.h"
#include "core/paths.h"
#include "vault/name_check.h"

namespace velmar::core {
namespace {

TEST(StrictJson, RefusesDuplicateMembersAtAnyDepth) {
  EXPECT_TRUE(parse_json_strict(R"({"a":1,"b":{"a":2}})").has_value());
  EXPECT_FALSE(parse_json_strict(R"({"a":1,"a":2})").has_value());
  EXPECT_FALSE(parse_json_strict(R"({"x":[{"k":1,"k":1}]})").has_value());
  EXPECT_FALSE(parse_json_strict("{\"a\":\"\xff\"}").has_value()) << "invalid UTF-8 must not parse";
  EXPECT_FALSE(parse_json_strict(R"({"a":1)").has_value());
}

TEST(StrictJson, DumpReplacesInvalidUtf8) {
  json v = std::string("a\xff");
  EXPECT_EQ(dump_compact(v), "\"a\xEF\xBF\xBD\"");
}

TEST(Decode, FloatKeepsItsShortestTextAndUnsignedRangesHold) {
  EXPECT_EQ(json(*decode_f32(json(1.8))).dump(), "1.8");
  EXPECT_FALSE(decode_f32(json(1e300)).has_value());
  EXPECT_FALSE(decode_unsigned(json(-1), 100, "u32").has_value());
  EXPECT_FALSE(decode_unsigned(json(5.0), 100, "u32").has_value());
  EXPECT_EQ(*decode_unsigned(json(100), 100, "u32"), 100u);
  EXPECT_FALSE(decode_unsigned(json(101), 100, "u32").has_value());
}

TEST(Paths, WindowsDisplayFormAndContainment) {
  EXPECT_EQ(windows_display_path(R"(\\?\C:\Notes\a.md)"), R"(C:\Notes\a.md)");
  EXPECT_EQ(windows_display_path(R"(\\?\UNC\server\share\x)"), R"(\\server\share\x)");
  EXPECT_EQ(windows_display_path(R"(C:\plain)"), R"(C:\plain)");
  EXPECT_TRUE(is_within("/a/b/c", "/a/b"));
  EXPECT_TRUE(is_within("/a/b", "/a/b"));
  EXPECT_TRUE(is_within("/a/b/c", "/a/b/"));
  EXPECT_FALSE(is_within("/a/bc", "/a/b"));
  EXPECT_FALSE(is_within("/a", "/a/b"));
}

TEST(Paths, LossyUtf8) {
  EXPECT_EQ(utf8_lossy("ok 文"), "ok 文");
  EXPECT_EQ(utf8_lossy("a\xc3"), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << "surrogates are not UTF-8";
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
}

TEST(NameCheck, InvalidAndReservedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "invalid name"},          {".", "invalid name"},          {"..", "invalid name"},
      {"a/b", "invalid name"},       {"a\\b", "invalid name"},       {"a,b", "invalid name"},
      {"con.txt", "reserved name"},  {"Aux", "reserved name"},       {"lpt1.md", "reserved name"},
      {"COM9", "reserved name"},     {"nul.tar.gz", "reserved name"},
  };
  for (const auto& [name, error] : cases) EXPECT_EQ(vault::check_new_name(name).value_or("ok"), error) << name;
  for (const char* ok : {"console.md", "com10", "lpt0", "新文件.md", ".hidden", "a..b"}) {
    EXPECT_FALSE(vault::check_new_name(ok).has_value()) << ok;
  }
  EXPECT_EQ(vault::check_new_name(std::string("a\0b", 3)).value_or("ok"), "invalid name");
}

}  // namespace
}  // namespace velmar::core
