// The host without a window: one JSON request per line on standard input, one answer or event
// per line on standard output. Integration tests, benchmarks and debugging drive it.
//
//   {"id":1,"cmd":"list_vaults","args":{}}   ->  {"id":1,"ok":[]}
//   events                                    ->  {"event":"fs-changed","payload":null}
//
// Arguments after the program name are treated like the app's command line (the pending file).
#include <unistd.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/pending_open.h"
#include "core/json.h"

using velmar::core::json;

namespace {

class LineWriter {
 public:
  void write(const json& line) {
    std::lock_guard lock(mutex_);
    // Piece by piece: a search answer of many megabytes goes out without being copied first.
    velmar::core::write_compact(line, [](std::string_view piece) { std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
    std::cout << '\n' << std::flush;
  }

 private:
  std::mutex mutex_;
};

class StdoutEvents : public velmar::app::EventSink {
 public:
  explicit StdoutEvents(LineWriter& out) : out_(out) {}
  void emit(std::string_view event, const json& payload) override {
    out_.write(json{{"event", event}, {"payload", payload}});
  }

 private:
  LineWriter& out_;
};

// Counts answers still owed by asynchronous commands so that end of input waits for them.
class Outstanding {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void done() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int count_ = 0;
};

std::string current_dir() {
  std::vector<char> buf(4096);
  return getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  LineWriter out;
  StdoutEvents events(out);
  velmar::app::PendingOpenSlot pending;
  if (auto file = velmar::app::pending_file_from_argv({argv, argv + argc}, current_dir())) pending.put(*file);
  velmar::app::HostContext context{events, pending};
  Outstanding outstanding;
  velmar::app::Router router;
  velmar::app::register_all_commands(router, context);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Byte arrays in the arguments are decoded on the way, without a value per byte.
    auto request = velmar::core::parse_json_with_bytes(line, "args");
    line = std::string();  // a line of many megabytes is not kept while its command runs
    if (!request || !request->value.is_object() || !request->value.contains("cmd") || !request->value["cmd"].is_string()) {
      out.write(json{{"id", nullptr}, {"err", "bad request: " + (request ? std::string("expected {\"id\",\"cmd\",\"args\"}") : request.error())}});
      continue;
    }
    json& message = request->value;
    json id = message.value("id", json(nullptr));
    json args = message.contains("args") ? std::move(message["args"]) : json::object();
    outstanding.add();
    router.dispatch(message["cmd"].get<std::string>(), std::move(args), std::move(request->bytes),
                    [&out, &outstanding, id](velmar::app::CommandResult r) {
                      out.write(r ? json{{"id", id}, {"ok", std::move(*r)}} : json{{"id", id}, {"err", r.error()}});
                      outstanding.done();
                    });
  }
  outstanding.wait_idle();
  return 0;
}
