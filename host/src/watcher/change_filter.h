#pragma once
// What one watch reports to the page: file-system notifications sorted into content and structural
// changes, each behind a 100 ms leading-edge throttle (the first change is reported at once, the
// ones that follow within 100 ms of a report are dropped, not delayed).
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_watcher.h"

namespace velmar::watcher {

using Clock = std::chrono::steady_clock;

struct Report {
  bool tree_changed = false;                // emit fs-changed
  std::vector<std::string> changed_files;   // emit fs-file-changed with these, when not empty
};

// A path whose last component has no extension: no dot, only a leading dot (".gitignore"), or "..".
bool has_no_extension(const std::filesystem::path& p);

class ChangeFilter {
 public:
  // Decides what one notification reports, `now` being the time it is handled. Called on the
  // watch's thread; the only file-system queries are whether a path is an existing folder or file.
  Report on_change(const platform::FsChange& change, Clock::time_point now);

 private:
  Report on_content(const platform::FsChange& change, Clock::time_point now);
  Report on_structure(const platform::FsChange& change, Clock::time_point now);

  std::mutex structural_mutex_;
  std::optional<Clock::time_point> last_structural_;
  std::mutex content_mutex_;
  // One entry per Markdown file ever reported; they last as long as the watch.
  std::unordered_map<std::string, Clock::time_point> last_content_;
};

}  // namespace velmar::watcher
