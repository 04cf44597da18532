/*
 * Turns JSON values into typed ones and answers a message when type or range does not fit. The
 * decode functions check one value each; ObjectReader applies them to the members of an object and
 * keeps the first error, after which its reads return placeholders. Callers can read all members
 * in a row, but must check for an error, as finish does, before using the values. The reader holds
 * a reference, so the JSON value must outlive it.
 */
#include "core/decode.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velmar::core {

namespace {
std::string invalid_type(const json& v, std::string_view expected) {
  return "invalid type: " + describe_json_value(v) + ", expected " + std::string(expected);
}
std::string invalid_value(const json& v, std::string_view expected) {
  return "invalid value: " + describe_json_value(v) + ", expected " + std::string(expected);
}
}  // namespace

Decoded<std::string> decode_string(const json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

Decoded<bool> decode_bool(const json& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

Decoded<double> decode_number(const json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "a number"));
  return v.get<double>();
}

// The unsigned test comes first because is_number_integer holds for unsigned values too, and one
// above the signed 64-bit maximum would read as negative.
Decoded<std::uint64_t> decode_unsigned(const json& v, std::uint64_t max, std::string_view type_name) {
  // Integers built in code are signed even when non-negative; parsed ones are unsigned.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    auto n = v.get<std::uint64_t>();
    // The limit is tested on the full 64 bits, before callers narrow the result: 70000 against
    // 65535 fails here instead of turning into 4464.
    if (n > max) return std::unexpected(invalid_value(v, type_name));
    return n;
  }
  // A negative integer has the right type but a bad value. A fraction such as 1.5 or a string
  // falls through to the type error.
  if (v.is_number_integer()) return std::unexpected(invalid_value(v, type_name));
  return std::unexpected(invalid_type(v, type_name));
}

Decoded<double> decode_f32(const json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f32"));
  double d = v.get<double>();
  // Tested before the cast below, because converting a double beyond the float range is undefined;
  // 1e39 is refused.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
    return std::unexpected(invalid_value(v, "f32"));
  }
  // Keep the shortest text of the float so that saving writes 1.8 rather than its widened double.
  char buf[64];
  // The float nearest to 1.8 is about 1.79999995. to_chars writes the shortest text that reads
  // back as that float, "1.8", and parsing this as a double gives 1.8.
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<float>(d));
  double shortest = 0;
  std::from_chars(buf, res.ptr, shortest);
  return shortest;
}

Decoded<std::vector<std::uint8_t>> decode_bytes(const json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<std::uint8_t> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto b = decode_unsigned(item, 255, "u8");
    if (!b) return std::unexpected(b.error());
    out.push_back(static_cast<std::uint8_t>(*b));
  }
  return out;
}

ObjectReader::ObjectReader(const json& value) : value_(value) {
  if (!value_.is_object()) error_ = invalid_type(value_, "a map");
}

const json* ObjectReader::member(std::string_view key) {
  // Also keeps find away from a value that is not an object, since the constructor has then set
  // the error.
  if (error_) return nullptr;
  auto it = value_.find(key);
  if (it == value_.end() || it->is_null()) return nullptr;
  return &*it;
}

void ObjectReader::fail(std::string message) {
  if (!error_) error_ = std::move(message);
}

// Shared by the typed readers. An absent member gives the fallback or, without one, an error:
// u16("port") on {} records "missing field `port`" and returns 0. A present member that does not
// decode is an error even when there is a fallback.
template <class T, class F>
T ObjectReader::read(std::string_view key, std::optional<T> fallback, F decode) {
  if (error_) return fallback.value_or(T{});
  const json* m = member(key);
  if (!m) {
    if (fallback) return *fallback;
    error_ = "missing field `" + std::string(key) + "`";
    return T{};
  }
  auto decoded = decode(*m);
  if (!decoded) {
    error_ = decoded.error();
    return fallback.value_or(T{});
  }
  // Narrows the 64-bit result for u32 and u16. No digits are lost because those readers pass the
  // maximum of the same type to decode_unsigned; keep the two in step.
  return static_cast<T>(*decoded);
}

std::string ObjectReader::str(std::string_view key, std::optional<std::string> fallback) {
  return read<std::string>(key, std::move(fallback), decode_string);
}

std::optional<std::string> ObjectReader::opt_str(std::string_view key) {
  // Asked first because str without a fallback would report an absent member as missing. A present
  // value that is not a string still fails the reader.
  if (!member(key)) return std::nullopt;
  return str(key);
}

bool ObjectReader::boolean(std::string_view key, std::optional<bool> fallback) {
  return read<bool>(key, fallback, decode_bool);
}

std::uint64_t ObjectReader::u64(std::string_view key, std::optional<std::uint64_t> fallback) {
  return read<std::uint64_t>(key, fallback, [](const json& v) {
    return decode_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64");
  });
}

std::uint32_t ObjectReader::u32(std::string_view key, std::optional<std::uint32_t> fallback) {
  return read<std::uint32_t>(key, fallback, [](const json& v) {
    return decode_unsigned(v, std::numeric_limits<std::uint32_t>::max(), "u32");
  });
}

std::uint16_t ObjectReader::u16(std::string_view key, std::optional<std::uint16_t> fallback) {
  return read<std::uint16_t>(key, fallback, [](const json& v) {
    return decode_unsigned(v, std::numeric_limits<std::uint16_t>::max(), "u16");
  });
}

double ObjectReader::f32(std::string_view key, std::optional<double> fallback) {
  // A fallback is returned as given and does not pass through decode_f32.
  return read<double>(key, fallback, decode_f32);
}

}  // namespace velmar::core
