#pragma once
// The bridge's routes: method and target select a route byte for byte, then the token is
// checked, then the body is read. Bodies are compact JSON in fixed member order.
#include <optional>
#include <string>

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

// True for the two routes that read a body (used to answer a request the server library
// could not parse).
bool is_body_route(const std::string& method, const std::string& target);

ApiResponse not_found_response();
ApiResponse bad_body_response();

// Handles one request completely, including any wait for the page.
ApiResponse handle_request(const ApiRequest& request, const std::string& token, Relay& relay);

}  // namespace velmar::bridge
