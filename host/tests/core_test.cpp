#include <gtest/gtest.h>

#include <map>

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

std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(StrictJson, RefusesNestingBeyondTheLimitWithoutRecursing) {
  EXPECT_TRUE(parse_json_strict(nested(kMaxJsonDepth)).has_value());
  const std::string too_deep[] = {
      nested(kMaxJsonDepth + 1),
      nested(100000),
      "{\"a\":" + nested(kMaxJsonDepth) + "}",
      std::string(100000, '['),  // never closed: refused before the end is reached
  };
  for (const auto& text : too_deep) {
    auto parsed = parse_json_strict(text);
    ASSERT_FALSE(parsed.has_value()) << text.size();
    EXPECT_EQ(parsed.error(), "nesting deeper than 512 levels");
  }
  // Within the limit the value can be copied, compared and written like any other.
  json deepest = *parse_json_strict(nested(kMaxJsonDepth, "1"));
  json copy = deepest;
  EXPECT_EQ(copy, deepest);
  EXPECT_EQ(dump_compact(copy), nested(kMaxJsonDepth, "1"));
}

TEST(JsonWithBytes, ByteArraysInTheHolderAreTakenOutAsBytes) {
  struct Case {
    std::string name;
    std::string text;
    std::map<std::string, std::vector<std::uint8_t>> bytes;
    std::string rest;
  };
  const Case cases[] = {
      {"plain", R"({"cmd":"w","args":{"path":"/p","data":[0,1,255]}})", {{"data", {0, 1, 255}}},
       R"({"cmd":"w","args":{"path":"/p"}})"},
      {"spaces", "{\"args\":{\"data\":[ 7 ,\n8\t, 9 ]}}", {{"data", {7, 8, 9}}}, R"({"args":{}})"},
      {"two arrays, args first", R"({"args":{"a":[1],"b":[2,3]},"cmd":"x"})", {{"a", {1}}, {"b", {2, 3}}},
       R"({"args":{},"cmd":"x"})"},
      // Anything that is not a plain run of bytes stays JSON, exactly as written.
      {"empty", R"({"args":{"data":[]}})", {}, R"({"args":{"data":[]}})"},
      {"too large", R"({"args":{"data":[1,256]}})", {}, R"({"args":{"data":[1,256]}})"},
      {"fraction", R"({"args":{"data":[1,2.5]}})", {}, R"({"args":{"data":[1,2.5]}})"},
      {"exponent", R"({"args":{"data":[1e2]}})", {}, R"({"args":{"data":[100.0]}})"},
      {"negative", R"({"args":{"data":[-1]}})", {}, R"({"args":{"data":[-1]}})"},
      {"mixed", R"({"args":{"data":[1,"a"]}})", {}, R"({"args":{"data":[1,"a"]}})"},
      {"nested", R"({"args":{"data":[[1]]}})", {}, R"({"args":{"data":[[1]]}})"},
      {"deeper", R"({"args":{"rec":{"data":[1]}}})", {}, R"({"args":{"rec":{"data":[1]}}})"},
      {"other member", R"({"id":[1,2],"args":{}})", {}, R"({"id":[1,2],"args":{}})"},
      {"not an object", R"({"args":[[1,2]]})", {}, R"({"args":[[1,2]]})"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_with_bytes(c.text, "args");
    ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error();
    EXPECT_EQ(dump_compact(parsed->value), c.rest) << c.name;
    std::map<std::string, std::vector<std::uint8_t>> got;
    for (const auto& [key, array] : parsed->bytes) got[key].assign(array.bytes.begin(), array.bytes.end());
    EXPECT_EQ(got, c.bytes) << c.name;
  }
}

TEST(JsonWithBytes, MalformedArraysFailAsTheyWouldWithoutTheShortcut) {
  for (const char* text : {R"({"args":{"data":[1,2,]}})", R"({"args":{"data":[01]}})", R"({"args":{"data":[1 2]}})",
                           R"({"args":{"data":[1,2})", R"({"args":{"data":[1,2]},"args":{}})",
                           R"({"args":{"data":[1],"data":[2]}})", R"({"args":{"data":[1,2]}} x)"}) {
    auto with_bytes = parse_json_with_bytes(text, "args");
    EXPECT_FALSE(with_bytes.has_value()) << text;
    EXPECT_FALSE(parse_json_strict(text).has_value()) << text;
  }
}

TEST(StrictJson, LimitedPrettyTextStopsAtItsLimit) {
  json small = *parse_json_strict(R"({"a":[1,{"b":null}]})");
  EXPECT_EQ(dump_pretty_limited(small, 1000).value(), dump_pretty(small));
  std::string exact = dump_pretty(small);
  EXPECT_TRUE(dump_pretty_limited(small, exact.size()).has_value());
  EXPECT_EQ(dump_pretty_limited(small, exact.size() - 1).error(), "text larger than " + std::to_string(exact.size() - 1) + " bytes");
  // A few kilobytes of nesting indent to half a megabyte; writing stops at the limit instead.
  json deep = *parse_json_strict(nested(500, "0,0,0,0,0,0,0,0,0,0"));
  EXPECT_FALSE(dump_pretty_limited(deep, 1 << 18).has_value());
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
