#pragma once
// JSON helpers shared by every module: ordered objects keep member order as written.
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velmar::core {

using json = nlohmann::ordered_json;

// Parses UTF-8 JSON text, refusing an object that names the same member twice.
// The error is the parser's own message.
std::expected<json, std::string> parse_json_strict(std::string_view text);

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

// Describes a JSON value the way decoder messages quote what they found.
std::string describe_json_value(const json& value);

}  // namespace velmar::core
