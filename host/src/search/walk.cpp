#include "search/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "core/beneath.h"
#include "core/paths.h"

namespace velmar::search {

namespace {

constexpr int kMaxDepth = 50;

// One walk over a vault. Every folder is read at most once (by device and inode), however many
// links lead to it, and a link is followed only while it stays in the vault: a link to "/" or to a
// folder elsewhere is skipped, as are links into a dot-folder such as .history.
class Walk {
 public:
  Walk(const fs::path& root, const std::function<void(const std::string&)>& on_file, const std::atomic<bool>* stop)
      : root_(root), on_file_(on_file), stop_(stop) {}

  void run() {
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    root_fd_ = core::Fd(fd);
    int again = dup(fd);
    if (again >= 0) folder(core::Fd(again), root_.native(), 0);
  }

 private:
  void folder(core::Fd dir, const std::string& path, int depth) {
    if (depth > kMaxDepth) return;
    struct stat self;
    if (fstat(dir.get(), &self) != 0 || !seen_.insert({self.st_dev, self.st_ino}).second) return;
    std::unique_ptr<DIR, int (*)(DIR*)> handle(fdopendir(dir.get()), closedir);
    if (!handle) return;
    const int fd = dir.get();
    (void)dir.release();  // the listing owns it now
    std::string child = path;
    if (child.back() != '/') child += '/';
    const std::size_t base = child.size();
    while (dirent* entry = readdir(handle.get())) {
      if (stop_ && stop_->load(std::memory_order_relaxed)) return;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      child.resize(base);
      child += name;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st;
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = IFTODT(st.st_mode);
      }
      if (type == DT_DIR) {
        if (name[0] == '.') continue;
        int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) folder(core::Fd(sub), child, depth + 1);
      } else if (type == DT_LNK) {
        linked(child, name, depth);
      } else if (is_markdown_name(name)) {
        on_file_(child);
      }
    }
  }

  void linked(const std::string& path, const char* name, int depth) {
    auto target = core::canonicalize(path);
    if (!target || !core::is_within(*target, root_)) return;
    fs::path relative = target->lexically_relative(root_);
    for (const auto& part : relative) {
      if (part.native().starts_with('.') && part != ".") return;
    }
    struct stat st;
    if (stat(target->c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      if (name[0] == '.') return;
      auto sub = core::open_beneath(root_fd_.get(), relative, O_RDONLY | O_DIRECTORY);
      if (sub) folder(std::move(*sub), path, depth + 1);
    } else if (is_markdown_name(name)) {
      on_file_(path);
    }
  }

  const fs::path& root_;
  const std::function<void(const std::string&)>& on_file_;
  const std::atomic<bool>* stop_;
  core::Fd root_fd_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace

bool is_markdown_name(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "md";
}

std::expected<fs::path, std::string> resolve_vault_root(const std::string& vault_root) {
  auto root = core::canonicalize(vault_root);
  if (!root) return std::unexpected(std::string("invalid vault"));
  return *root;
}

void for_each_markdown_file(const fs::path& root, const std::function<void(const std::string&)>& on_file,
                            const std::atomic<bool>* stop) {
  Walk(root, on_file, stop).run();
}

std::vector<fs::path> collect_markdown_files(const fs::path& root) {
  std::vector<fs::path> files;
  for_each_markdown_file(root, [&files](const std::string& file) { files.emplace_back(file); });
  return files;
}

bool read_whole_file(const fs::path& file, std::string& out) { return read_whole_file_at(AT_FDCWD, file.c_str(), out); }

bool read_whole_file_at(int dir_fd, const char* path, std::string& out) {
  // Non-blocking so that a FIFO with a Markdown name cannot stall the open; it is refused below.
  int fd = openat(dir_fd, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // The size is a hint. Once it is in, a read that stops short of the room offered has met the end
  // of the file, so most files take a single read.
  const auto expected = static_cast<std::size_t>(st.st_size);
  out.resize(expected + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == out.size()) out.resize(out.size() * 2);
    const std::size_t room = out.size() - filled;
    ssize_t n = read(fd, out.data() + filled, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    filled += static_cast<std::size_t>(n);
    if (n == 0 || (static_cast<std::size_t>(n) < room && filled >= expected)) break;
  }
  close(fd);
  out.resize(filled);
  return true;
}

}  // namespace velmar::search
