#pragma once
// The command router: every host command by name, its argument types, and its body.
// Arguments are checked against the command's declared types before the body runs.
// Synchronous commands run one at a time in arrival order on the router's own command thread, so
// that a long walk of a vault never holds up the thread that called (the window's); asynchronous
// ones run side by side on a small pool.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/worker_pool.h"

namespace velmar::app {

using core::json;
using CommandResult = std::expected<json, std::string>;

enum class ArgType { String, NullableString, Bool, Number, U16, U64, Bytes, Record };

// Checks a record argument; answers the decoder's message when the value does not fit.
using RecordCheck = std::function<std::optional<std::string>(const json&)>;

struct ArgSpec {
  std::string key;
  ArgType type;
  RecordCheck check = {};
};

// Typed access to arguments that already passed their checks.
class Args {
 public:
  explicit Args(const json& object, const core::ByteArrays& bytes = {}) : object_(object), bytes_(bytes) {}
  std::string str(std::string_view key) const;
  std::optional<std::string> opt_str(std::string_view key) const;
  bool flag(std::string_view key) const;
  double number(std::string_view key) const;
  std::uint16_t u16(std::string_view key) const;
  std::uint64_t u64(std::string_view key) const;
  // Valid while the command runs.
  std::span<const std::uint8_t> bytes(std::string_view key) const;
  const json& record(std::string_view key) const;

 private:
  const json& object_;
  const core::ByteArrays& bytes_;
};

using CommandBody = std::function<CommandResult(const Args&)>;

class Router {
 public:
  explicit Router(unsigned async_threads = 4) : pool_(async_threads) {}

  void add_sync(std::string name, std::vector<ArgSpec> args, CommandBody body);
  void add_async(std::string name, std::vector<ArgSpec> args, CommandBody body);

  using Reply = std::function<void(CommandResult)>;
  // Answers later, from the command thread or a worker: never before this returns. Byte arguments
  // may come as JSON arrays in `args` or, already decoded, in `bytes` under their key.
  void dispatch(std::string_view name, json args, core::ByteArrays bytes, Reply reply);
  void dispatch(std::string_view name, json args, Reply reply) { dispatch(name, std::move(args), {}, std::move(reply)); }
  // Runs a command and waits for its answer, whatever its kind.
  CommandResult call(std::string_view name, const json& args);

  bool has(std::string_view name) const { return commands_.contains(name); }
  bool is_async(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  struct Command {
    std::vector<ArgSpec> args;
    CommandBody body;
    bool async;
  };
  void add(std::string name, std::vector<ArgSpec> args, CommandBody body, bool async);
  static std::optional<std::string> prepare_args(const std::string& name, const Command& cmd, json& args,
                                                 core::ByteArrays& bytes);

  std::map<std::string, Command, std::less<>> commands_;
  // Declared last: joined, with every queued command run, before the commands they run go away.
  core::WorkerPool pool_;
  core::WorkerPool command_thread_{1};
};

}  // namespace velmar::app
