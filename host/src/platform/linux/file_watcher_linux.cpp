// Recursive watching on inotify: one watch per folder, added for folders as they appear and
// dropped as they go. The thread sleeps in poll() on the inotify descriptor and an eventfd that
// wakes it for shutdown.
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>
#include <unordered_map>

#include "core/paths.h"
#include "platform/file_watcher.h"

namespace velmar::platform {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMask = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF;

// Everything the watch thread uses; shared with the thread so that a watch ended from inside its
// own handler can let the thread finish on its own.
class WatchCore {
 public:
  WatchCore(fs::path root, FsChangeHandler handler, int inotify_fd, int wake_fd)
      : root_(std::move(root)), handler_(std::move(handler)), inotify_fd_(inotify_fd), wake_fd_(wake_fd) {}
  ~WatchCore() {
    close(inotify_fd_);
    close(wake_fd_);
  }

  // Adds the root (and, for a folder, every folder below it); the root's failure is the answer.
  std::expected<void, std::string> add_root(bool is_dir) {
    int wd = inotify_add_watch(inotify_fd_, root_.c_str(), kMask | (is_dir ? IN_ONLYDIR : 0));
    if (wd < 0) return std::unexpected(core::os_error_text(errno));
    root_wd_ = wd;
    paths_[wd] = root_;
    if (is_dir) add_below(root_);
    return {};
  }

  void stop() {
    stopping_.store(true);
    std::uint64_t one = 1;
    ssize_t ignored = write(wake_fd_, &one, sizeof one);
    (void)ignored;
  }

  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    while (!stopping_.load()) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      ssize_t n = read(inotify_fd_, buffer, sizeof buffer);
      if (n <= 0) continue;  // EAGAIN, or an interrupted read
      for (char* p = buffer; p < buffer + n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(p);
        handle(*ev);  // an overflow (IN_Q_OVERFLOW, wd -1) is an error notification and is dropped
        p += sizeof(inotify_event) + ev->len;
      }
    }
  }

 private:
  void add_tree(const fs::path& dir) {
    int wd = inotify_add_watch(inotify_fd_, dir.c_str(), kMask | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) return;  // gone already, or not readable: nothing to watch
    paths_[wd] = dir;
    add_below(dir);
  }

  void add_below(const fs::path& dir) {
    DIR* handle = opendir(dir.c_str());
    if (!handle) return;
    while (dirent* e = readdir(handle)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      fs::path child = dir / e->d_name;
      bool is_dir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st;
        is_dir = lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      if (is_dir) add_tree(child);
    }
    closedir(handle);
  }

  // A folder moved away: its watches (and those below it) no longer describe these paths.
  void drop_tree(const fs::path& dir) {
    for (auto it = paths_.begin(); it != paths_.end();) {
      if (core::is_within(it->second, dir)) {
        inotify_rm_watch(inotify_fd_, it->first);
        it = paths_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void deliver(FsChangeKind kind, fs::path path) {
    if (stopping_.load()) return;
    handler_(FsChange{kind, {std::move(path)}});
  }

  void handle(const inotify_event& ev) {
    if (ev.mask & IN_IGNORED) {
      paths_.erase(ev.wd);
      return;
    }
    auto it = paths_.find(ev.wd);
    if (it == paths_.end()) return;
    fs::path path = ev.len > 0 && ev.name[0] ? it->second / ev.name : it->second;
    const bool is_dir = ev.mask & IN_ISDIR;
    if (ev.mask & IN_MODIFY) {
      deliver(FsChangeKind::Modified, std::move(path));
    } else if (ev.mask & IN_CREATE) {
      if (is_dir) add_tree(path);
      deliver(FsChangeKind::Created, std::move(path));
    } else if (ev.mask & IN_DELETE) {
      deliver(FsChangeKind::Removed, std::move(path));
    } else if (ev.mask & IN_MOVED_FROM) {
      if (is_dir) drop_tree(path);
      deliver(FsChangeKind::Renamed, std::move(path));
    } else if (ev.mask & IN_MOVED_TO) {
      if (is_dir) add_tree(path);
      deliver(FsChangeKind::Renamed, std::move(path));
    } else if ((ev.mask & IN_DELETE_SELF) && ev.wd == root_wd_) {
      deliver(FsChangeKind::Removed, std::move(path));
    }
  }

  const fs::path root_;
  const FsChangeHandler handler_;
  const int inotify_fd_;
  const int wake_fd_;
  int root_wd_ = -1;
  std::unordered_map<int, fs::path> paths_;  // touched by add_root before the thread starts, then only by it
  std::atomic<bool> stopping_{false};
};

class InotifyWatch : public RecursiveWatch {
 public:
  explicit InotifyWatch(std::shared_ptr<WatchCore> core) : core_(std::move(core)) {
    thread_ = std::thread([core = core_] { core->run(); });
  }
  ~InotifyWatch() override {
    core_->stop();
    // A handler that ends its own watch cannot wait for itself; its thread ends after the handler.
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
    else thread_.join();
  }

 private:
  std::shared_ptr<WatchCore> core_;
  std::thread thread_;
};

}  // namespace

std::expected<std::unique_ptr<RecursiveWatch>, std::string> watch_recursive(const fs::path& root,
                                                                           FsChangeHandler handler) {
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
    return std::unexpected(std::string("Input watch path is neither a file nor a directory."));
  }
  int inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd < 0) return std::unexpected(core::os_error_text(errno));
  int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd < 0) {
    int err = errno;
    close(inotify_fd);
    return std::unexpected(core::os_error_text(err));
  }
  auto core = std::make_shared<WatchCore>(root, std::move(handler), inotify_fd, wake_fd);
  if (auto added = core->add_root(S_ISDIR(st.st_mode)); !added) return std::unexpected(added.error());
  return std::make_unique<InotifyWatch>(std::move(core));
}

}  // namespace velmar::platform
