/*
 * Makes and compares the bridge's token and publishes port and token as two files. Bridge::start
 * binds the port first, so the endpoint file holds the real number even when the system picked it,
 * and writes both files before the server is launched. Bridge::stop removes them again.
 */
#include "bridge/access.h"

#include "core/files.h"
#include "core/paths.h"
#include "core/random.h"

namespace velmar::bridge {

namespace fs = std::filesystem;

namespace {
constexpr const char* kEndpointFile = "mcp-endpoint";
constexpr const char* kTokenFile = "mcp-token";
}  // namespace

std::string make_token() { return core::to_lower_hex(core::secure_random_bytes(32)); }

bool tokens_match(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Collects differing bits instead of returning early: 'a' against 'c' is 0x61 ^ 0x63 = 0x02,
    // and that bit stays set whatever follows.
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

std::expected<void, std::string> write_discovery_files(const fs::path& dir, std::uint16_t port,
                                                       const std::string& token) {
  auto endpoint = core::replace_file(dir / kEndpointFile, "127.0.0.1:" + std::to_string(port));
  if (!endpoint) return std::unexpected("write endpoint: " + core::os_error_text(endpoint.error()));
  // Anyone who can read the token can drive the bridge: the file is the user's alone from its creation.
  auto written = core::replace_file(dir / kTokenFile, token, 0600);
  if (!written) return std::unexpected("write token: " + core::os_error_text(written.error()));
  return {};
}

void remove_discovery_files(const fs::path& dir) {
  // Passing an error code keeps remove from throwing on a file system error, so a failure on the
  // first file does not keep the second from being tried.
  std::error_code ec;
  fs::remove(dir / kEndpointFile, ec);
  fs::remove(dir / kTokenFile, ec);
}

}  // namespace velmar::bridge
