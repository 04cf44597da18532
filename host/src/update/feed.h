#pragma once
// The signed update feed: where it is, what it announces, and the check of a download's signature.
// The feed ("latest.json") names the newest version, the address of its archive and the archive's
// detached Ed25519 signature; only the signature is trusted, never the server.
#include <expected>
#include <string>
#include <string_view>

#include "config/app_config.h"

namespace velmar::update {

template <class T>
using Result = std::expected<T, std::string>;

inline constexpr std::string_view kDefaultFeedUrl = "https://velmar.app/releases/linux-x86_64/latest.json";
// The project's release key (Ed25519, Base64 of the 32 raw bytes).
inline constexpr std::string_view kDefaultPublicKey = "upBCl+gz9erSVmBw95szvDNEypz07eCR8+F71ugXDQw=";

struct FeedSettings {
  std::string feedUrl;
  std::string publicKey;
};

// The configured values, the defaults where none is set.
FeedSettings feed_settings(const std::optional<config::UpdateFeedConfig>& configured);

struct FeedEntry {
  std::string version;
  std::string url;        // the archive
  std::string signature;  // Base64 of the archive's detached Ed25519 signature
};

// Errors: "invalid update feed: " and the reason.
Result<FeedEntry> parse_feed(std::string_view text);

// Compares dotted numeric versions ("1.10.0" > "1.9.2"); missing parts count as 0.
// Error: "invalid version".
Result<int> compare_versions(std::string_view a, std::string_view b);

// Addresses the updater may fetch: https anywhere, http only on the loopback interface (a feed on
// this machine). Error: "update address not allowed".
Result<void> check_update_url(const std::string& url);

// Errors: "invalid update key", "invalid signature", "signature mismatch".
Result<void> verify_signature(std::string_view data, std::string_view signature_b64, std::string_view public_key_b64);

}  // namespace velmar::update
