/*
 * Turns feed text into an entry, orders versions, and applies the address rule and the signature
 * check. The functions share no state and report failures as text, so a caller can chain them:
 * settings, address, entry, comparison, then the signature over the downloaded bytes. One version
 * parser serves both the feed check and the comparison, so a version that parse_feed accepts can
 * also be compared.
 */
#include "update/feed.h"

#include <glib.h>
#include <sodium.h>

#include <charconv>
#include <vector>

#include "core/decode.h"

namespace velmar::update {

namespace {

Result<std::vector<unsigned char>> from_base64(std::string_view text, std::size_t expected_size) {
  // The spare byte lets a value one byte too long decode and then fail the size test; longer ones
  // already fail in the decoder.
  std::vector<unsigned char> out(expected_size + 1);
  std::size_t size = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \n", &size, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      size != expected_size)
    return std::unexpected(std::string("bad base64"));
  out.resize(size);
  return out;
}

Result<std::vector<unsigned long>> version_parts(std::string_view v) {
  std::vector<unsigned long> parts;
  if (v.empty()) return std::unexpected(std::string("invalid version"));
  while (true) {
    unsigned long n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Overflow, a sign and an empty part end here: "1..2" leaves ".2" after its first dot, which
    // starts with no digit.
    if (ec != std::errc() || end == v.data()) return std::unexpected(std::string("invalid version"));
    parts.push_back(n);
    v.remove_prefix(end - v.data());
    if (v.empty()) return parts;
    if (v.front() != '.' || v.size() == 1) return std::unexpected(std::string("invalid version"));
    v.remove_prefix(1);
  }
}

}  // namespace

FeedSettings feed_settings(const std::optional<config::UpdateFeedConfig>& configured) {
  FeedSettings s{std::string(kDefaultFeedUrl), std::string(kDefaultPublicKey)};
  // Each value falls back on its own, so a configured address can go with the default key.
  if (configured && configured->feedUrl) s.feedUrl = *configured->feedUrl;
  if (configured && configured->publicKey) s.publicKey = *configured->publicKey;
  return s;
}

Result<FeedEntry> parse_feed(std::string_view text) {
  auto parsed = core::parse_json_strict(text);
  if (!parsed || !parsed->is_object()) return std::unexpected(std::string("invalid update feed: not a JSON object"));
  core::ObjectReader r(*parsed);
  FeedEntry e{r.str("version"), r.str("url"), r.str("signature")};
  if (!r.ok()) return std::unexpected("invalid update feed: " + r.error());
  // The version is later handed to the installer, so only numbers joined by single dots get
  // through.
  if (!version_parts(e.version)) return std::unexpected(std::string("invalid update feed: invalid version"));
  return e;
}

Result<int> compare_versions(std::string_view a, std::string_view b) {
  auto pa = version_parts(a);
  auto pb = version_parts(b);
  if (!pa || !pb) return std::unexpected(std::string("invalid version"));
  for (std::size_t i = 0; i < std::max(pa->size(), pb->size()); ++i) {
    // "1.2" against "1.2.0" compares 0 with 0 in the third place and is equal; "1.10" beats "1.9"
    // because 10 > 9.
    unsigned long x = i < pa->size() ? (*pa)[i] : 0, y = i < pb->size() ? (*pb)[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

Result<void> check_update_url(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::unexpected(std::string("update address not allowed"));
  // Copied into strings because the getters' pointers belong to `uri` and end with the unref.
  std::string scheme = g_uri_get_scheme(uri);
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  bool loopback = host == "127.0.0.1" || host == "localhost" || host == "::1";
  if ((scheme == "https" && !host.empty()) || (scheme == "http" && loopback)) return {};
  return std::unexpected(std::string("update address not allowed"));
}

Result<void> verify_signature(std::string_view data, std::string_view signature_b64, std::string_view public_key_b64) {
  if (sodium_init() < 0) return std::unexpected(std::string("crypto library unavailable"));
  auto key = from_base64(public_key_b64, crypto_sign_PUBLICKEYBYTES);
  if (!key) return std::unexpected(std::string("invalid update key"));
  auto signature = from_base64(signature_b64, crypto_sign_BYTES);
  if (!signature) return std::unexpected(std::string("invalid signature"));
  // Both buffers have the exact length this call reads, because from_base64 refuses any other
  // size.
  if (crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                                  key->data()) != 0)
    return std::unexpected(std::string("signature mismatch"));
  return {};
}

}  // namespace velmar::update
