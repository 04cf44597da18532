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

void walk(const std::string& dir, int depth, std::vector<DirId>& ancestors, std::vector<fs::path>& out) {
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
      if (name[0] != '.') walk(child, depth + 1, ancestors, out);
    } else if (is_markdown_name(name)) {
      out.emplace_back(child);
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

std::vector<fs::path> collect_markdown_files(const fs::path& root) {
  std::vector<fs::path> files;
  std::vector<DirId> ancestors;
  walk(root.native(), 0, ancestors, files);
  return files;
}

bool read_whole_file(const fs::path& file, std::string& out) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // The size is a hint: read until end of file in case the file grows meanwhile.
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
  out.resize(capacity);
  std::size_t filled = 0;
  for (;;) {
    if (filled == out.size()) out.resize(out.size() * 2);
    ssize_t n = read(fd, out.data() + filled, out.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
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

// One pass over the text: UTF-8 well-formedness and no NUL. Runs of ASCII are checked eight bytes
// at a time and the three-byte sequences of Chinese text get their own short path, because this
// check runs over every file that has a hit.
bool is_searchable_text(std::string_view content) {
  auto p = reinterpret_cast<const unsigned char*>(content.data());
  const auto end = p + content.size();
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL, kOnes = 0x0101010101010101ULL;
  while (p < end) {
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if (w & kHigh) break;
      if ((w - kOnes) & ~w & kHigh) return false;  // a zero byte
      p += 8;
    }
    if (p == end) break;
    const unsigned c = *p;
    if (c < 0x80) {
      if (c == 0) return false;
      ++p;
      continue;
    }
    auto cont = [&](std::ptrdiff_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
      return end - p > k && p[k] >= lo && p[k] <= hi;
    };
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      if (!cont(1) || !cont(2)) return false;
      p += 3;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!cont(1)) return false;
      p += 2;
    } else if (c == 0xE0 || c == 0xED) {
      if (!(c == 0xE0 ? cont(1, 0xA0) : cont(1, 0x80, 0x9F)) || !cont(2)) return false;
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      bool second = c == 0xF0 ? cont(1, 0x90) : c == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
      if (!second || !cont(2) || !cont(3)) return false;
      p += 4;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace velmar::search
