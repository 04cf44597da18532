// The harness's line protocol against hostile and heavy input: nesting far beyond any record, and
// byte arrays of several megabytes in their JSON form.
#include <gtest/gtest.h>

#include "test_support.h"

namespace velmar::testing {
namespace {

// Opens and closes the same number of arrays, so deep(2) is "[[]]". The text is valid JSON at any
// depth, which leaves depth as the only ground for refusing it.
std::string deep(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// The nest sits inside an object, an array and another object, so the whole text is three levels
// deeper than the depth passed in.
std::string nested_templates(std::size_t depth) {
  return R"({"templates":[{"name":"a","format":"word","createdAt":1,"settings":)" + deep(depth) + "}]}";
}

class HarnessProtocol : public IsolatedHome {};

TEST_F(HarnessProtocol, DeepLinesAreRefusedAndTheHarnessGoesOn) {
  Harness harness;  // in the private home set up for this test
  // The last line never closes its 600 brackets. It must still get the nesting error, so the limit
  // has to trip while reading inwards, before the mismatched braces are reached.
  const std::string lines[] = {
      deep(100000),
      R"({"id":1,"cmd":"list_vaults","args":{"x":)" + deep(100000) + "}}",
      R"({"id":2,"cmd":"mcp_bridge_set_templates","args":{"file":)" + nested_templates(100000) + "}}",
      R"({"id":3,"cmd":"save_display_settings","args":{"settings":)" + std::string(600, '[') + "}}",
  };
  for (const auto& line : lines) {
    harness.send_raw(line);
    auto answer = harness.read_line();
    ASSERT_TRUE(answer) << "the harness ended on a line of " << line.size() << " bytes";
    // The id is null even for the lines that carry 1, 2 or 3, because a refused line is answered
    // without its id.
    EXPECT_EQ(*answer, (json{{"id", nullptr}, {"err", "bad request: nesting deeper than 512 levels"}}));
  }
  EXPECT_EQ(harness.call("list_vaults")["ok"], json::array());
  // The third line asked for templates to be stored, so a file here would mean the command ran
  // despite the refusal.
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "export-templates.json"));

  // Files the host reads are held to the same limit.
  home_->write("data/Velmar/vaults.json", R"({"vaults":[],"display_settings":{"customTheme":)" + deep(100000) + "}}");
  home_->write("data/Velmar/export-templates.json", nested_templates(100000));
  EXPECT_EQ(harness.call("list_vaults")["err"], "config parse failed");
  EXPECT_EQ(harness.call("mcp_bridge_get_templates")["err"], "parse: nesting deeper than 512 levels");
}

TEST_F(HarnessProtocol, ByteArraysInTheirJsonFormReachTheDisk) {
  Harness harness;  // in the private home set up for this test
  TempDir out;
  std::string bytes(3 << 20, '\0');
  // Since 7 and 256 share no factor, each run of 256 positions holds every byte value once;
  // position 37 gives 259 % 256 = 3.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) % 256);
  json data = json::array();
  // Reading through unsigned char keeps upper values positive: position 19 holds 133, which a
  // signed char would turn into -123.
  for (unsigned char b : bytes) data.push_back(b);
  auto written = harness.call("write_binary_file", json{{"path", (out / "a.bin").string()}, {"data", data}});
  EXPECT_EQ(written["ok"], nullptr) << written;
  EXPECT_EQ(read_text(out / "a.bin"), bytes);

  struct Case {
    std::string name;
    json args;
    std::string error;
  };
  const Case refused[] = {
      {"past a byte", json{{"path", (out / "b.bin").string()}, {"data", {1, 256}}},
       "invalid args `data` for command `write_binary_file`: invalid value: integer `256`, expected u8"},
      {"not numbers", json{{"path", (out / "b.bin").string()}, {"data", {1, "x"}}},
       "invalid args `data` for command `write_binary_file`: invalid type: string \"x\", expected u8"},
      {"bytes where text belongs", json{{"path", {1, 2}}, {"data", {1}}},
       "invalid args `path` for command `write_binary_file`: invalid type: sequence, expected a string"},
      {"missing", json{{"path", (out / "b.bin").string()}},
       "invalid args `data` for command `write_binary_file`: missing required key data"},
  };
  for (const auto& c : refused) {
    auto answer = harness.call("write_binary_file", c.args);
    EXPECT_EQ(answer["err"], c.error) << c.name;
  }
  // Two bad arrays start with a valid 1, so writing before the whole array was checked would leave
  // this file behind.
  EXPECT_FALSE(std::filesystem::exists(out / "b.bin"));

  // An empty array is an empty file, not a missing argument.
  EXPECT_EQ(harness.call("write_binary_file", json{{"path", (out / "empty.bin").string()}, {"data", json::array()}})["ok"], nullptr);
  EXPECT_EQ(read_text(out / "empty.bin"), "");
}

}  // namespace
}  // namespace velmar::testing
