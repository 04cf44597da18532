// The host without a window: one JSON request per line on standard input, one answer or event
// per line on standard output. Integration tests, benchmarks and debugging drive it.
//
//   {"id":1,"cmd":"list_vaults","args":{}}   ->  {"id":1,"ok":[]}
//   events                                    ->  {"event":"fs-changed","payload":null}
//
// Arguments after the program name are treated like the app's command line (the pending file).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <new>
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

// Lines of standard input, read in large blocks: a request can be a line of a hundred megabytes.
// The buffer grows by remapping its pages rather than copying them, and a large one is given back
// once its line is done.
class StdinLines {
 public:
  ~StdinLines() { release(); }

  // The next line, valid until the next call.
  bool next(std::string_view& line) {
    drop_taken();
    for (std::size_t scanned = 0;;) {
      if (auto* nl = static_cast<char*>(std::memchr(data_ + scanned, '\n', size_ - scanned))) {
        taken_ = static_cast<std::size_t>(nl - data_) + 1;
        line = std::string_view(data_, taken_ - 1);
        return true;
      }
      scanned = size_;
      if (!read_block()) {
        taken_ = size_;
        line = std::string_view(data_, size_);  // a last line without its line feed
        return size_ > 0;
      }
    }
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  bool read_block() {
    if (capacity_ - size_ < kBlock) grow(std::max(2 * capacity_, size_ + kBlock));
    ssize_t n;
    do n = ::read(0, data_ + size_, kBlock);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    size_ += static_cast<std::size_t>(n);
    return true;
  }

  void grow(std::size_t capacity) {
    void* p = data_ ? mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                    : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, capacity, MADV_HUGEPAGE);  // a hint only: fewer page faults while filling it
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
  }

  void drop_taken() {
    std::memmove(data_, data_ + taken_, size_ - taken_);
    size_ -= taken_;
    taken_ = 0;
    if (size_ == 0 && capacity_ > 8 * kBlock) release();
  }

  void release() {
    if (data_) munmap(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t taken_ = 0;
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

  StdinLines input;
  std::string_view line;
  while (input.next(line)) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // Byte arrays in the arguments are decoded on the way, without a value per byte.
    auto request = velmar::core::parse_json_with_bytes(line, "args");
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
