#pragma once
// A recursive file-system watch: notifications about everything below one folder, delivered on
// the watch's own thread.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmar::platform {

enum class FsChangeKind {
  Modified,  // contents changed
  Created,
  Removed,
  Renamed,   // either side of a rename; each side arrives as its own notification
  Other,     // access, metadata and anything else
};

struct FsChange {
  FsChangeKind kind;
  // The watched root as it was given, joined with the changed entry's path below it.
  std::vector<std::filesystem::path> paths;
};

using FsChangeHandler = std::function<void(const FsChange&)>;

// Destroying the watch stops its thread; no notification is delivered after the destructor returns
// (unless it runs on the watch's own thread, from inside the handler).
class RecursiveWatch {
 public:
  virtual ~RecursiveWatch() = default;
};

// Starts watching `root` (a folder, recursively, or a single file). A root that does not exist
// fails with "Input watch path is neither a file nor a directory."; other failures give the
// system's error text.
std::expected<std::unique_ptr<RecursiveWatch>, std::string> watch_recursive(const std::filesystem::path& root,
                                                                           FsChangeHandler handler);

}  // namespace velmar::platform
