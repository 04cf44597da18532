#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "core/fd.h"
#include "core/files.h"
#include "test_support.h"

namespace velmar::core {
namespace {

using detail::Fill;
using detail::TempKind;
using testing::entries_of;
using testing::read_text;
using testing::SmallDisk;
using testing::TempDir;

Fd open_folder(const fs::path& dir) { return Fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)); }

Fill bytes(std::string_view data) {
  return [data](int fd) {
    for (std::string_view left = data; !left.empty();) {
      ssize_t n = ::write(fd, left.data(), left.size());
      if (n < 0) return errno;
      left.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  };
}

std::string text_of_size(std::size_t size, std::string_view unit) {
  std::string out;
  while (out.size() + unit.size() <= size) out += unit;
  out.append(size - out.size(), '.');
  return out;
}

mode_t mode_of(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void set_mtime(const fs::path& p, std::chrono::seconds from_now) {
  auto t = std::chrono::system_clock::now() + from_now;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::chrono::system_clock::to_time_t(t);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

constexpr TempKind kKinds[] = {TempKind::Unnamed, TempKind::Named};
const char* name_of(TempKind k) { return k == TempKind::Unnamed ? "unnamed temporary" : "named temporary"; }

TEST(AtomicReplace, AFullDiskLeavesTheOldBytesAndNoTemporaryFile) {
  for (TempKind kind : kKinds) {
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << disk.why;
    // 36,000 bytes of Chinese text, then 48,000 over it on a 64 KB disk: both cannot fit at once.
    const std::string old_text = text_of_size(36000, "春天的散步。");
    const std::string new_text = text_of_size(48000, "夏天的雨。");
    {
      Fd dir = open_folder(disk.path());
      ASSERT_TRUE(create_file_at(dir.get(), "doc.md", old_text).has_value());
      auto r = detail::replace_file_at(dir.get(), "doc.md", bytes(new_text), std::nullopt, kind);
      ASSERT_FALSE(r.has_value()) << name_of(kind);
      EXPECT_EQ(r.error(), ENOSPC) << name_of(kind);
      EXPECT_EQ(read_text(disk.path() / "doc.md"), old_text) << name_of(kind);
      EXPECT_EQ(entries_of(disk.path()), std::vector<std::string>{"doc.md"}) << name_of(kind);

      const std::string fits = text_of_size(20000, "秋。");
      ASSERT_TRUE(detail::replace_file_at(dir.get(), "doc.md", bytes(fits), std::nullopt, kind).has_value()) << name_of(kind);
      EXPECT_EQ(read_text(disk.path() / "doc.md"), fits) << name_of(kind);
      EXPECT_EQ(entries_of(disk.path()), std::vector<std::string>{"doc.md"}) << name_of(kind);
    }
  }
}

TEST(AtomicReplace, KeepsPermissionBitsAndOwner) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct Case {
    const char* what;
    std::optional<mode_t> before;  // nullopt: no file yet
    std::optional<mode_t> exact;
    mode_t after;
  } cases[] = {
      {"private file", 0640, std::nullopt, 0640},
      {"set-gid and executable bits", 02755, std::nullopt, 02755},
      {"new file takes the umask", std::nullopt, std::nullopt, static_cast<mode_t>(0666 & ~mask)},
      {"exact bits over wider ones", 0644, 0600, 0600},
      {"exact bits for a new file", std::nullopt, 0600, 0600},
  };
  for (TempKind kind : kKinds) {
    for (const auto& c : cases) {
      TempDir t;
      fs::path file = t / "f";
      if (c.before) {
        t.write("f", "old");
        ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
      }
      Fd dir = open_folder(t.path());
      ASSERT_TRUE(detail::replace_file_at(dir.get(), "f", bytes("new"), c.exact, kind).has_value()) << c.what;
      EXPECT_EQ(read_text(file), "new") << c.what;
      EXPECT_EQ(mode_of(file), c.after) << c.what << ", " << name_of(kind);
    }
  }
  if (geteuid() != 0) return;  // only root can give a file away
  TempDir t;
  t.write("theirs.md", "old");
  ASSERT_EQ(::chown((t / "theirs.md").c_str(), 1234, 1234), 0);
  ASSERT_TRUE(replace_file(t / "theirs.md", "new").has_value());
  struct stat st;
  ASSERT_EQ(::stat((t / "theirs.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1234u);
}

TEST(AtomicReplace, RefusesWhatIsNotARegularFileAndChangesNothing) {
  TempDir t;
  t.write("target.md", "kept");
  fs::create_symlink("target.md", t / "link.md");
  t.mkdir("folder.md");
  ASSERT_EQ(::mkfifo((t / "pipe.md").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"link.md", ELOOP}, {"folder.md", EISDIR}, {"pipe.md", EINVAL}};
  const auto before = entries_of(t.path());
  for (TempKind kind : kKinds) {
    Fd dir = open_folder(t.path());
    for (const auto& c : cases) {
      auto r = detail::replace_file_at(dir.get(), c.name, bytes("x"), std::nullopt, kind);
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
  }
  EXPECT_EQ(entries_of(t.path()), before);
  EXPECT_TRUE(fs::is_symlink(t / "link.md"));
  EXPECT_EQ(read_text(t / "target.md"), "kept");
}

TEST(AtomicReplace, PathFormsFollowALinkToTheFileItNames) {
  TempDir t;
  t.write("real.pdf", "old");
  fs::create_symlink(t / "real.pdf", t / "chosen.pdf");
  ASSERT_TRUE(replace_file(t / "chosen.pdf", "new").has_value());
  EXPECT_TRUE(fs::is_symlink(t / "chosen.pdf"));
  EXPECT_EQ(read_text(t / "real.pdf"), "new");

  fs::create_symlink(t / "nowhere", t / "dangling");
  EXPECT_EQ(replace_file(t / "dangling", "x").error(), ENOENT);
  EXPECT_FALSE(fs::exists(t / "nowhere"));
  EXPECT_EQ(replace_file(t / "no/such/folder.txt", "x").error(), ENOENT);
  EXPECT_EQ(replace_file(fs::path(std::string("a\0b", 3)), "x").error(), EINVAL);

  t.write("source.bin", std::string("\0\1\2", 3));
  ASSERT_EQ(::chmod((t / "source.bin").c_str(), 0600), 0);
  ASSERT_EQ(::chmod((t / "real.pdf").c_str(), 0644), 0);
  ASSERT_TRUE(copy_file_over(t / "source.bin", t / "real.pdf").has_value());
  EXPECT_EQ(read_text(t / "real.pdf"), std::string("\0\1\2", 3));
  EXPECT_EQ(mode_of(t / "real.pdf"), 0644u) << "an existing target keeps its bits";
  ASSERT_TRUE(copy_file_over(t / "source.bin", t / "copy.bin").has_value());
  EXPECT_EQ(mode_of(t / "copy.bin"), 0600u) << "a new copy takes the source's";
  EXPECT_EQ(copy_file_over(t.path(), t / "copy").error(), EISDIR);
  EXPECT_EQ(entries_of(t.path()), (std::vector<std::string>{"chosen.pdf", "copy.bin", "dangling", "real.pdf", "source.bin"}));
}

TEST(AtomicCreate, AppearsWholeAndNeverReplaces) {
  for (TempKind kind : kKinds) {
    TempDir t;
    t.write("taken.md", "mine");
    Fd dir = open_folder(t.path());
    ASSERT_TRUE(detail::create_file_at(dir.get(), "new.md", "正文", kind).has_value()) << name_of(kind);
    EXPECT_EQ(read_text(t / "new.md"), "正文");
    EXPECT_EQ(detail::create_file_at(dir.get(), "taken.md", "other", kind).error(), EEXIST) << name_of(kind);
    EXPECT_EQ(read_text(t / "taken.md"), "mine");
    EXPECT_EQ(entries_of(t.path()), (std::vector<std::string>{"new.md", "taken.md"})) << name_of(kind);
  }
}

TEST(StaleTemporaryFiles, OnlyOursFromEarlierProcessesAreRemoved) {
  TempDir t;
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::chrono::seconds age;  // negative: written before this process started
    bool removed;
  } cases[] = {
      {".velmar-tmp-1-2-3", -3600s, true},
      {"vaults.json.tmp-1718000000123456789", -3600s, true},
      {"export-templates.json.tmp-5", -60s, true},
      {".velmar-tmp-4-5-6", 3600s, false},  // a write of this process may be under way
      {"notes.tmp-x1", -3600s, false},
      {"plain.md", -3600s, false},
  };
  for (const auto& c : cases) {
    t.write(c.name, "x");
    set_mtime(t / c.name, c.age);
  }
  t.mkdir(".velmar-tmp-folder");
  set_mtime(t / ".velmar-tmp-folder", -3600s);
  remove_stale_temp_files(t.path());
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(t / c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::exists(t / ".velmar-tmp-folder"));
  EXPECT_TRUE(is_temp_name(".velmar-tmp-1"));
  EXPECT_FALSE(is_temp_name("velmar-tmp-1"));
}

}  // namespace
}  // namespace velmar::core
