#pragma once
// JSON helpers shared by every module: ordered objects keep member order as written.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace velmar::core {

using json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects the host reads. Real records stay below ten levels; the
// limit keeps every recursive walk of a value (copy, compare, dump) far from the end of the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses UTF-8 JSON text, refusing an object that names the same member twice and nesting deeper
// than kMaxJsonDepth. The error is the parser's own message. The parse itself never recurses.
std::expected<json, std::string> parse_json_strict(std::string_view text);

// Bytes handed to a command, with whatever keeps them alive (a decoded buffer, or the page's own
// typed array until the command is done with it).
struct ByteArray {
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const void> owner;
};
using ByteArrays = std::map<std::string, ByteArray, std::less<>>;

struct JsonWithBytes {
  json value;
  ByteArrays bytes;
};

// parse_json_strict for command messages: members of the top-level member `holder` (an object) whose
// values are arrays of integers 0..255 are decoded straight into bytes, keyed by member name, and left
// out of `value`. A value per byte would cost tens of bytes of tree and most of the time.
std::expected<JsonWithBytes, std::string> parse_json_with_bytes(std::string_view text, std::string_view holder);

// Compact text; invalid UTF-8 inside strings becomes U+FFFD instead of throwing.
// Values made by raw_json are written out as the text they carry.
std::string dump_compact(const json& value);

// The same text handed to `put` piece by piece, raw text as one piece without a copy: for writers
// that send a very large answer straight out.
void write_compact(const json& value, const std::function<void(std::string_view)>& put);

// A value that is already compact JSON text. Very large answers (vault search) are written as text
// directly instead of as a tree of values; dump_compact splices the text in where the value stands.
json raw_json(std::string text);

// Reserves room for a very large text in `out`, asking the system for huge pages: filling tens of
// megabytes page by page costs more in page faults than in copying.
void reserve_large_text(std::string& out, std::size_t bytes);
// Two-space indentation, ": " between key and value.
std::string dump_pretty(const json& value);
// The same, refused once the text would grow beyond `limit` bytes: indentation can make a small
// deep value into gigabytes of text.
std::expected<std::string, std::string> dump_pretty_limited(const json& value, std::size_t limit);

// Describes a JSON value the way decoder messages quote what they found.
std::string describe_json_value(const json& value);

}  // namespace velmar::core
