/*
 * Sorts each notification by kind and decides what the page hears of it. Content changes are
 * throttled for each Markdown file by its display path, while structural changes share one time
 * stamp for the whole watch. A rename goes through both routes, because it alters the tree and may
 * also bring new text to a document. Each route guards its stamps with its own mutex, and the two
 * are not held together.
 */
#include "watcher/change_filter.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/files.h"
#include "core/paths.h"
#include "search/walk.h"

namespace velmar::watcher {

namespace {

constexpr auto kThrottle = std::chrono::milliseconds(100);

// Within the throttle window of `last`; a clock that went back counts as within.
bool throttled(const std::optional<Clock::time_point>& last, Clock::time_point now) {
  // With a report at 0 ms, a change at 99 ms is dropped and one at 100 ms is reported.
  return last && now < *last + kThrottle;
}

std::string_view last_component(const std::filesystem::path& p) {
  std::string_view s = p.native();
  while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
  auto slash = s.find_last_of('/');
  return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

bool is_existing_folder(const std::filesystem::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_existing_file(const std::filesystem::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// A trailing dot counts as an extension: in "a." the dot is at index 1, so the answer is false.
bool has_no_extension(const std::filesystem::path& p) {
  auto name = last_component(p);
  if (name == "..") return true;
  auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0;
}

Report ChangeFilter::on_change(const platform::FsChange& change, Clock::time_point now) {
  // The host's own temporary files come and go with every save; only the renamed result matters.
  if (std::ranges::all_of(change.paths, [](const auto& p) { return core::is_temp_name(last_component(p)); })) return {};
  switch (change.kind) {
    case platform::FsChangeKind::Modified:
      return on_content(change, now);
    case platform::FsChangeKind::Renamed: {
      // A new version renamed over a document (as the host, and many editors, save) changed its content.
      Report report = on_structure(change, now);
      platform::FsChange arrived{change.kind, {}};
      for (const auto& p : change.paths) {
        // The old name of a rename no longer exists and is left out, so it is not reported as
        // changed content.
        if (is_existing_file(p)) arrived.paths.push_back(p);
      }
      // Just the file list is taken over; tree_changed keeps the answer on_structure gave.
      report.changed_files = on_content(arrived, now).changed_files;
      return report;
    }
    case platform::FsChangeKind::Created:
    case platform::FsChangeKind::Removed:
      return on_structure(change, now);
    case platform::FsChangeKind::Other:
      break;
  }
  return {};
}

Report ChangeFilter::on_content(const platform::FsChange& change, Clock::time_point now) {
  Report report;
  std::lock_guard lock(content_mutex_);
  for (const auto& path : change.paths) {
    if (!search::is_markdown_name(last_component(path))) continue;
    std::string key = core::display_path(path);
    auto it = last_content_.find(key);
    // A dropped change leaves the stamp alone: after a report at 0 ms, one at 60 ms is dropped and
    // one at 110 ms is reported, so steady writing cannot silence a file for good.
    if (it != last_content_.end() && throttled(it->second, now)) continue;
    last_content_.insert_or_assign(key, now);
    report.changed_files.push_back(std::move(key));
  }
  return report;
}

Report ChangeFilter::on_structure(const platform::FsChange& change, Clock::time_point now) {
  bool matters = false;
  for (const auto& path : change.paths) {
    auto name = last_component(path);
    // A removed path can no longer be looked up on disk, so its name has to decide.
    if (is_existing_folder(path) || has_no_extension(path) || search::is_markdown_name(name) ||
        !core::is_valid_utf8(name.substr(name.rfind('.') + 1))) {
      matters = true;
      break;
    }
  }
  if (!matters) return {};
  // Locked after the loop, so the disk queries above do not hold up another caller.
  std::lock_guard lock(structural_mutex_);
  if (throttled(last_structural_, now)) return {};
  last_structural_ = now;
  return Report{.tree_changed = true};
}

}  // namespace velmar::watcher
