#pragma once
// The bridge's routes: method and target select a route byte for byte, then the token is
// checked, then the body is read. Bodies are compact JSON in fixed member order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/relay.h"

namespace velmar::bridge {

struct ApiRequest {
  std::string method;
  std::string target;
  std::optional<std::string> token;  // the first X-Velmar-Token header, if any
  std::optional<std::string> body;   // nullopt when the body could not be read
};

struct ApiResponse {
  int status = 200;
  std::string body;
};

inline constexpr const char* kContentType = "application/json; charset=utf-8";
inline constexpr const char* kVersion = "1.6.5";
// Far above any export request or templates file a person makes; larger bodies are refused unread.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;

// What is known of a request once its head is in: the method and target exactly as written on the
// request line, the first token header, and the body's declared framing.
struct RequestHead {
  std::string method;
  std::string target;
  std::optional<std::string> token;
  std::optional<std::uint64_t> length;  // Content-Length, when given as a number
  bool chunked = false;
};

// The method and target of a raw request line ("GET /health HTTP/1.1"), split at the first and the
// last blank, nothing trimmed: "/templates<TAB>" stays itself and matches no route.
std::pair<std::string, std::string> split_request_line(std::string_view line);

// True for the two routes that read a body.
bool is_body_route(const std::string& method, const std::string& target);

// The answer a request gets from its head alone, before any of its body is read: 404 without a
// route, 401 on a token route without the token, 413 for a declared body over kMaxBodyBytes.
// nullopt when the request goes on.
std::optional<ApiResponse> answer_from_head(const RequestHead& head, const std::string& token);

ApiResponse not_found_response();
ApiResponse bad_body_response();
ApiResponse too_large_response();

// Handles one request completely, including any wait for the page.
ApiResponse handle_request(const ApiRequest& request, const std::string& token, Relay& relay);

}  // namespace velmar::bridge
