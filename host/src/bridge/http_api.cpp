/*
 * Turns one HTTP request into a status and a compact JSON body. answer_from_head can settle a
 * request from its method, target, token and declared length; handle_request then takes the whole
 * request, picks the route again and repeats the token check, so it relies on the earlier step for
 * neither. The size limit is applied by answer_from_head, not by handle_request. Export and active
 * requests block the calling thread in the relay until the page answers or the wait ends, while
 * the template routes go to the templates store.
 */
#include "bridge/http_api.h"

#include "bridge/access.h"
#include "bridge/export_writer.h"
#include "bridge/templates_store.h"
#include "core/paths.h"

namespace velmar::bridge {

namespace {

enum class Route { Health, Active, GetTemplates, PutTemplates, Export, None };

// The whole target is compared, query included, so "/active?x=1" gives None. A known path with the
// wrong method, such as GET /export, also gives None and ends as 404.
Route route_of(const std::string& method, const std::string& target) {
  if (method == "GET") {
    if (target == "/health") return Route::Health;
    if (target == "/active") return Route::Active;
    if (target == "/templates") return Route::GetTemplates;
  } else if (method == "PUT" && target == "/templates") {
    return Route::PutTemplates;
  } else if (method == "POST" && target == "/export") {
    return Route::Export;
  }
  return Route::None;
}

ApiResponse reply(int status, const json& body) { return {status, core::dump_compact(body)}; }
ApiResponse error_reply(int status, const char* error) { return reply(status, json{{"error", error}}); }
ApiResponse timeout_reply() { return reply(504, json{{"ok", false}, {"error", "timeout"}}); }
json nullable(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

// The body as JSON: valid UTF-8, one leading byte-order mark dropped, strict parse.
std::optional<json> body_json(const ApiRequest& request) {
  if (!request.body || !core::is_valid_utf8(*request.body)) return std::nullopt;
  std::string_view text = *request.body;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The JSON reader would skip a byte-order mark itself; only one is allowed.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto parsed = core::parse_json_strict(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Timeout also stands for a relay that was closed during the wait, so shutting the bridge down
// answers 504 as well.
ApiResponse relay_failure(RelayFailure failure) {
  return failure == RelayFailure::Timeout ? timeout_reply() : error_reply(500, "emit_failed");
}

// The order of the tests sets the precedence: a failed export ignores its other members, and
// content wins over outputPath and count. With outputPath "C:\out\a.pdf" and count 3 the reply
// holds "C:/out/a.pdf" and 3.
ApiResponse export_reply(const ExportDone& done) {
  if (!done.ok) return reply(500, json{{"ok", false}, {"error", done.error.value_or("export_failed")}});
  if (done.content) return reply(200, json{{"ok", true}, {"content", *done.content}, {"mimeType", done.mimeType.value_or("text/plain")}});
  std::string path = forward_slashes(done.outputPath.value_or(""));
  if (done.count) return reply(200, json{{"ok", true}, {"outputPath", path}, {"count", *done.count}});
  return reply(200, json{{"ok", true}, {"outputPath", path}});
}

// Everything that can be refused with 400 is checked before the relay is entered, so a bad request
// raises no event and waits for nothing.
ApiResponse handle_export(const ApiRequest& request, Relay& relay) {
  auto body = body_json(request);
  if (!body) return bad_body_response();
  auto export_request = export_request_from_json(*body);
  if (!export_request) return bad_body_response();
  switch (check_export(export_request->format, export_request->dest)) {
    case ExportCheck::UnsupportedFormat:
      return error_reply(400, "unsupported_format");
    case ExportCheck::BadPreset:
      return error_reply(400, "bad_preset");
    case ExportCheck::Ok:
      break;
  }
  auto done = relay.relay_export(*export_request);
  if (!done) return relay_failure(done.error());
  return export_reply(*done);
}

ApiResponse handle_active(Relay& relay) {
  auto done = relay.relay_active();
  if (!done) return relay_failure(done.error());
  return reply(200, json{{"ok", true}, {"vault", nullable(done->vault)}, {"path", nullable(done->path)}, {"title", nullable(done->title)}});
}

// A templates file that does not exist yet loads as an empty list, so the reply is then 200 with
// an empty array. The store's error text is not passed on to the caller.
ApiResponse handle_get_templates() {
  auto file = load_templates();
  if (!file) return error_reply(500, "load_failed");
  return reply(200, to_json(*file));
}

// The body replaces the whole stored list. What is saved is the decoded records, so members the
// decoder does not know are not kept.
ApiResponse handle_put_templates(const ApiRequest& request) {
  auto body = body_json(request);
  if (!body) return bad_body_response();
  auto file = templates_file_from_json(*body);
  if (!file) return bad_body_response();
  if (!save_templates(*file)) return error_reply(500, "save_failed");
  return reply(200, json{{"ok", true}});
}

}  // namespace

bool is_body_route(const std::string& method, const std::string& target) {
  Route r = route_of(method, target);
  return r == Route::Export || r == Route::PutTemplates;
}

std::pair<std::string, std::string> split_request_line(std::string_view line) {
  if (line.ends_with("\r\n")) line.remove_suffix(2);
  auto first = line.find(' ');
  auto last = line.rfind(' ');
  // With no blank, or just one as in "GET /health", there is no separate target: the whole line
  // becomes the method and matches no route.
  if (first == std::string_view::npos || last == first) return {std::string(line), std::string()};
  return {std::string(line.substr(0, first)), std::string(line.substr(first + 1, last - first - 1))};
}

std::optional<ApiResponse> answer_from_head(const RequestHead& head, const std::string& token) {
  Route route = route_of(head.method, head.target);
  if (route == Route::None) return not_found_response();
  if (route == Route::Health) return std::nullopt;
  if (!head.token || !tokens_match(*head.token, token)) return error_reply(401, "unauthorized");
  // The comparison is strict: a declared length of exactly 16777216 bytes goes on, one byte more
  // gets 413.
  if (head.length && *head.length > kMaxBodyBytes) return too_large_response();
  return std::nullopt;
}

ApiResponse not_found_response() { return error_reply(404, "not_found"); }
ApiResponse bad_body_response() { return error_reply(400, "bad_body"); }
ApiResponse too_large_response() { return error_reply(413, "too_large"); }

ApiResponse handle_request(const ApiRequest& request, const std::string& token, Relay& relay) {
  Route route = route_of(request.method, request.target);
  if (route == Route::None) return not_found_response();
  if (route == Route::Health) return reply(200, json{{"status", "ok"}, {"version", kVersion}});
  // Routes handled below this line need the token; one placed above it, as Health is, would be
  // answered without it.
  if (!request.token || !tokens_match(*request.token, token)) return error_reply(401, "unauthorized");
  switch (route) {
    case Route::Active:
      return handle_active(relay);
    case Route::GetTemplates:
      return handle_get_templates();
    case Route::PutTemplates:
      return handle_put_templates(request);
    case Route::Export:
      return handle_export(request, relay);
    default:
      return not_found_response();
  }
}

}  // namespace velmar::bridge
