#pragma once
// The update check and install behind the About tab's update row: ask the feed, fetch the
// archive, check its signature, and only then put it beside the running version.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/download.h"
#include "update/feed.h"

namespace velmar::update {

// The feed's entry when it announces a version newer than `running`, else nullopt.
Result<std::optional<FeedEntry>> find_update(const FeedSettings& settings, std::string_view running);

// Checks once more, then downloads, verifies and installs the newer version into the per-user
// install at `root`. Answers the installed version, or nullopt when there is nothing newer. A
// download that fails its signature check changes nothing on disk.
Result<std::optional<std::string>> download_and_install(const FeedSettings& settings, std::string_view running,
                                                        const std::filesystem::path& root,
                                                        const DownloadProgress& progress = {});

}  // namespace velmar::update
