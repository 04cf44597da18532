/*
 * Loads one address into memory under a size cap. The address is split because httplib takes host
 * and path apart; a header callback and a body callback then run inside the blocking Get. They
 * share status, too_large and body with the code after it, which turns them into the body or one
 * error text.
 */
#include "update/download.h"

#include <httplib.h>

namespace velmar::update {

namespace {
// "https://host:port" and the rest of the address.
std::pair<std::string, std::string> split_url(const std::string& url) {
  auto scheme_end = url.find("://");
  auto path_start = scheme_end == std::string::npos ? std::string::npos : url.find('/', scheme_end + 3);
  if (path_start == std::string::npos) return {url, "/"};
  return {url.substr(0, path_start), url.substr(path_start)};
}
}  // namespace

std::expected<std::string, std::string> fetch(const std::string& url, std::uint64_t limit,
                                              const DownloadProgress& progress) {
  auto [origin, path] = split_url(url);
  httplib::Client client(origin);
  if (!client.is_valid()) return std::unexpected(std::string("download failed: bad address"));
  client.set_follow_location(true);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  client.enable_server_certificate_verification(true);

  std::string body;
  bool too_large = false;
  int status = 0;
  auto result = client.Get(
      path,
      [&](const httplib::Response& response) {
        status = response.status;
        if (status != 200) return false;
        std::optional<std::uint64_t> total;
        if (response.has_header("Content-Length")) {
          try {
            // stoull throws on text that is no number or does not fit; the length then counts as
            // unannounced.
            total = std::stoull(response.get_header_value("Content-Length"));
          } catch (const std::exception&) {
          }
        }
        if (total && *total > limit) {
          too_large = true;
          return false;
        }
        if (progress.started) progress.started(total);
        return true;
      },
      [&](const char* data, std::size_t size) {
        // Needed besides the header test, since the length may be missing or too small; exactly
        // `limit` bytes still pass.
        if (body.size() + size > limit) {
          too_large = true;
          return false;
        }
        body.append(data, size);
        if (progress.chunk) progress.chunk(size);
        return true;
      });
  // A callback that returns false makes Get itself fail, so the specific causes are tested before
  // the general result.
  if (too_large) return std::unexpected(std::string("download failed: too large"));
  if (status != 0 && status != 200) return std::unexpected("download failed: HTTP " + std::to_string(status));
  if (!result) return std::unexpected("download failed: " + httplib::to_string(result.error()));
  return body;
}

}  // namespace velmar::update
