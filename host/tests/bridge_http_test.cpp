// The bridge over real loopback HTTP, in process: the router with the bridge group around a
// bridge whose relay limits are short enough to observe time-outs, and an event log that plays
// the page.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "app/commands/bridge_commands.h"
#include "bridge/bridge.h"
#include "test_support.h"

namespace velmar::bridge {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
namespace fs = std::filesystem;

// Events raised to the page, readable from the test thread.
class EventLog {
 public:
  // Handed to the bridge as its raise callback by start(), so it is called by whoever relays a
  // request while the test thread sits in next(). The mutex covers the queue on both sides, and
  // the return value tells the bridge whether the page was reached.
  bool emit(std::string_view name, const json& payload) {
    std::lock_guard lock(mutex_);
    // A failed raise queues nothing and wakes nobody, so a later next() will not see an event that
    // the bridge was told had failed.
    if (failing) return false;
    events_.push_back(json{{"event", name}, {"payload", payload}});
    ready_.notify_all();
    return true;
  }
  json next() {
    std::unique_lock lock(mutex_);
    // The predicate finds an event that was queued before this call, so a notification sent early
    // is not lost. After 20 seconds it throws, which fails the test instead of hanging it.
    if (!ready_.wait_for(lock, 20s, [&] { return !events_.empty(); })) throw std::runtime_error("no event raised");
    json e = events_.front();
    events_.pop_front();
    return e;
  }
  // Set it before sending the request that should see the failure; emit() checks it on each call.
  bool failing = false;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<json> events_;
};

// One parsed response. The head holds the status line and headers without the closing blank line;
// the status stays 0 when the connection ended before a full head arrived.
struct Reply {
  int status = 0;
  std::string head;
  std::string body;
};

// Returns a connected descriptor that the caller must close, or -1 when the connection fails. The
// stop test at the end relies on -1 to tell that the listener is gone.
int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// send() may take only part of the data, so the loop drops what was accepted and offers the rest
// until nothing is left.
void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // Without MSG_NOSIGNAL, writing to a connection the bridge has already closed would raise
    // SIGPIPE and kill the whole test process; with it, send() just returns an error.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads one response: the head, then Content-Length bytes of body (none for HEAD), or up to end
// of stream.
Reply read_reply(int fd, bool head_only = false) {
  std::string text;
  char buf[4096];
  Reply r;
  for (;;) {
    // The head is split off once. The check for an empty head keeps a blank line inside the body
    // from being taken for the end of a second head.
    if (auto end = text.find("\r\n\r\n"); end != std::string::npos && r.head.empty()) {
      r.head = text.substr(0, end);
      text.erase(0, end + 4);
    }
    if (!r.head.empty()) {
      auto at = r.head.find("Content-Length: ");
      // 16 is the length of "Content-Length: ", and stoul stops at the line end after the digits.
      // A missing header counts as length 0, so reading then ends with the head.
      std::size_t length = head_only || at == std::string::npos ? 0 : std::stoul(r.head.substr(at + 16));
      // The body is copied only when it is complete. If the stream ends early, the status and head
      // are still returned but the body stays empty.
      if (text.size() >= length) {
        r.body = text.substr(0, length);
        break;
      }
    }
    pollfd p{fd, POLLIN, 0};
    // A silent peer ends the read after 30 seconds without new bytes, which is longer than the 20
    // second relay limits start() uses by default.
    if (::poll(&p, 1, 30000) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  // In "HTTP/1.1 200 OK" the version takes characters 0 to 7 and a space follows, so the three
  // status digits start at 9 and the head needs at least 12 characters.
  if (r.head.size() >= 12) r.status = std::stoi(r.head.substr(9, 3));
  return r;
}

// Sends the bytes exactly as given on a connection of their own, which lets tests use request
// lines and framing that an HTTP client library would not produce.
Reply raw_exchange(int port, const std::string& request, bool head_only = false) {
  int fd = connect_to(port);
  if (fd < 0) throw std::runtime_error("connect failed");
  send_all(fd, request);
  Reply r = read_reply(fd, head_only);
  ::close(fd);
  return r;
}

// Fixture that joins a bridge, a router carrying its commands and the event log. Tests call
// start() themselves because some need other relay limits and one needs the start to fail.
class BridgeHttp : public testing::IsolatedHome {
 protected:
  // Starts through the same command the app uses, then takes the port from its answer and the
  // token from the file it wrote. It returns void because the ASSERT macros need that.
  void start(RelayLimits limits = {20s, 20s}) {
    // The callback captures this fixture, so events_ has to outlive the bridge that calls it.
    state_ = std::make_shared<Bridge>([this](std::string_view n, const json& p) { return events_.emit(n, p); }, limits);
    router_.emplace();
    app::register_bridge_commands(*router_, state_);
    // Port 0 lets the system pick a free port, so tests do not collide with each other or with a
    // running program.
    auto status = call("mcp_bridge_start", json{{"port", 0}});
    ASSERT_TRUE(status.has_value()) << status.error();
    port_ = (*status)["port"].get<int>();
    token_ = read_text(data_dir() / "mcp-token");
  }

  void TearDown() override {
    // The router with its commands goes first, then the fixture's hold on the bridge, and the base
    // fixture last, so nothing can be called through the router while the base tears down.
    router_.reset();
    state_.reset();
    IsolatedHome::TearDown();
  }

  app::CommandResult call(const std::string& cmd, const json& args = json::object()) { return router_->call(cmd, args); }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    // The client waits 60 seconds, well beyond the 20 second relay limits, so a relay time-out
    // shows up as the bridge's own answer and not as a client error.
    c.set_read_timeout(60, 0);
    return c;
  }
  httplib::Headers auth() const { return {{"X-Velmar-Token", token_}}; }

  // Blocks until the bridge responds. When the request reaches the relay, the page's answer must
  // therefore come from another thread, and for this reason tests wrap the call in std::async.
  httplib::Result post_export(const std::string& body) {
    return client().Post("/export", auth(), body, "application/json");
  }

  // Waits for the export event and answers it with `done` (reqId filled in).
  json answer_export(json done) {
    json event = events_.next();
    EXPECT_EQ(event["event"], "mcp:export-request");
    // The bridge matches an answer to its waiting request by this id. The parameter is a copy, so
    // filling it in leaves the caller's table of cases unchanged.
    done["reqId"] = event["payload"]["reqId"];
    auto r = call("mcp_export_done", json{{"done", done}});
    EXPECT_TRUE(r.has_value()) << r.error();
    return event["payload"];
  }

  // Declared ahead of state_, so it is destroyed after it; the bridge's callback writes here.
  EventLog events_;
  std::shared_ptr<Bridge> state_;
  std::optional<app::Router> router_;
  int port_ = 0;
  std::string token_;
};

// A minimal accepted body: vault and dest are left out, and the bridge raises them as null and
// "file".
const std::string kHtmlExport = R"({"path":"a.md","format":"html","preset":{"kind":"default"}})";

// The requests carry no token, so the status shows how far each one got: 404 means that no route
// matched, 401 that a route matched and then asked for the token. A query, a trailing slash or an
// escaped letter is enough to miss the route.
TEST_F(BridgeHttp, RoutesMatchMethodAndTargetByteForByteBeforeAnyTokenCheck) {
  start();
  struct Case {
    std::string request_line;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"GET /health", 200, R"({"status":"ok","version":"1.6.5"})"},
      {"GET /health?probe=1", 404, R"({"error":"not_found"})"},
      {"GET /health/", 404, R"({"error":"not_found"})"},
      {"GET /templates#x", 404, R"({"error":"not_found"})"},
      {"GET /templates\t", 404, R"({"error":"not_found"})"},
      {"GET  /health", 404, R"({"error":"not_found"})"},
      {"GET /h%65alth", 404, R"({"error":"not_found"})"},
      {"GET /export", 404, R"({"error":"not_found"})"},
      {"POST /templates", 404, R"({"error":"not_found"})"},
      {"OPTIONS /health", 404, R"({"error":"not_found"})"},
      {"OPTIONS *", 404, R"({"error":"not_found"})"},
      {"DELETE /templates", 404, R"({"error":"not_found"})"},
      {"FOO /health", 404, R"({"error":"not_found"})"},
      {"get /health", 404, R"({"error":"not_found"})"},
      {"GET /active", 401, R"({"error":"unauthorized"})"},
      {"GET /templates", 401, R"({"error":"unauthorized"})"},
  };
  for (const auto& c : cases) {
    Reply r = raw_exchange(port_, c.request_line + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(r.status, c.status) << c.request_line;
    EXPECT_EQ(r.body, c.body) << c.request_line;
    EXPECT_NE(r.head.find("Content-Type: application/json; charset=utf-8"), std::string::npos) << c.request_line;
  }
  // HEAD shares nothing with GET here.
  Reply head = raw_exchange(port_, "HEAD /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true);
  EXPECT_EQ(head.status, 404);
}

TEST_F(BridgeHttp, TokenHeaderNameIgnoresCaseValueMustMatchExactlyAndOnlyTheFirstCounts) {
  start();
  std::string upper = token_;
  // The cast to unsigned char is needed because toupper is undefined for negative values. The copy
  // differs from the token as long as that holds a letter from a to f, which 64 random hex digits
  // practically always do.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  };
  // The token has 64 characters, so the prefix case sends 63 and the longer case 65. The last two
  // cases send the header twice with the values swapped, which together show that the first one on
  // the wire decides.
  const Case cases[] = {
      {"exact", {{"X-Velmar-Token", token_}}, 200},
      {"lower-case name", {{"x-velmar-token", token_}}, 200},
      {"upper-case hex", {{"X-Velmar-Token", upper}}, 401},
      {"missing", {}, 401},
      {"prefix", {{"X-Velmar-Token", token_.substr(0, 63)}}, 401},
      {"longer", {{"X-Velmar-Token", token_ + "0"}}, 401},
      {"authorization instead", {{"Authorization", "Bearer " + token_}}, 401},
      {"first right, second wrong", {{"X-Velmar-Token", token_}, {"x-velmar-token", "nope"}}, 200},
      {"first wrong, second right", {{"X-Velmar-Token", "nope"}, {"x-velmar-token", token_}}, 401},
  };
  for (const auto& c : cases) {
    std::string request = "GET /templates HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    // The headers are written in table order, since the cases with two token headers depend on
    // which comes first.
    for (const auto& [k, v] : c.headers) request += k + ": " + v + "\r\n";
    Reply r = raw_exchange(port_, request + "\r\n");
    EXPECT_EQ(r.status, c.status) << c.name;
    // The home directory is new for the test and nothing has been stored, so an accepted request
    // sees an empty list.
    EXPECT_EQ(r.body, c.status == 200 ? R"({"templates":[]})" : R"({"error":"unauthorized"})") << c.name;
  }
}

TEST_F(BridgeHttp, TokenIsFreshHexAndItsFileIsReadableByTheUserOnly) {
  start();
  EXPECT_EQ(token_.size(), 64u);
  EXPECT_EQ(token_.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(read_text(data_dir() / "mcp-endpoint"), "127.0.0.1:" + std::to_string(port_));
  // The word struct is required here because the function stat hides the type of the same name.
  struct stat st{};
  ASSERT_EQ(::stat((data_dir() / "mcp-token").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions; 0600 is read and write for the
  // owner and nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Nobody plays the page in this test. A body that wrongly got through to the relay would wait out
// the limit and come back as 504, so a 400 also proves that no relay took place.
TEST_F(BridgeHttp, ExportBodiesAreCheckedBeforeTheRelay) {
  start();
  struct Case {
    std::string name;
    std::string body;
    int status;
    std::string answer;
  };
  const std::string bad_body = R"({"error":"bad_body"})";
  // Some rows pin the order of the checks: "docx" with dest "zip" reports the format. One leading
  // byte-order mark is accepted elsewhere, so the row with two shows that just one is dropped and
  // the second spoils the JSON.
  const Case cases[] = {
      {"pdf to clipboard", R"({"path":"a.md","format":"pdf","dest":"clipboard","preset":{"kind":"default"}})", 400, R"({"error":"bad_preset"})"},
      {"mp to file", R"({"path":"a.md","format":"mp","preset":{"kind":"default"}})", 400, R"({"error":"bad_preset"})"},
      {"docx", R"({"path":"a.md","format":"docx","preset":{"kind":"default"}})", 400, R"({"error":"unsupported_format"})"},
      {"unknown format wins over dest", R"({"path":"a.md","format":"docx","dest":"zip","preset":{"kind":"default"}})", 400, R"({"error":"unsupported_format"})"},
      {"format twice", R"({"path":"a.md","format":"html","format":"pdf","preset":{"kind":"default"}})", 400, bad_body},
      {"template without name", R"({"path":"a.md","format":"html","preset":{"kind":"settings_template"}})", 400, bad_body},
      {"unknown preset kind", R"({"path":"a.md","format":"html","preset":{"kind":"fancy"}})", 400, bad_body},
      {"no preset", R"({"path":"a.md","format":"html"})", 400, bad_body},
      {"no path", R"({"format":"html","preset":{"kind":"default"}})", 400, bad_body},
      {"array of four", R"(["a.md","html",null,{"kind":"default"}])", 400, bad_body},
      {"not json", "{\"path\":", 400, bad_body},
      {"empty", "", 400, bad_body},
      {"not utf-8", "{\"path\":\"\xff\",\"format\":\"html\",\"preset\":{\"kind\":\"default\"}}", 400, bad_body},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + kHtmlExport, 400, bad_body},
  };
  for (const auto& c : cases) {
    auto r = post_export(c.body);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name;
    EXPECT_EQ(r->body, c.answer) << c.name;
  }
}

// Checks what the page is sent after a body is accepted: defaults filled in, unknown members gone
// and the members in a fixed order whatever order the client used.
TEST_F(BridgeHttp, AcceptedExportFormsRaiseTheEventWithMembersInOrder) {
  start();
  struct Case {
    std::string name;
    std::string body;
    std::string payload_after_id;
  };
  // The array form is read by position as path, format, vault, preset, dest. An inline preset
  // reports missing parts as null, so enhancements with just inject_js comes out with inject_css
  // and inject_meta null, while settings keeps its own order, z before a.
  const Case cases[] = {
      {"dest absent means file", kHtmlExport,
       R"("path":"a.md","format":"html","vault":null,"preset":{"kind":"default"},"dest":"file"})"},
      {"byte-order mark dropped", "\xEF\xBB\xBF" + kHtmlExport,
       R"("path":"a.md","format":"html","vault":null,"preset":{"kind":"default"},"dest":"file"})"},
      {"extra member ignored",
       R"({"dest":"zip","extra":1,"preset":{"name":"卡片","kind":"settings_template"},"format":"xhs-pic","vault":"书架","path":"d/b.md"})",
       R"("path":"d/b.md","format":"xhs-pic","vault":"书架","preset":{"kind":"settings_template","name":"卡片"},"dest":"zip"})"},
      {"array form", R"(["a.md","mp","V",{"kind":"inline"},"clipboard"])",
       R"("path":"a.md","format":"mp","vault":"V","preset":{"kind":"inline","settings":null,"enhancements":null},"dest":"clipboard"})"},
      {"inline preset", R"({"path":"a.md","format":"word","preset":{"enhancements":{"inject_js":"run"},"settings":{"z":1,"a":[2]},"kind":"inline"}})",
       R"("path":"a.md","format":"word","vault":null,"preset":{"kind":"inline","settings":{"z":1,"a":[2]},"enhancements":{"inject_css":null,"inject_js":"run","inject_meta":null}},"dest":"file"})"},
  };
  for (const auto& c : cases) {
    // The request runs on a second thread because it stays open until answer_export() replies on
    // this one. The future from std::async also waits in its destructor, so a request cannot
    // outlive its loop pass.
    auto reply = std::async(std::launch::async, [&] { return post_export(c.body); });
    json payload = answer_export(json{{"ok", true}, {"outputPath", "/v/.exports/a.html"}});
    std::string id = payload["reqId"];
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Comparing text instead of JSON values pins the member order too. The id is random, so the
    // expected text is put together from the id received and the rest of the payload in the table.
    EXPECT_EQ(core::dump_compact(payload), R"({"reqId":")" + id + "\"," + c.payload_after_id) << c.name;
    auto r = reply.get();
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, 200) << c.name;
  }
}

TEST_F(BridgeHttp, ThePagesAnswerBecomesTheResponse) {
  start();
  struct Case {
    std::string name;
    json done;
    int status;
    std::string body;
  };
  // When content is present, count is left out and the type falls back to text/plain. Without
  // content, a missing outputPath becomes an empty string. A failure gives 500, with
  // "export_failed" if the page named no error.
  const Case cases[] = {
      {"path only, backslashes turned", json{{"ok", true}, {"outputPath", "C:\\Notes\\.exports\\a.html"}}, 200,
       R"({"ok":true,"outputPath":"C:/Notes/.exports/a.html"})"},
      {"no path", json{{"ok", true}}, 200, R"({"ok":true,"outputPath":""})"},
      {"count", json{{"ok", true}, {"outputPath", "D:\\v\\c.zip"}, {"count", 3}}, 200,
       R"({"ok":true,"outputPath":"D:/v/c.zip","count":3})"},
      {"content wins", json{{"ok", true}, {"content", "<p>\"引号\"</p>\n"}, {"mimeType", "text/html"}, {"count", 2}}, 200,
       R"({"ok":true,"content":"<p>\"引号\"</p>\n","mimeType":"text/html"})"},
      {"content without type", json{{"ok", true}, {"content", "纯文本"}}, 200,
       R"({"ok":true,"content":"纯文本","mimeType":"text/plain"})"},
      {"failure", json{{"ok", false}, {"error", "vault_not_found"}}, 500, R"({"ok":false,"error":"vault_not_found"})"},
      {"failure without text", json{{"ok", false}, {"outputPath", "x"}}, 500, R"({"ok":false,"error":"export_failed"})"},
  };
  for (const auto& c : cases) {
    auto reply = std::async(std::launch::async, [&] { return post_export(kHtmlExport); });
    answer_export(c.done);
    auto r = reply.get();
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name;
    EXPECT_EQ(r->body, c.body) << c.name;
  }

  // The active-document request uses the same relay pattern with its own event and its own command
  // for the answer.
  auto active = std::async(std::launch::async, [&] { return client().Get("/active", auth()); });
  json event = events_.next();
  EXPECT_EQ(core::dump_compact(event), R"({"event":"mcp:active-request","payload":{"reqId":")" +
                                           event["payload"]["reqId"].get<std::string>() + "\"}}");
  // Unlike outputPath in the export answers, this path must come back with its backslash
  // untouched, and a null title is passed on as null.
  ASSERT_TRUE(call("mcp_active_done", json{{"done", {{"reqId", event["payload"]["reqId"]}, {"vault", "书架"}, {"path", "a\\b.md"}, {"title", nullptr}}}}));
  auto r = active.get();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"ok":true,"vault":"书架","path":"a\\b.md","title":null})");
}

// An id can be answered once. After the export has been served, its id is refused by the export
// command and by the active command with the same error.
TEST_F(BridgeHttp, SecondAnswerAndUnknownIdsAreRefused) {
  start();
  auto reply = std::async(std::launch::async, [&] { return post_export(kHtmlExport); });
  json payload = answer_export(json{{"ok", true}});
  ASSERT_EQ(reply.get()->status, 200);
  auto again = call("mcp_export_done", json{{"done", {{"reqId", payload["reqId"]}, {"ok", true}}}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "unknown req_id");
  auto active = call("mcp_active_done", json{{"done", {{"reqId", payload["reqId"]}}}});
  ASSERT_FALSE(active);
  EXPECT_EQ(active.error(), "unknown req_id");
}

TEST_F(BridgeHttp, UnansweredRequestsTimeOutAndLateAnswersAreRefused) {
  // Limits this short let the relay expire while the client, which waits up to 60 seconds, is
  // still there to read the 504.
  start({200ms, 100ms});
  auto r = post_export(kHtmlExport);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 504);
  EXPECT_EQ(r->body, R"({"ok":false,"error":"timeout"})");
  // The event was queued before the time-out and is still in the log, so its id can be used here
  // for an answer that comes too late.
  json late = events_.next();
  auto answer = call("mcp_export_done", json{{"done", {{"reqId", late["payload"]["reqId"]}, {"ok", true}}}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "unknown req_id");

  auto a = client().Get("/active", auth());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->status, 504);
  EXPECT_EQ(a->body, R"({"ok":false,"error":"timeout"})");
}

TEST_F(BridgeHttp, AnEventThatCannotBeRaisedFailsAtOnce) {
  start();
  // Set before either request is sent. A 500 in place of 504 shows that the bridge does not start
  // waiting for an answer when the event was not raised.
  events_.failing = true;
  auto exported = post_export(kHtmlExport);
  auto active = client().Get("/active", auth());
  // Loops over pointers because httplib::Result can be moved but not copied, and an initializer
  // list would have to copy.
  for (const httplib::Result* r : {&exported, &active}) {
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->status, 500);
    EXPECT_EQ((*r)->body, R"({"error":"emit_failed"})");
  }
}

TEST_F(BridgeHttp, LaterRequestsWaitWhileOneRelays) {
  start();
  auto exported = std::async(std::launch::async, [&] { return post_export(kHtmlExport); });
  // Taking the event first makes sure the export is already waiting in the relay when the second
  // request goes out.
  json event = events_.next();
  int fd = connect_to(port_);
  ASSERT_GE(fd, 0);
  send_all(fd, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  pollfd p{fd, POLLIN, 0};
  // poll() returning 0 means that no byte and no close arrived within 300 ms. The same connection
  // is read again further down, once the export has been answered.
  EXPECT_EQ(::poll(&p, 1, 300), 0) << "health was answered while an export was waiting for the page";
  ASSERT_TRUE(call("mcp_export_done", json{{"done", {{"reqId", event["payload"]["reqId"]}, {"ok", true}}}}));
  EXPECT_EQ(exported.get()->status, 200);
  Reply health = read_reply(fd);
  ::close(fd);
  EXPECT_EQ(health.status, 200);
}

TEST_F(BridgeHttp, MalformedAndBrokenRequestsNeverStopTheBridge) {
  start();
  // Ends after the token line without the blank line, so each case can add its own framing
  // headers. The token is valid, which leaves the body as the one thing wrong.
  const std::string head = "POST /export HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Velmar-Token: " + token_ + "\r\n";
  // Chunked framing that breaks off.
  Reply chunked = raw_exchange(port_, head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n");
  EXPECT_EQ(chunked.status, 400);
  EXPECT_EQ(chunked.body, R"({"error":"bad_body"})");
  // A body the library cannot decode.
  Reply encoded = raw_exchange(port_, head + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd");
  EXPECT_EQ(encoded.status, 400);
  EXPECT_EQ(encoded.body, R"({"error":"bad_body"})");
  // Clients that go away mid-request: one closes its sending side, one the whole connection.
  for (bool half : {true, false}) {
    int fd = connect_to(port_);
    // Announces 100 bytes but sends only 8, so the bridge is left in the middle of reading the
    // body when the client goes away.
    send_all(fd, head + "Content-Length: 100\r\n\r\n{\"path\":");
    if (half) ::shutdown(fd, SHUT_WR);
    else ::close(fd);
    if (half) {
      // After closing just its sending side the client can still receive, so it waits for whatever
      // the bridge does. The reply is not checked; what counts is the health request further down.
      read_reply(fd);
      ::close(fd);
    }
  }
  // Garbage instead of a request line.
  Reply garbage = raw_exchange(port_, "\x01\x02 \x03\r\n\r\n");
  EXPECT_EQ(garbage.body, R"({"error":"not_found"})");

  auto health = client().Get("/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);

  // The 401 answer to a body route still consumes the body, so the connection stays usable.
  httplib::Client c = client();
  // Keeps both requests on one connection. If the refused body were left unread, its bytes would
  // be taken for the start of the next request.
  c.set_keep_alive(true);
  auto refused = c.Post("/export", {{"X-Velmar-Token", "wrong"}}, kHtmlExport, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  auto next = c.Get("/health");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

// Sends a request head (no body) and waits for the answer.
Reply head_only_exchange(int port, const std::string& head) {
  int fd = connect_to(port);
  if (fd < 0) throw std::runtime_error("connect failed");
  send_all(fd, head);
  Reply r = read_reply(fd);
  ::close(fd);
  return r;
}

TEST_F(BridgeHttp, BodiesAreNotReadBeforeRouteTokenAndSizeAreSettled) {
  start();
  // 1073741824 bytes is 1 GiB. A bridge that tried to read the body first would give no answer
  // here, because the body never comes.
  const std::string gib = "Content-Length: 1073741824\r\n";
  const std::string auth_line = "X-Velmar-Token: " + token_ + "\r\n";
  struct Case {
    std::string name;
    std::string head;
    int status;
    std::string body;
  };
  // Each head announces a body that is never sent: an answer can only come from the head.
  const Case cases[] = {
      {"no token", "PUT /templates HTTP/1.1\r\nHost: x\r\n" + gib + "\r\n", 401, R"({"error":"unauthorized"})"},
      {"wrong token", "POST /export HTTP/1.1\r\nHost: x\r\nX-Velmar-Token: nope\r\n" + gib + "\r\n", 401,
       R"({"error":"unauthorized"})"},
      {"no route", "POST /nowhere HTTP/1.1\r\nHost: x\r\n" + gib + "\r\n", 404, R"({"error":"not_found"})"},
      {"route without body", "GET /health HTTP/1.1\r\nHost: x\r\n" + gib + "\r\n", 200,
       R"({"status":"ok","version":"1.6.5"})"},
      {"over the limit", "PUT /templates HTTP/1.1\r\nHost: x\r\n" + auth_line + "Content-Length: 16777217\r\n\r\n", 413,
       R"({"error":"too_large"})"},
      {"waits for 100 Continue", "PUT /templates HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n" + gib + "\r\n", 401,
       R"({"error":"unauthorized"})"},
  };
  for (const auto& c : cases) {
    Reply r = head_only_exchange(port_, c.head);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
    // A refusal leaves the announced body unread, so bytes that follow could not be told from a
    // new request; the connection must therefore be closed.
    if (c.status != 200) {
      EXPECT_NE(r.head.find("Connection: close"), std::string::npos) << c.name << "\n" << r.head;
    }
  }
  // A chunked body that grows past the limit is cut off there.
  int fd = connect_to(port_);
  send_all(fd, "PUT /templates HTTP/1.1\r\nHost: x\r\n" + auth_line + "Transfer-Encoding: chunked\r\n\r\n");
  // The chunk size is written in hex: 100000 is 1 MiB. Seventeen of these make 17 MiB, one more
  // than the 16 MiB limit.
  std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
  for (int i = 0; i < 17; ++i) {
    // Plain send() instead of send_all(), because the bridge may cut the connection before the
    // last chunk and that must end the loop, not throw.
    if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
  }
  Reply chunked = read_reply(fd);
  ::close(fd);
  EXPECT_EQ(chunked.status, 413);
  EXPECT_EQ(chunked.body, R"({"error":"too_large"})");
  // Nothing of the cut-off body may have been stored.
  EXPECT_FALSE(fs::exists(data_dir() / "export-templates.json"));
  EXPECT_EQ(client().Get("/health")->status, 200);
}

TEST_F(BridgeHttp, SlowClientsNeitherStarveOthersNorKeepTheirConnections) {
  start();
  // Twenty clients that send their heads a line at a time, never finishing.
  std::vector<int> slow;
  // Twenty stays below the 32 open connections that the bound test needs to get a "busy" answer,
  // so the health requests still have room.
  for (int i = 0; i < 20; ++i) {
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    send_all(fd, "GET /templates HTTP/1.1\r\n");
    slow.push_back(fd);
  }
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(1s);
    // Each line is a complete header of 11 bytes, but the blank line that would end the head is
    // never sent.
    for (int fd : slow) (void)::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
    auto health = client().Get("/health");
    ASSERT_TRUE(health) << "round " << round;
    EXPECT_EQ(health->status, 200);
  }
  // However they trickle, their request time runs out and the bridge closes them.
  for (int fd : slow) {
    std::string head;
    char buf[512];
    bool closed = false;
    // Allows about 30 seconds per client while the trickle goes on, so it is the bridge's limit on
    // the whole request that has to close it and not a pause in the sending. Sends that fail after
    // the close are ignored.
    for (int waited = 0; waited < 30 && !closed; ++waited) {
      (void)::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
      pollfd p{fd, POLLIN, 0};
      // Bytes may arrive before the close, for example an error answer. They are read and dropped,
      // and only end of stream or an error counts as closed.
      if (::poll(&p, 1, 1000) > 0) closed = ::recv(fd, buf, sizeof buf, 0) <= 0;
    }
    EXPECT_TRUE(closed);
    ::close(fd);
  }
}

TEST_F(BridgeHttp, AKeptConnectionStaysUsableForTheIdleTimeItsAnswerAdvertises) {
  start();
  int fd = connect_to(port_);
  ASSERT_GE(fd, 0);
  // Has no Connection header, since HTTP/1.1 keeps the connection open by default.
  const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Velmar-Token: " + token_ + "\r\n\r\n";
  send_all(fd, request);
  Reply first = read_reply(fd);
  ASSERT_EQ(first.status, 200);
  std::smatch advertised;
  ASSERT_TRUE(std::regex_search(first.head, advertised, std::regex("Keep-Alive: timeout=(\\d+), max=(\\d+)"))) << first.head;
  // A client reusing the connection shortly before the advertised time runs out is still served.
  std::this_thread::sleep_for(std::chrono::seconds(std::stoi(advertised[1])) - 600ms);
  send_all(fd, request);
  EXPECT_EQ(read_reply(fd).status, 200);
  ::close(fd);
}

// Holds 32 connections with unfinished requests, so that the next one gets a 503 at once, then
// frees one and checks that service returns.
TEST_F(BridgeHttp, ConnectionsBeyondTheBoundAreTurnedAwayAtOnce) {
  start();
  std::vector<int> held;
  for (int i = 0; i < 32; ++i) {
    int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    send_all(fd, "GET /health HTTP/1.1\r\n");  // never finished
    held.push_back(fd);
  }
  std::this_thread::sleep_for(300ms);  // every one of them has its thread by now
  Reply busy = raw_exchange(port_, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.body, R"({"error":"busy"})");
  ::close(held.back());
  held.pop_back();
  bool served = false;
  // The bridge needs a moment to notice the closed connection, so this retries up to 50 times, 100
  // ms apart, about 5 seconds in all.
  for (int i = 0; i < 50 && !served; ++i) {
    served = raw_exchange(port_, "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").status == 200;
    if (!served) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(served);
  for (int fd : held) ::close(fd);
}

// Builds a templates body whose settings are nested arrays: a depth of 3 gives [[[]]]. The object,
// list and template around them add three more levels.
std::string nested_settings(std::size_t depth) {
  return R"({"templates":[{"name":"a","format":"word","createdAt":1,"settings":)" + std::string(depth, '[') +
         std::string(depth, ']') + "}]}";
}

TEST_F(BridgeHttp, DeepBodiesAreRefusedAndTheTemplatesFileStaysBounded) {
  start();
  auto c = client();
  // The smallest depth is a little over the 500 levels that parse further down; the largest could
  // exhaust the stack of a parser that recurses once per level.
  for (std::size_t depth : {std::size_t{600}, std::size_t{10000}, std::size_t{100000}}) {
    auto r = c.Put("/templates", auth(), nested_settings(depth), "application/json");
    ASSERT_TRUE(r) << depth;
    EXPECT_EQ(r->status, 400) << depth;
    EXPECT_EQ(r->body, R"({"error":"bad_body"})") << depth;
    auto exported = c.Post("/export", auth(), R"({"path":"a.md","format":"html","preset":{"kind":"inline","settings":)" +
                                                  std::string(depth, '[') + std::string(depth, ']') + "}}",
                           "application/json");
    ASSERT_TRUE(exported) << depth;
    EXPECT_EQ(exported->status, 400) << depth;
  }
  EXPECT_FALSE(fs::exists(data_dir() / "export-templates.json"));

  // Within the nesting limit, but its indented form would pass the stored file's limit.
  ASSERT_EQ(c.Put("/templates", auth(), nested_settings(3), "application/json")->status, 200);
  // Kept to show later that a refused save leaves the stored file as it was.
  std::string saved = read_text(data_dir() / "export-templates.json");
  // Gives 70001 zeros in an array 503 levels deep. The body is only about 141 KB, but indented by
  // two spaces a level each zero takes a line of roughly 1009 bytes, about 70.6 million in all,
  // which is over 64 MiB (67108864).
  std::string zeros = "0";
  for (int i = 0; i < 70000; ++i) zeros += ",0";
  std::string wide = R"({"templates":[{"name":"a","format":"word","createdAt":1,"settings":)" + std::string(500, '[') + zeros +
                     std::string(500, ']') + "}]}";
  auto refused = c.Put("/templates", auth(), wide, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 500);
  EXPECT_EQ(refused->body, R"({"error":"save_failed"})");
  EXPECT_EQ(read_text(data_dir() / "export-templates.json"), saved);

  // A stored file over the limit is not read at all.
  std::filesystem::resize_file(data_dir() / "export-templates.json", (std::uintmax_t{64} << 20) + 1);
  // The file has just been extended to one byte over 64 MiB; the health check after this shows
  // that the failure stays with the one request.
  auto load = c.Get("/templates", auth());
  ASSERT_TRUE(load);
  EXPECT_EQ(load->status, 500);
  EXPECT_EQ(load->body, R"({"error":"load_failed"})");
  EXPECT_EQ(c.Get("/health")->status, 200);
}

TEST_F(BridgeHttp, ExpectContinueIsHonoured) {
  start();
  std::string body = R"({"templates":[]})";
  int fd = connect_to(port_);
  send_all(fd, "PUT /templates HTTP/1.1\r\nHost: x\r\nConnection: close\r\nExpect: 100-continue\r\nX-Velmar-Token: " +
                   token_ + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
  // The interim answer is read by hand because read_reply() would take it for the final one. The
  // body is held back until it has arrived, as a client that expects 100 Continue would do.
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 20000), 1);
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  ASSERT_GT(n, 0);
  // rfind with start 0 matches only at the beginning, so this checks the prefix.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).rfind("HTTP/1.1 100 Continue\r\n\r\n", 0), 0u);
  send_all(fd, body);
  Reply r = read_reply(fd);
  ::close(fd);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"ok":true})");
}

TEST_F(BridgeHttp, TemplatesRoundTripAndFailures) {
  start();
  auto c = client();
  auto empty = c.Get("/templates", auth());
  ASSERT_TRUE(empty);
  // No templates file exists yet, and that counts as an empty list and not as a load failure.
  EXPECT_EQ(empty->body, R"({"templates":[]})");

  // The byte-order mark sits in a literal of its own because escapes are not processed inside a
  // raw string. The members are sent out of order with an extra "x", to show below that both are
  // put right.
  std::string put = "\xEF\xBB\xBF" R"({"templates":[{"settings":{"b":1,"a":null},"createdAt":1700000000,"format":"word","name":"公文","x":0}]})";
  auto saved = c.Put("/templates", auth(), put, "application/json");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 200);
  EXPECT_EQ(saved->body, R"({"ok":true})");
  // Template members come back in fixed order and "x" is gone, while the free-form settings keep b
  // before a and the null value.
  EXPECT_EQ(c.Get("/templates", auth())->body,
            R"({"templates":[{"name":"公文","format":"word","createdAt":1700000000,"settings":{"b":1,"a":null}}]})");
  EXPECT_EQ(read_text(data_dir() / "export-templates.json"),
            "{\n  \"templates\": [\n    {\n      \"name\": \"公文\",\n      \"format\": \"word\",\n      \"createdAt\": 1700000000,\n"
            "      \"settings\": {\n        \"b\": 1,\n        \"a\": null\n      }\n    }\n  ]\n}");

  // In order: settings missing, a negative createdAt, templates not a list, a bare array at the
  // top, and the same member twice.
  for (const char* bad : {R"({"templates":[{"name":"a","format":"word","createdAt":1}]})",
                          R"({"templates":[{"name":"a","format":"word","createdAt":-1,"settings":0}]})",
                          R"({"templates":{}})", R"([])", R"({"templates":[],"templates":[]})"}) {
    auto r = c.Put("/templates", auth(), bad, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
    EXPECT_EQ(r->body, R"({"error":"bad_body"})") << bad;
  }

  testing::TempDir scratch;
  std::string garbage = "{not json";
  // The temporary stream is destroyed at the end of the statement, so the text is on disk before
  // the next request reads it.
  std::ofstream(data_dir() / "export-templates.json") << garbage;
  auto failed = c.Get("/templates", auth());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->body, R"({"error":"load_failed"})");
  // A failed load must not replace the file, so whatever the user had in it can still be
  // recovered.
  EXPECT_EQ(read_text(data_dir() / "export-templates.json"), garbage);
  auto by_command = call("mcp_bridge_get_templates");
  ASSERT_FALSE(by_command);
  // The command gives the parser's detail after "parse: ", whereas the HTTP answer says only
  // "load_failed".
  EXPECT_EQ(by_command.error().rfind("parse: ", 0), 0u) << by_command.error();
}

TEST_F(BridgeHttp, StartStopAndStatus) {
  start();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(call("mcp_bridge_status").value(), (json{{"running", true}, {"port", port_}}));

  auto twice = call("mcp_bridge_start", json{{"port", 0}});
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "already running");
  // The refused second start must not write a new token, since clients of the running bridge still
  // use the first one.
  EXPECT_EQ(read_text(data_dir() / "mcp-token"), token_);
  EXPECT_EQ(client().Get("/templates", auth())->status, 200);

  int old_port = port_;
  std::string old_token = token_;
  ASSERT_EQ(call("mcp_bridge_stop").value(), nullptr);
  EXPECT_EQ(call("mcp_bridge_status").value(), (json{{"running", false}, {"port", nullptr}}));
  EXPECT_FALSE(fs::exists(data_dir() / "mcp-endpoint"));
  EXPECT_FALSE(fs::exists(data_dir() / "mcp-token"));

  auto again = call("mcp_bridge_start", json{{"port", 0}});
  ASSERT_TRUE(again) << again.error();
  // client() and auth() read these two fields, so they must be updated before the new bridge can
  // be reached.
  port_ = (*again)["port"].get<int>();
  token_ = read_text(data_dir() / "mcp-token");
  EXPECT_NE(token_, old_token);
  // The token belongs to one run: a restart makes the old one useless even though the address may
  // look the same.
  EXPECT_EQ(client().Get("/templates", {{"X-Velmar-Token", old_token}})->status, 401);
  EXPECT_EQ(client().Get("/templates", auth())->status, 200);
  (void)old_port;
}

TEST_F(BridgeHttp, StopWhileStoppedStillDeletesStaleFiles) {
  start();
  ASSERT_TRUE(call("mcp_bridge_stop"));
  // Puts back the two files as a run that ended without a stop would leave them; these paths have
  // to name the same place as data_dir().
  home_->write("data/Velmar/mcp-endpoint", "127.0.0.1:1");
  home_->write("data/Velmar/mcp-token", "stale");
  ASSERT_EQ(call("mcp_bridge_stop").value(), nullptr);
  EXPECT_FALSE(fs::exists(data_dir() / "mcp-endpoint"));
  EXPECT_FALSE(fs::exists(data_dir() / "mcp-token"));
}

TEST_F(BridgeHttp, PortInUseIsReportedWithTheSystemsText) {
  // This socket takes the port first. Its address leaves the port at 0, so the system picks a free
  // one, and getsockname() then reports which.
  int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len);

  // Set up by hand because start() asserts success and always asks for port 0. No event is
  // expected, so the callback merely reports success.
  state_ = std::make_shared<Bridge>([](std::string_view, const json&) { return true; });
  router_.emplace();
  app::register_bridge_commands(*router_, state_);
  auto r = call("mcp_bridge_start", json{{"port", ntohs(addr.sin_port)}});
  ::close(holder);
  ASSERT_FALSE(r);
  // 98 is EADDRINUSE on Linux, so the expected text is tied to that platform.
  EXPECT_EQ(r.error(), "port_in_use: Address already in use (os error 98)");
  EXPECT_EQ(call("mcp_bridge_status").value(), (json{{"running", false}, {"port", nullptr}}));
  EXPECT_FALSE(fs::exists(data_dir() / "mcp-token"));
}

TEST_F(BridgeHttp, StopWhileARelayWaitsEndsTheServerAfterThatRequest) {
  start();
  auto exported = std::async(std::launch::async, [&] { return post_export(kHtmlExport); });
  // Waiting for the event makes sure the export is in the relay before the stop is sent.
  json event = events_.next();
  ASSERT_TRUE(call("mcp_bridge_stop"));
  // The status changes at once, although the open request still has to be finished.
  EXPECT_EQ(call("mcp_bridge_status").value()["running"], false);
  // The answer is accepted after the stop, so the client that was already waiting gets its result.
  ASSERT_TRUE(call("mcp_export_done", json{{"done", {{"reqId", event["payload"]["reqId"]}, {"ok", true}, {"outputPath", "a"}}}}));
  auto r = exported.get();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"ok":true,"outputPath":"a"})");
  // The listener closes once the bridge thread sees the stop.
  bool refused = false;
  // Probes up to 200 times, 50 ms apart, about 10 seconds in all, until a connection is refused. A
  // probe that still connects is closed straight away.
  for (int i = 0; i < 200 && !refused; ++i) {
    int fd = connect_to(port_);
    refused = fd < 0;
    if (fd >= 0) ::close(fd);
    if (!refused) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace velmar::bridge
