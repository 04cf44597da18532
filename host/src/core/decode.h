#pragma once
// Strict decoding of JSON values into typed fields. Messages follow one style
// ("missing field `x`", "invalid type: string \"a\", expected u32") so that every
// decoder in the host reports the same way.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace velmar::core {

template <class T>
using Decoded = std::expected<T, std::string>;

Decoded<std::string> decode_string(const json& v);
Decoded<bool> decode_bool(const json& v);
Decoded<double> decode_number(const json& v);
// Non-negative integers no larger than `max`; `type_name` names the width in messages ("u32").
Decoded<std::uint64_t> decode_unsigned(const json& v, std::uint64_t max, std::string_view type_name);
// A number representable as a 32-bit float, returned as the double that prints like it (1.8, not 1.7999999523).
Decoded<double> decode_f32(const json& v);
// An array of integers 0..255.
Decoded<std::vector<std::uint8_t>> decode_bytes(const json& v);

// Reads members of one JSON object; the first failure is kept and later reads return defaults.
class ObjectReader {
 public:
  explicit ObjectReader(const json& value);

  // Required when no default is given. Null counts as absent.
  std::string str(std::string_view key, std::optional<std::string> fallback = std::nullopt);
  std::optional<std::string> opt_str(std::string_view key);
  bool boolean(std::string_view key, std::optional<bool> fallback = std::nullopt);
  std::uint64_t u64(std::string_view key, std::optional<std::uint64_t> fallback = std::nullopt);
  std::uint32_t u32(std::string_view key, std::optional<std::uint32_t> fallback = std::nullopt);
  std::uint16_t u16(std::string_view key, std::optional<std::uint16_t> fallback = std::nullopt);
  double f32(std::string_view key, std::optional<double> fallback = std::nullopt);
  // The member's value, or nullptr when missing or null.
  const json* member(std::string_view key);
  // Records a failure of a nested decoder for `key`.
  void fail(std::string message);

  bool ok() const { return !error_; }
  const std::string& error() const { return *error_; }

 private:
  template <class T, class F>
  T read(std::string_view key, std::optional<T> fallback, F decode);

  const json& value_;
  std::optional<std::string> error_;
};

// The decoded record, or the reader's first failure.
template <class T>
Decoded<T> finish(const ObjectReader& r, T value) {
  if (!r.ok()) return std::unexpected(r.error());
  return value;
}

// An optional nested record: absent or null gives nullopt, a mismatch fails the reader.
template <class T, class Decode>
std::optional<T> optional_record(ObjectReader& r, std::string_view key, Decode decode) {
  const json* m = r.member(key);
  if (!m) return std::nullopt;
  auto d = decode(*m);
  if (!d) {
    r.fail(d.error());
    return std::nullopt;
  }
  return std::move(*d);
}

}  // namespace velmar::core
