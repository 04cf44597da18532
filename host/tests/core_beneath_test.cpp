#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "core/beneath.h"
#include "test_support.h"

namespace velmar::core {
namespace {

using testing::read_text;
using testing::TempDir;

std::string read_fd(const Fd& fd) {
  char buf[64];
  ssize_t n = ::read(fd.get(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

class Beneath : public ::testing::Test {
 protected:
  void SetUp() override {
    base.write("a.txt", "a");
    base.write("sub/b.txt", "b");
    outside.write("secret", "s");
    fs::create_directory_symlink("sub", base / "in_link");
    fs::create_directory_symlink(base / "sub", base / "absolute_in_link");
    fs::create_directory_symlink(outside.path(), base / "out_link");
    fs::create_symlink(outside / "secret", base / "out_file");
    fs::create_directory_symlink("..", base / "parent_link");
    dir = Fd(::open(base.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  TempDir base, outside;
  Fd dir;
};

TEST_F(Beneath, NothingLeadsOutOfTheFolder) {
  struct Case {
    const char* path;
    std::string beneath;     // what open_beneath reads, or "E<errno>"
    std::string components;  // the same for open_by_components
  } cases[] = {
      {"a.txt", "a", "a"},
      {"sub/b.txt", "b", "b"},
      {"sub/../a.txt", "a", "E13"},
      {"in_link/b.txt", "b", "E13"},  // a link that stays inside: only openat2 can tell
      {"absolute_in_link/b.txt", "E13", "E13"},
      {"../x", "E13", "E13"},
      {"/etc/passwd", "E13", "E13"},
      {"out_link/secret", "E13", "E13"},
      {"out_file", "E13", "E13"},
      {"parent_link/a.txt", "E13", "E13"},
      {"missing/x", "E2", "E2"},
  };
  auto outcome = [](std::expected<Fd, int> r) {
    return r ? read_fd(*r) : "E" + std::to_string(r.error());
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(open_beneath(dir.get(), c.path, O_RDONLY)), c.beneath) << c.path;
    EXPECT_EQ(outcome(open_by_components(dir.get(), c.path, O_RDONLY)), c.components) << c.path;
  }
  // Creating a file through a link out of the folder is refused the same way.
  EXPECT_EQ(open_beneath(dir.get(), "out_link/new", O_WRONLY | O_CREAT, 0600).error(), EACCES);
  EXPECT_EQ(open_by_components(dir.get(), "out_link/new", O_WRONLY | O_CREAT, 0600).error(), EACCES);
  EXPECT_EQ(open_by_components(dir.get(), "out_file", O_PATH).error(), EACCES);
  EXPECT_EQ(testing::entries_of(outside.path()), std::vector<std::string>{"secret"});
}

TEST_F(Beneath, MakesMissingFoldersOnlyInside) {
  auto made = make_folders_beneath(dir.get(), ".exports/2024/05");
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(fs::is_directory(base / ".exports/2024/05"));
  ASSERT_TRUE(make_folders_beneath(dir.get(), ".exports/2024").has_value()) << "existing folders are fine";
  EXPECT_EQ(make_folders_beneath(dir.get(), "out_link/new").error(), EACCES);
  EXPECT_EQ(make_folders_beneath(dir.get(), "../new").error(), EACCES);
  EXPECT_EQ(make_folders_beneath(dir.get(), "a.txt/new").error(), ENOTDIR);
  EXPECT_EQ(testing::entries_of(outside.path()), std::vector<std::string>{"secret"});
  EXPECT_EQ(read_text(outside / "secret"), "s");
}

}  // namespace
}  // namespace velmar::core
