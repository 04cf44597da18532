/*
 * Checks how one display name is chosen from a font's localized names, using fixed tables, and
 * then checks the real font list returned through the harness, which needs DejaVu Sans installed.
 */
#include <algorithm>

#include "output/system_fonts.h"
#include "test_support.h"

namespace velmar::testing {
namespace {

using output::LocalizedName;

// Language tags match regardless of case and of dash or underscore. A user of zh-tw also gets a
// plain zh name, and en-us counts as English.
TEST(SystemFonts, PicksTheUsersNameThenEnglishThenTheFirst) {
  struct Case {
    std::vector<LocalizedName> names;
    std::string user;
    std::string expected;
  } cases[] = {
      {{{"en", "Source Han Serif SC"}, {"zh-cn", "思源宋体"}}, "zh-cn", "思源宋体"},
      {{{"en", "Source Han Serif SC"}, {"zh-cn", "思源宋体"}}, "zh_CN", "思源宋体"},
      {{{"en", "Source Han Serif SC"}, {"zh-CN", "思源宋体"}}, "ZH-cn", "思源宋体"},
      {{{"en", "DejaVu Sans"}}, "zh-cn", "DejaVu Sans"},
      {{{"ja", "游明朝"}, {"en-us", "Yu Mincho"}}, "zh-cn", "Yu Mincho"},
      {{{"ja", "游明朝"}, {"en", "Yu Mincho"}}, "", "Yu Mincho"},
      {{{"ja", "游明朝"}, {"ko", "유명조"}}, "zh-cn", "游明朝"},
      {{{"en", "Noto Serif"}, {"zh", "思源"}}, "zh-tw", "思源"},
      {{{"", "Unnamed Lang"}}, "en", "Unnamed Lang"},
  };
  for (const auto& c : cases) EXPECT_EQ(output::pick_family_name(c.names, c.user), c.expected) << c.user;
}

TEST(SystemFonts, ListIsSortedByBytesAndUnique) {
  Harness harness;
  auto answer = harness.call("list_system_fonts");
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  auto names = answer["ok"].get<std::vector<std::string>>();
  ASSERT_FALSE(names.empty());
  EXPECT_TRUE(std::ranges::is_sorted(names));  // std::string compares bytes as unsigned
  // adjacent_find compares only neighbours, so it proves there are no duplicates only because the
  // list is sorted.
  EXPECT_EQ(std::ranges::adjacent_find(names), names.end());
  EXPECT_NE(std::ranges::find(names, "DejaVu Sans"), names.end());
}

}  // namespace
}  // namespace velmar::testing
