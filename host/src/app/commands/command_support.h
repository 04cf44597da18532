#pragma once
// Small helpers for writing command bodies: argument specs and turning results into answers.
#include <expected>
#include <string>
#include <string_view>

#include "app/router.h"

namespace velmar::app {

inline ArgSpec string_arg(std::string key) { return {std::move(key), ArgType::String}; }
inline ArgSpec nullable_string_arg(std::string key) { return {std::move(key), ArgType::NullableString}; }
inline ArgSpec bool_arg(std::string key) { return {std::move(key), ArgType::Bool}; }
inline ArgSpec u16_arg(std::string key) { return {std::move(key), ArgType::U16}; }
inline ArgSpec u64_arg(std::string key) { return {std::move(key), ArgType::U64}; }
inline ArgSpec bytes_arg(std::string key) { return {std::move(key), ArgType::Bytes}; }
inline ArgSpec record_arg(std::string key, RecordCheck check) {
  return {std::move(key), ArgType::Record, std::move(check)};
}

// A record check built from a decoder returning std::expected<T, std::string>.
template <class Decode>
RecordCheck record_check(Decode decode) {
  return [decode](const json& v) -> std::optional<std::string> {
    auto decoded = decode(v);
    if (decoded) return std::nullopt;
    return decoded.error();
  };
}

inline CommandResult answer(const std::expected<void, std::string>& r) {
  if (!r) return std::unexpected(r.error());
  return json(nullptr);
}

template <class T>
CommandResult answer(const std::expected<T, std::string>& r) {
  if (!r) return std::unexpected(r.error());
  return json(*r);
}

template <class T, class Encode>
CommandResult answer(const std::expected<T, std::string>& r, Encode encode) {
  if (!r) return std::unexpected(r.error());
  return encode(*r);
}

// Answer of a command whose body is not in this build yet.
inline CommandResult not_available(std::string_view name) {
  return std::unexpected("command " + std::string(name) + " is not available in this build yet");
}

}  // namespace velmar::app
