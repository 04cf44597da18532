#include "search/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/paths.h"

namespace velmar::search {

namespace {

constexpr int kMaxDepth = 50;

struct DirId {
  dev_t dev;
  ino_t ino;
};

void walk(const std::string& dir, int depth, std::vector<DirId>& ancestors, const std::function<void(const std::string&)>& on_file) {
  if (depth > kMaxDepth) return;
  DIR* handle = opendir(dir.c_str());
  if (!handle) return;
  struct stat self;
  if (fstat(dirfd(handle), &self) != 0) {
    closedir(handle);
    return;
  }
  for (const auto& a : ancestors) {
    if (a.dev == self.st_dev && a.ino == self.st_ino) {  // a link back up the tree
      closedir(handle);
      return;
    }
  }
  ancestors.push_back({self.st_dev, self.st_ino});
  std::string child = dir;
  if (child.back() != '/') child += '/';
  const std::size_t base = child.size();
  while (dirent* entry = readdir(handle)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    child.resize(base);
    child += name;
    bool is_dir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st;
      is_dir = stat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (is_dir) {
      if (name[0] != '.') walk(child, depth + 1, ancestors, on_file);
    } else if (is_markdown_name(name)) {
      on_file(child);
    }
  }
  ancestors.pop_back();
  closedir(handle);
}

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

void for_each_markdown_file(const fs::path& root, const std::function<void(const std::string&)>& on_file) {
  std::vector<DirId> ancestors;
  walk(root.native(), 0, ancestors, on_file);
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

bool write_whole_file(const fs::path& file, std::string_view content) {
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0;
}

}  // namespace velmar::search
