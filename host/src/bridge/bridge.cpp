#include "bridge/bridge.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <future>
#include <thread>

#include "bridge/access.h"
#include "bridge/http_api.h"
#include "config/config_store.h"
#include "core/paths.h"

namespace velmar::bridge {

namespace {

constexpr auto kStopCheck = std::chrono::milliseconds(300);
constexpr const char* kTokenHeader = "X-Velmar-Token";
// Connections served at once; one more is answered 503 and closed at once. Each holds a thread.
constexpr std::size_t kMaxConnections = 32;
// The whole head and body of one request must arrive within this time, however slowly they trickle.
constexpr auto kRequestTime = std::chrono::seconds(10);
// Longest wait for a single read or write, and for the next request on a kept-alive connection.
constexpr auto kIoWait = std::chrono::seconds(5);
constexpr auto kKeepAliveWait = std::chrono::seconds(2);
constexpr std::size_t kRequestsPerConnection = 100;
// Before closing a connection whose body was never read, take in at most this much of it (so the
// client sees the answer instead of a reset), for at most this long.
constexpr std::size_t kDrainBytes = 256 * 1024;
constexpr auto kDrainTime = std::chrono::milliseconds(500);

using Clock = std::chrono::steady_clock;

// Answer for requests still queued when their server closes: they were never handled.
ApiResponse stopped_response() { return {503, core::dump_compact(json{{"error", "stopped"}})}; }
// Answer for a request whose head or body did not arrive in time.
ApiResponse request_timeout_response() { return {408, core::dump_compact(json{{"error", "request_timeout"}})}; }

// Waits until `fd` is ready for `events` or `until` passes.
bool wait_ready(int fd, short events, Clock::time_point until) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// One client connection as the library reads and writes it. Every read is bounded by the current
// request's deadline, so a client that sends its head a byte at a time still loses the connection
// after kRequestTime. The request line is kept as sent, for byte-exact routing.
class ConnectionStream final : public httplib::Stream {
 public:
  explicit ConnectionStream(int fd) : fd_(fd) {}

  void begin_request() {
    deadline_ = Clock::now() + kRequestTime;
    request_line_.clear();
    line_complete_ = false;
    decided_.reset();
  }
  const std::string& request_line() const { return request_line_; }
  // The answer the head alone decided, kept for the handler (the head's framing is gone by then).
  void decide(ApiResponse answer) { decided_ = std::move(answer); }
  const std::optional<ApiResponse>& decided() const { return decided_; }
  // The connection ends after this answer: the request's body was not read, or the request was broken.
  void end_after_answer() { ending_ = true; }
  bool ending() const { return ending_; }
  // The current request's time ran out before it was all in.
  bool timed_out() const { return Clock::now() >= deadline_; }
  // Waits for the next request on a kept-alive connection.
  bool next_request_arrives() { return pos_ < end_ || wait_ready(fd_, POLLIN, Clock::now() + kKeepAliveWait); }

  bool is_readable() const override { return pos_ < end_ || wait_ready(fd_, POLLIN, read_until()); }
  bool is_writable() const override { return wait_ready(fd_, POLLOUT, Clock::now() + kIoWait); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == end_) {
      if (!wait_ready(fd_, POLLIN, read_until())) return -1;
      ssize_t n;
      do n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(size, end_ - pos_);
    std::memcpy(ptr, buffer_ + pos_, n);
    pos_ += n;
    keep_request_line({ptr, n});
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(true, ip, port); }
  socket_t socket() const override { return fd_; }

  // Ends the connection. What the client still sends is taken in for a moment first, so that closing
  // does not reset the connection before the client has read the answer.
  void close() {
    if (ending_) {
      ::shutdown(fd_, SHUT_WR);
      auto until = Clock::now() + kDrainTime;
      char sink[16384];
      for (std::size_t taken = 0; taken < kDrainBytes && wait_ready(fd_, POLLIN, until);) {
        ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
        if (n <= 0) break;
        taken += static_cast<std::size_t>(n);
      }
    }
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
  }

 private:
  Clock::time_point read_until() const { return std::min(deadline_, Clock::now() + kIoWait); }

  void keep_request_line(std::string_view bytes) {
    if (line_complete_) return;
    auto end = bytes.find('\n');
    line_complete_ = end != std::string_view::npos;
    request_line_.append(bytes.substr(0, line_complete_ ? end + 1 : bytes.size()));
  }

  void address_of(bool local, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int r = local ? ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len)
                  : ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    if (r != 0 || addr.ss_family != AF_INET) return;
    auto* in = reinterpret_cast<sockaddr_in*>(&addr);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(in->sin_port);
  }

  int fd_;
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  Clock::time_point deadline_ = Clock::now() + kRequestTime;
  std::string request_line_;
  bool line_complete_ = false;
  std::optional<ApiResponse> decided_;
  bool ending_ = false;
};

// The connection this thread is serving: handlers learn the raw request line from it and tell it when
// a body stays unread.
thread_local ConnectionStream* current_connection = nullptr;
// Set while a connection beyond kMaxConnections is turned away on the accepting thread.
thread_local bool turning_away = false;

// Runs every connection on a thread of its own, at most kMaxConnections at once; slow clients can
// then hold only their own threads, never the one a quick request needs.
class ConnectionPool final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    if (busy_.fetch_add(1) >= kMaxConnections) {
      --busy_;
      turning_away = true;
      fn();
      turning_away = false;
      return;
    }
    threads_.enqueue([this, fn = std::move(fn)] {
      fn();
      --busy_;
    });
  }
  void shutdown() override { threads_.shutdown(); }

 private:
  std::atomic<std::size_t> busy_{0};
  httplib::ThreadPool threads_{kMaxConnections};
};

// The library with our own connection handling: deadlines per request, a bound on connections, and
// bodies never read when the head already decides the answer. The library closes its listener only
// when stopping a server that listens; a listener that was bound but never served (a start that
// failed after binding) is closed here.
class LoopbackServer : public httplib::Server {
 public:
  LoopbackServer() {
    new_task_queue = [] { return new ConnectionPool(); };
  }
  ~LoopbackServer() override {
    if (served_) return;
    auto sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
  }
  void mark_served() { served_ = true; }

  // Called once the head is in, before routing: decides whether the body will be read at all.
  std::function<void(httplib::Request&, ConnectionStream&)> on_head;

 private:
  bool process_and_close_socket(socket_t sock) override {
    ConnectionStream connection(sock);
    if (turning_away) {
      static constexpr std::string_view kBusy =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
          "Content-Length: 16\r\nConnection: close\r\n\r\n{\"error\":\"busy\"}";
      (void)::send(sock, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      connection.close();
      return false;
    }
    current_connection = &connection;
    bool ok = true;
    for (std::size_t served = 0; served < kRequestsPerConnection; ++served) {
      if (svr_sock_ == INVALID_SOCKET || (served > 0 && !connection.next_request_arrives())) break;
      connection.begin_request();
      bool closed = false;
      ok = process_request(connection, served + 1 == kRequestsPerConnection, closed,
                           [&](httplib::Request& req) { on_head(req, connection); });
      if (!ok || closed || connection.ending()) break;
    }
    current_connection = nullptr;
    connection.close();
    return ok;
  }

  bool served_ = false;
};

bool has_body(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding") || (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

RequestHead head_of(const httplib::Request& req, const std::string& request_line) {
  RequestHead head;
  std::tie(head.method, head.target) = split_request_line(request_line);
  if (req.has_header(kTokenHeader)) head.token = req.get_header_value(kTokenHeader);
  if (req.has_header("Content-Length")) {
    std::uint64_t length = 0;
    const std::string text = req.get_header_value("Content-Length");
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec == std::errc() && end == text.data() + text.size()) head.length = length;
  }
  head.chunked = req.has_header("Transfer-Encoding");
  return head;
}

struct Job {
  ApiRequest request;
  std::promise<ApiResponse> response;
};

// Requests parsed by the library's connection threads, handed one at a time to the bridge thread.
class JobQueue {
 public:
  ApiResponse submit(ApiRequest request) {
    auto job = std::make_shared<Job>();
    job->request = std::move(request);
    auto answer = job->response.get_future();
    {
      std::lock_guard lock(mutex_);
      if (closed_) return stopped_response();
      jobs_.push_back(job);
    }
    ready_.notify_one();
    return answer.get();
  }

  // The oldest request, or nullptr when `wait` passed, the queue closed or someone woke the loop.
  std::shared_ptr<Job> next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, wait, [&] { return !jobs_.empty() || closed_ || woken_; });
    woken_ = false;
    if (jobs_.empty()) return nullptr;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }

  void wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    ready_.notify_all();
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto& job : jobs_) job->response.set_value(stopped_response());
    jobs_.clear();
    ready_.notify_all();
  }

  bool closed() {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool closed_ = false;
  bool woken_ = false;
};

}  // namespace

// One listening server: the library's accepting and connection threads parse requests; the
// bridge thread handles them strictly one after another and closes the server once stopped.
class ServerRun {
 public:
  static std::expected<std::unique_ptr<ServerRun>, std::string> bind(std::uint16_t port) {
    std::unique_ptr<ServerRun> run(new ServerRun());
    errno = 0;
    int bound = port == 0 ? run->server_.bind_to_any_port("127.0.0.1")
                          : (run->server_.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return std::unexpected("port_in_use: " + core::os_error_text(errno != 0 ? errno : EADDRINUSE));
    run->port_ = static_cast<std::uint16_t>(bound);
    return run;
  }

  ~ServerRun() { join(); }

  std::uint16_t port() const { return port_; }

  void launch(std::string token, std::shared_ptr<std::atomic<bool>> stop_flag, Relay& relay) {
    token_ = token;
    server_.mark_served();
    listen_thread_ = std::thread([this] {
      server_.listen_after_bind();
      listen_ended_ = true;
      queue_.close();
    });
    bridge_thread_ = std::thread([this, token = std::move(token), stop_flag = std::move(stop_flag), &relay] {
      while (!stop_flag->load() && !queue_.closed()) {
        auto job = queue_.next(kStopCheck);
        if (job) job->response.set_value(handle_request(job->request, token, relay));
      }
      close_server();
      finished_ = true;
    });
  }

  void wake() { queue_.wake(); }
  bool finished() const { return finished_; }
  void join() {
    if (bridge_thread_.joinable()) bridge_thread_.join();
  }

 private:
  ServerRun() {
    // Plain address reuse: a second listener on the same port must fail, so no SO_REUSEPORT.
    server_.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_.set_tcp_nodelay(true);
    server_.set_payload_max_length(kMaxBodyBytes);
    // The Keep-Alive header must tell what our own connection loop does: a client told a longer
    // idle time reuses a connection just as the bridge closes it, and its request is lost.
    server_.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kKeepAliveWait).count());
    server_.set_keep_alive_max_count(kRequestsPerConnection);
    server_.on_head = [this](httplib::Request& req, ConnectionStream& connection) { decide_body(req, connection); };
    // Everything goes through the bridge thread; targets are compared there byte for byte.
    const std::string any = R"([\s\S]*)";
    auto plain = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res, nullptr); };
    auto with_body = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      serve(req, res, &reader);
    };
    server_.Get(any, plain);
    server_.Options(any, plain);
    server_.Post(any, with_body);
    server_.Put(any, with_body);
    server_.Patch(any, with_body);
    server_.Delete(any, with_body);
    // Requests the library refuses itself (unknown methods, malformed or unfinished heads) still get a
    // JSON body, and end their connection.
    server_.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          auto [method, target] = current_request_target();
          bool timed_out = current_connection && current_connection->timed_out();
          if (current_connection) current_connection->end_after_answer();
          ApiResponse answer = timed_out                       ? request_timeout_response()
                               : res.status == 413             ? too_large_response()
                               : is_body_route(method, target) ? bad_body_response()
                                                              : not_found_response();
          res.status = answer.status;
          res.set_content(answer.body, kContentType);
          return httplib::Server::HandlerResponse::Handled;
        }));
  }

  static std::pair<std::string, std::string> current_request_target() {
    return current_connection ? split_request_line(current_connection->request_line()) : std::pair<std::string, std::string>();
  }
  static RequestHead head_of_current_request(const httplib::Request& req) {
    return head_of(req, current_connection ? current_connection->request_line() : std::string());
  }
  // Settles what the head alone decides. A body that will not be read (the head decides the answer,
  // or the route takes no body) is hidden from the library, so it never reads it, and the connection
  // ends after the answer.
  void decide_body(httplib::Request& req, ConnectionStream& connection) {
    RequestHead head = head_of(req, connection.request_line());
    auto refusal = answer_from_head(head, token_);
    if (refusal) connection.decide(*refusal);
    if (!has_body(req) || (is_body_route(head.method, head.target) && !refusal)) return;
    connection.end_after_answer();
    req.headers.erase("Expect");  // the answer comes at once instead of "100 Continue"
    req.headers.erase("Content-Length");
    req.headers.erase("Transfer-Encoding");
    req.headers.erase("Connection");
    req.headers.emplace("Connection", "close");
  }

  void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    RequestHead head = head_of_current_request(req);
    ApiResponse answer;
    if (current_connection && current_connection->decided()) {
      answer = *current_connection->decided();
    } else {
      ApiRequest request{head.method, head.target, head.token, std::nullopt};
      bool too_large = false;
      if (reader && is_body_route(head.method, head.target)) request.body = read_body(req, *reader, too_large);
      answer = too_large ? too_large_response() : queue_.submit(std::move(request));
    }
    res.status = answer.status;
    res.set_content(answer.body, kContentType);
  }

  // The whole body, or nullopt when it cannot be read, breaks off, outlasts the request's time or
  // grows past kMaxBodyBytes (`too_large`); then the rest stays unread and the connection ends.
  static std::optional<std::string> read_body(const httplib::Request& req, const httplib::ContentReader& reader,
                                              bool& too_large) {
    // A request without framing has no body (the library would read until the client closes).
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) return std::string();
    std::string body;
    bool read = false;
    try {
      read = reader([&](const char* data, std::size_t size) {
        too_large = size > kMaxBodyBytes - body.size();
        if (too_large) return false;
        body.append(data, size);
        return true;
      });
    } catch (const std::exception&) {
      read = false;  // an encoding the library cannot decode
    }
    if (read) return body;
    if (current_connection) current_connection->end_after_answer();
    return std::nullopt;
  }

  void close_server() {
    // stop() only acts on a server that is listening; wait for the accepting thread to get there.
    while (!server_.is_running() && !listen_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_.stop();
    queue_.close();
    if (listen_thread_.joinable()) listen_thread_.join();
  }

  LoopbackServer server_;
  JobQueue queue_;
  std::string token_;
  std::uint16_t port_ = 0;
  std::atomic<bool> listen_ended_{false};
  std::atomic<bool> finished_{false};
  std::thread listen_thread_;
  std::thread bridge_thread_;
};

json to_json(const BridgeStatus& status) {
  return json{{"running", status.running}, {"port", status.port ? json(*status.port) : json(nullptr)}};
}

Bridge::Bridge(EmitEvent emit, RelayLimits limits) : relay_(std::move(emit), limits) {}

Bridge::~Bridge() {
  std::lock_guard lock(mutex_);
  if (current_) {
    stop_flag_->store(true);
    current_->wake();
    stopping_.push_back(std::move(current_));
  }
  relay_.close();
  stopping_.clear();  // joins every bridge thread
}

void Bridge::reap_finished_locked() {
  std::erase_if(stopping_, [](const std::unique_ptr<ServerRun>& run) { return run->finished(); });
}

std::expected<BridgeStatus, std::string> Bridge::start(std::uint16_t port) {
  std::lock_guard lock(mutex_);
  reap_finished_locked();
  if (token_) return std::unexpected(std::string("already running"));
  auto run = ServerRun::bind(port);
  if (!run) return std::unexpected(run.error());
  std::string token = make_token();
  auto dir = config::app_data_dir();
  if (!dir) return std::unexpected(dir.error());
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return std::unexpected("config dir: " + core::os_error_text(ec.value()));
  if (auto written = write_discovery_files(*dir, (*run)->port(), token); !written) {
    return std::unexpected(written.error());
  }
  auto stop_flag = std::make_shared<std::atomic<bool>>(false);
  (*run)->launch(token, stop_flag, relay_);
  token_ = std::move(token);
  stop_flag_ = std::move(stop_flag);
  port_ = (*run)->port();
  current_ = std::move(*run);
  return BridgeStatus{true, port_};
}

std::expected<void, std::string> Bridge::stop() {
  std::lock_guard lock(mutex_);
  if (token_) {
    token_.reset();
    stop_flag_->store(true);
    current_->wake();
    stopping_.push_back(std::move(current_));
    stop_flag_.reset();
  }
  reap_finished_locked();
  if (auto dir = config::app_data_dir()) remove_discovery_files(*dir);
  return {};
}

BridgeStatus Bridge::status() {
  std::lock_guard lock(mutex_);
  if (!token_) return {};
  return {true, port_};
}

}  // namespace velmar::bridge
