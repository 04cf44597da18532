#include "app/router.h"

#include <future>
#include <limits>
#include <stdexcept>

#include "core/decode.h"

namespace velmar::app {

namespace {
const json& member_or_null(const json& object, std::string_view key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

// The decoder's message for one argument, or nullopt when it fits its type.
std::optional<std::string> check_value(const ArgSpec& spec, const json& v) {
  auto message = [](const auto& decoded) -> std::optional<std::string> {
    if (decoded) return std::nullopt;
    return decoded.error();
  };
  if (v.is_null() && spec.type != ArgType::NullableString) {
    return "missing required key " + spec.key;
  }
  switch (spec.type) {
    case ArgType::String:
      return message(core::decode_string(v));
    case ArgType::NullableString:
      return v.is_null() ? std::nullopt : message(core::decode_string(v));
    case ArgType::Bool:
      return message(core::decode_bool(v));
    case ArgType::Number:
      return message(core::decode_number(v));
    case ArgType::U16:
      return message(core::decode_unsigned(v, std::numeric_limits<std::uint16_t>::max(), "u16"));
    case ArgType::U64:
      return message(core::decode_unsigned(v, std::numeric_limits<std::uint64_t>::max(), "u64"));
    case ArgType::Bytes:
      return message(core::decode_bytes(v));
    case ArgType::Record:
      return spec.check ? spec.check(v) : std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

std::string Args::str(std::string_view key) const { return member_or_null(object_, key).get<std::string>(); }

std::optional<std::string> Args::opt_str(std::string_view key) const {
  const auto& v = member_or_null(object_, key);
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

bool Args::flag(std::string_view key) const { return member_or_null(object_, key).get<bool>(); }
double Args::number(std::string_view key) const { return member_or_null(object_, key).get<double>(); }
std::uint16_t Args::u16(std::string_view key) const { return member_or_null(object_, key).get<std::uint16_t>(); }
std::uint64_t Args::u64(std::string_view key) const { return member_or_null(object_, key).get<std::uint64_t>(); }

std::vector<std::uint8_t> Args::bytes(std::string_view key) const {
  return *core::decode_bytes(member_or_null(object_, key));
}

const json& Args::record(std::string_view key) const { return member_or_null(object_, key); }

void Router::add_sync(std::string name, std::vector<ArgSpec> args, CommandBody body) {
  add(std::move(name), std::move(args), std::move(body), false);
}

void Router::add_async(std::string name, std::vector<ArgSpec> args, CommandBody body) {
  add(std::move(name), std::move(args), std::move(body), true);
}

void Router::add(std::string name, std::vector<ArgSpec> args, CommandBody body, bool async) {
  if (commands_.contains(name)) throw std::logic_error("command registered twice: " + name);
  commands_.emplace(std::move(name), Command{std::move(args), std::move(body), async});
}

std::optional<std::string> Router::check_args(const std::string& name, const Command& cmd, const json& args) {
  for (const auto& spec : cmd.args) {
    if (auto problem = check_value(spec, member_or_null(args, spec.key))) {
      return "invalid args `" + spec.key + "` for command `" + name + "`: " + *problem;
    }
  }
  return std::nullopt;
}

void Router::dispatch(std::string_view name, const json& args, Reply reply) {
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(std::unexpected("Command " + std::string(name) + " not found"));
    return;
  }
  const Command& cmd = it->second;
  if (auto problem = check_args(it->first, cmd, args)) {
    reply(std::unexpected(*problem));
    return;
  }
  auto run = [&cmd](const json& a) -> CommandResult {
    // A body must never take the process down; an escaped exception becomes its message.
    try {
      return cmd.body(Args(a));
    } catch (const std::exception& e) {
      return std::unexpected(std::string(e.what()));
    }
  };
  if (!cmd.async) {
    reply(run(args));
    return;
  }
  pool_.submit([run, args, reply = std::move(reply)] { reply(run(args)); });
}

CommandResult Router::call(std::string_view name, const json& args) {
  std::promise<CommandResult> answer;
  auto result = answer.get_future();
  dispatch(name, args, [&answer](CommandResult r) { answer.set_value(std::move(r)); });
  return result.get();
}

bool Router::is_async(std::string_view name) const {
  auto it = commands_.find(name);
  return it != commands_.end() && it->second.async;
}

std::vector<std::string> Router::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

}  // namespace velmar::app
