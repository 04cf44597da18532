/*
 * Runs the update as a chain in which the first failing step ends it and passes its error text on.
 * find_update covers the feed and the version comparison; download_and_install starts with it and
 * continues with the archive. The archive stays in memory until its signature has been checked, so
 * the install step gets the very bytes that were verified.
 */
#include "update/updater.h"

#include "platform/app_install.h"

namespace velmar::update {

namespace {
// fetch holds the whole body in memory, so these caps also bound what a check or a download can
// use.
constexpr std::uint64_t kFeedLimit = 64 * 1024;
constexpr std::uint64_t kArchiveLimit = 512ull * 1024 * 1024;
}  // namespace

Result<std::optional<FeedEntry>> find_update(const FeedSettings& settings, std::string_view running) {
  if (auto allowed = check_update_url(settings.feedUrl); !allowed) return std::unexpected(allowed.error());
  auto text = fetch(settings.feedUrl, kFeedLimit);
  if (!text) return std::unexpected(text.error());
  auto entry = parse_feed(*text);
  if (!entry) return std::unexpected(entry.error());
  auto order = compare_versions(entry->version, running);
  if (!order) return std::unexpected(order.error());
  // Positive means the feed is ahead; the same or an older version is a success without an entry,
  // not an error.
  if (*order <= 0) return std::optional<FeedEntry>();
  return std::optional<FeedEntry>(std::move(*entry));
}

Result<std::optional<std::string>> download_and_install(const FeedSettings& settings, std::string_view running,
                                                        const std::filesystem::path& root,
                                                        const DownloadProgress& progress) {
  auto found = find_update(settings, running);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::optional<std::string>();
  const FeedEntry& entry = **found;
  if (auto allowed = check_update_url(entry.url); !allowed) return std::unexpected(allowed.error());
  auto archive = fetch(entry.url, kArchiveLimit, progress);
  if (!archive) return std::unexpected(archive.error());
  // Must stay ahead of install_version, the first step here that is given `root`.
  if (auto verified = verify_signature(*archive, entry.signature, settings.publicKey); !verified)
    return std::unexpected(verified.error());
  auto installed = platform::install_version(root, entry.version, *archive);
  if (!installed) return std::unexpected(installed.error());
  return std::optional<std::string>(entry.version);
}

}  // namespace velmar::update
