#include "bridge/bridge.h"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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

// Answer for requests still queued when their server closes: they were never handled.
ApiResponse stopped_response() { return {503, core::dump_compact(json{{"error", "stopped"}})}; }

// The library closes its listener only when stopping a server that listens; a listener that was
// bound but never served (a start that failed after binding) is closed here.
class LoopbackServer : public httplib::Server {
 public:
  ~LoopbackServer() override {
    if (served_) return;
    auto sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
  }
  void mark_served() { served_ = true; }

 private:
  bool served_ = false;
};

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
    // Idle keep-alive connections hold a connection thread; keep them short so a stop ends soon.
    server_.set_keep_alive_timeout(2);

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
    // Requests the library refuses itself (unknown methods, malformed heads) still get a JSON body.
    server_.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          ApiResponse answer = is_body_route(req.method, req.target) ? bad_body_response() : not_found_response();
          res.status = answer.status;
          res.set_content(answer.body, kContentType);
          return httplib::Server::HandlerResponse::Handled;
        }));
  }

  void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    ApiRequest request{req.method, req.target, std::nullopt, std::nullopt};
    if (req.has_header(kTokenHeader)) request.token = req.get_header_value(kTokenHeader);
    if (reader && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
      // A request without framing has no body (the library would read until the client closes).
      request.body.emplace();
    } else if (reader) {
      // Always read the whole body, even for a request that will be refused, so that the next
      // request on a kept-alive connection starts where it should.
      std::string body;
      bool read = false;
      try {
        read = (*reader)([&](const char* data, std::size_t size) {
          body.append(data, size);
          return true;
        });
      } catch (const std::exception&) {
        read = false;  // an encoding the library cannot decode, or a body larger than memory
      }
      if (read) request.body = std::move(body);
    }
    ApiResponse answer = queue_.submit(std::move(request));
    res.status = answer.status;
    res.set_content(answer.body, kContentType);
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
