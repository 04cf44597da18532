#pragma once
// Fetching the feed and the archive over HTTP(S), with the progress the page shows.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace velmar::update {

struct DownloadProgress {
  // Called once when the response starts (the announced length, when there is one) and then once
  // per received chunk.
  std::function<void(std::optional<std::uint64_t> total)> started;
  std::function<void(std::uint64_t chunk)> chunk;
};

// The whole body of a 200 answer, at most `limit` bytes. Errors: "download failed: " and the
// reason (connection, HTTP status, too large).
std::expected<std::string, std::string> fetch(const std::string& url, std::uint64_t limit,
                                              const DownloadProgress& progress = {});

}  // namespace velmar::update
