#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "search/text_scan.h"

namespace velmar::search {
namespace {

// The scans work on sixteen-byte blocks (some four at a time) with a byte-wise tail; every case is
// tried at each place relative to the block edges, with ASCII around it.
template <class Check>
void at_every_offset(const std::string& piece, Check check) {
  for (std::size_t before = 0; before <= 80; ++before) {
    for (std::size_t after : {0, 1, 15, 16, 17, 80}) {
      check(std::string(before, 'a') + piece + std::string(after, 'z'), before);
    }
  }
}

TEST(TextScan, SearchableTextIsUtf8NulIncluded) {
  struct Case {
    std::string piece;
    bool ok;
  } cases[] = {
      {"plain", true},
      {"春天的天空", true},
      {"x\xF0\x9F\x98\x80y", true},              // four bytes
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", true},  // edges of each form
      {"\xEF\xBB\xBF", true},                    // BOM
      {std::string("a\0b", 3), true},            // NUL is a character like any other
      {"\x80", false},                           // lone continuation
      {"\xC3", false},                           // cut off
      {"\xE6\x98", false},
      {"\xF0\x9F\x98", false},
      {"\xC3\x28", false},                       // lead without its continuation
      {"\xE6\x98\xA5\xA5", false},               // one continuation too many
      {"\xC0\xAF", false},                       // overlong two bytes
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},                   // overlong three bytes
      {"\xED\xA0\x80", false},                   // surrogate
      {"\xF0\x8F\xBF\xBF", false},               // overlong four bytes
      {"\xF4\x90\x80\x80", false},               // beyond U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE6\xF0\x9F\x98\x80", false},           // a lead cut short by another lead
  };
  for (const auto& c : cases) {
    at_every_offset(c.piece, [&](const std::string& text, std::size_t before) {
      EXPECT_EQ(is_searchable_text(text), c.ok) << testing::PrintToString(c.piece) << " after " << before;
    });
  }
  EXPECT_TRUE(is_searchable_text(""));
  EXPECT_FALSE(is_searchable_text("\xE6\x98"));                        // cut off by the end, short text
  EXPECT_FALSE(is_searchable_text(std::string(16, 'a') + "\xE6\x98"));  // and right after a block
}

// Code points decoded one by one: the slow and obvious count.
std::uint32_t decoded_utf16_units(std::string_view s) {
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

TEST(TextScan, CountsUtf16UnitsAndLineFeeds) {
  const std::string pieces[] = {"", "abc", "春天", "\xF0\x9F\x98\x80", "é\n\xF0\x9F\x98\x80\n春\n",
                                std::string(300, '\n') + "\xF0\x9F\x98\x80"};
  for (const auto& piece : pieces) {
    at_every_offset(piece, [&](const std::string& text, std::size_t before) {
      EXPECT_EQ(utf16_units(text), decoded_utf16_units(text)) << piece << " after " << before;
      EXPECT_EQ(count_newlines(text), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    });
  }
  // More four-byte characters than one summing round holds per lane.
  std::string emoji;
  for (int i = 0; i < 1000; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_EQ(utf16_units(emoji), 2000u);
}

TEST(TextScan, FindsLiteralsLikeAPlainFind) {
  const std::string needles[] = {"x", "春天", "aab", "天空天", "\xF0\x9F\x98\x80z"};
  const std::string pieces[] = {"春天", "aaab", "aab aab", "天空天空天", "天 天空 天空天", "\xF0\x9F\x98\x80z"};
  for (const auto& needle : needles) {
    for (const auto& piece : pieces) {
      at_every_offset(piece, [&](const std::string& text, std::size_t) {
        for (std::size_t from = 0; from <= text.size() + 1; ++from) {
          ASSERT_EQ(find_literal(text, needle, from), std::string_view(text).find(needle, from))
              << needle << " in " << text << " from " << from;
        }
      });
    }
  }
}

TEST(TextScan, FindsTheFirstByteInARange) {
  struct Range {
    unsigned char lo, hi;
  } ranges[] = {{'0', '9'}, {'0', ':'}, {'a', 'a'}, {0, 0x7F}, {0xE0, 0xFF}};
  const std::string pieces[] = {"", "5", "春天", "a", ":", "/", std::string(1, '\0'), "\x7F\x80"};
  for (auto [lo, hi] : ranges) {
    for (const auto& piece : pieces) {
      at_every_offset(piece, [&](const std::string& padded, std::size_t) {
        for (std::size_t from = 0; from <= padded.size(); ++from) {
          auto it = std::find_if(padded.begin() + static_cast<std::ptrdiff_t>(from), padded.end(), [&](char ch) {
            auto c = static_cast<unsigned char>(ch);
            return c >= lo && c <= hi;
          });
          const auto expected = it == padded.end() ? std::string_view::npos : static_cast<std::size_t>(it - padded.begin());
          ASSERT_EQ(find_byte_in_range(padded, lo, hi, from), expected) << int(lo) << "-" << int(hi) << " from " << from;
        }
      });
    }
  }
}

TEST(TextScan, FindsTheFirstByteJsonEscapes) {
  const std::string pieces[] = {"", "\"", "\\", "\n", "\x1F", "\x7F", "春", std::string(1, '\0')};
  for (const auto& piece : pieces) {
    at_every_offset(piece, [&](const std::string& text, std::size_t) {
      auto expected = std::find_if(text.begin(), text.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == '"' || c == '\\';
      });
      EXPECT_EQ(find_json_special(text), static_cast<std::size_t>(expected - text.begin())) << piece;
    });
  }
}

}  // namespace
}  // namespace velmar::search
