#pragma once
// Scans over file text that vault search runs on every byte it reads, written sixteen bytes at a
// time (GCC vector extensions, so plain SSE2 on x86-64 and NEON on ARM) with a byte-wise tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmar::search {

// Text both commands may read and rewrite: valid UTF-8. A NUL byte is a character like any other.
bool is_searchable_text(std::string_view content);

// Number of '\n' bytes in `text`.
std::size_t count_newlines(std::string_view text);

// UTF-16 code units of valid UTF-8 text: one per lead byte, two for four-byte sequences.
std::uint32_t utf16_units(std::string_view text);

// Position of the first occurrence of `needle` (not empty) in `text` at or after `from`, or npos.
std::size_t find_literal(std::string_view text, std::string_view needle, std::size_t from);

// Position of the first byte in [lo, hi] in `text` at or after `from`, or npos.
std::size_t find_byte_in_range(std::string_view text, unsigned char lo, unsigned char hi, std::size_t from);

// Position of the first byte JSON must escape (control characters, '"', '\\'), or text.size().
std::size_t find_json_special(std::string_view text);

// Appends `s` (valid UTF-8) as a JSON string, escaped as nlohmann's compact dump writes it (no ASCII
// forcing): for answers written as text instead of as a tree of values.
void append_json_string(std::string& out, std::string_view s);
void append_json_number(std::string& out, std::uint64_t n);

}  // namespace velmar::search
