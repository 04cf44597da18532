/*
 * Looks up host commands by name, checks their arguments and runs their bodies on a worker thread.
 * dispatch moves the arguments, the decoded bytes and the reply into a job; that job runs
 * prepare_args first and builds Args for the body only when it finds no problem. The getters of
 * Args therefore do no checking of their own. The command table has no lock, so registration must
 * not overlap with lookups from another thread.
 */
#include "app/router.h"

#include <future>
#include <limits>
#include <stdexcept>

#include "core/decode.h"

namespace velmar::app {

namespace {
// Turns a missing key, or an object that is not one, into a shared null, so callers handle absent
// and explicitly null values alike. The null is static because it is returned by reference.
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
  // An explicit null is refused just like an absent key, so a record's own check is never called
  // with null.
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
      // A record declared without a check accepts whatever non-null value it is given.
      return spec.check ? spec.check(v) : std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

std::string Args::str(std::string_view key) const { return member_or_null(object_, key).get<std::string>(); }

// Absent and null both give nullopt, while an empty string stays a value.
std::optional<std::string> Args::opt_str(std::string_view key) const {
  const auto& v = member_or_null(object_, key);
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

bool Args::flag(std::string_view key) const { return member_or_null(object_, key).get<bool>(); }
double Args::number(std::string_view key) const { return member_or_null(object_, key).get<double>(); }
std::uint16_t Args::u16(std::string_view key) const { return member_or_null(object_, key).get<std::uint16_t>(); }
std::uint64_t Args::u64(std::string_view key) const { return member_or_null(object_, key).get<std::uint64_t>(); }

// Looks only in the decoded bytes, because prepare_args puts JSON byte arrays there too. An
// unknown key gives an empty span, the same as an argument of zero bytes.
std::span<const std::uint8_t> Args::bytes(std::string_view key) const {
  auto it = bytes_.find(key);
  return it == bytes_.end() ? std::span<const std::uint8_t>() : it->second.bytes;
}

// The reference points into the job's own arguments, which dispatch resets once the body returns;
// a body that needs the value longer must copy it.
const json& Args::record(std::string_view key) const { return member_or_null(object_, key); }

void Router::add_sync(std::string name, std::vector<ArgSpec> args, CommandBody body) {
  add(std::move(name), std::move(args), std::move(body), false);
}

void Router::add_async(std::string name, std::vector<ArgSpec> args, CommandBody body) {
  add(std::move(name), std::move(args), std::move(body), true);
}

void Router::add(std::string name, std::vector<ArgSpec> args, CommandBody body, bool async) {
  // Without this test emplace would silently keep the first command and drop the second.
  if (commands_.contains(name)) throw std::logic_error("command registered twice: " + name);
  commands_.emplace(std::move(name), Command{std::move(args), std::move(body), async});
}

// Checks every argument against its type. Byte arguments end up decoded in `bytes`; bytes given for
// an argument of another type go back into `args` as the array they were, to be judged as such.
std::optional<std::string> Router::prepare_args(const std::string& name, const Command& cmd, json& args,
                                                core::ByteArrays& bytes) {
  // For key `path` of command `open` this gives: invalid args `path` for command `open`: missing
  // required key path.
  auto refuse = [&](const ArgSpec& spec, const std::string& problem) {
    return "invalid args `" + spec.key + "` for command `" + name + "`: " + problem;
  };
  // Stops at the first argument that does not fit, in declared order. Keys the command did not
  // declare are neither checked nor removed.
  for (const auto& spec : cmd.args) {
    auto given = bytes.find(spec.key);
    if (spec.type == ArgType::Bytes) {
      // Bytes that came already decoded win; a JSON value under the same key is not looked at.
      if (given != bytes.end()) continue;
      const json& v = member_or_null(args, spec.key);
      if (v.is_null()) return refuse(spec, "missing required key " + spec.key);
      auto decoded = core::decode_bytes(v);
      if (!decoded) return refuse(spec, decoded.error());
      // The span points into this vector, so its owner is stored beside it to keep the storage
      // alive as long as the entry.
      auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(*decoded));
      bytes[spec.key] = core::ByteArray{std::span(*owned), owned};
      continue;
    }
    if (given != bytes.end()) {
      // Storing under a key needs an object, so arguments of another kind, such as null, are
      // replaced by an empty one.
      if (!args.is_object()) args = json::object();
      json array = json::array();
      for (auto b : given->second.bytes) array.push_back(b);
      // Bytes 1 and 2 become the array [1,2], which check_value below then judges. The entry is
      // erased last because the loop above still reads through `given`.
      args[spec.key] = std::move(array);
      bytes.erase(given);
    }
    if (auto problem = check_value(spec, member_or_null(args, spec.key))) return refuse(spec, *problem);
  }
  return std::nullopt;
}

void Router::dispatch(std::string_view name, json args, core::ByteArrays bytes, Reply reply) {
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    reply(std::unexpected("Command " + std::string(name) + " not found"));
    return;
  }
  // The job refers to the map's own key and command, not to `name`, whose text may be gone when
  // the job runs. Map entries stay in place when others are added.
  const std::string& known = it->first;
  const Command& cmd = it->second;
  auto job = [&known, &cmd, args = std::move(args), bytes = std::move(bytes), reply = std::move(reply)]() mutable {
    if (auto problem = prepare_args(known, cmd, args, bytes)) {
      reply(std::unexpected(*problem));
      return;
    }
    CommandResult result;
    // A body must never take the process down; an escaped exception becomes its message.
    try {
      // Args only refers to the job's `args` and `bytes`, so both must stay untouched until the
      // body has returned.
      result = cmd.body(Args(args, bytes));
    } catch (const std::exception& e) {
      result = std::unexpected(std::string(e.what()));
    }
    // Arguments (a typed array of the page among them) are let go before the answer is sent.
    args = json();
    bytes.clear();
    reply(std::move(result));
  };
  if (cmd.async) pool_.submit(std::move(job));
  else command_thread_.submit(std::move(job));
}

// Blocks the calling thread, and `answer` lives on its stack until the reply has set it. A
// synchronous body must not call another synchronous command this way: it would wait for the one
// thread it occupies itself.
CommandResult Router::call(std::string_view name, const json& args) {
  std::promise<CommandResult> answer;
  auto result = answer.get_future();
  dispatch(name, args, [&answer](CommandResult r) { answer.set_value(std::move(r)); });
  return result.get();
}

// An unknown name gives false, just like a synchronous command; has() tells the two apart.
bool Router::is_async(std::string_view name) const {
  auto it = commands_.find(name);
  return it != commands_.end() && it->second.async;
}

// The names come out sorted, since the map keeps its keys in order.
std::vector<std::string> Router::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

}  // namespace velmar::app
