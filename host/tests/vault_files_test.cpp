/*
 * Exercises the vault's file operations on real temporary folders, comparing exact results and
 * error texts and then looking at what is left on disk. Most tests fill a table of cases, where
 * the root goes in beside the path so that both are checked. The fixture pairs a vault with a
 * second folder outside it, the place refused operations must leave untouched. Tests that need a
 * process of their own, to kill it halfway or to give it another HOME, go through the harness
 * instead of calling the functions directly. The router tests at the end cover the same operations
 * as named commands with JSON arguments.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <regex>
#include <thread>

#include "app/catalogue.h"
#include "core/files.h"
#include "history/snapshot_store.h"
#include "test_support.h"
#include "vault/file_ops.h"
#include "vault/images.h"
#include "vault/name_check.h"
#include "vault/vault_path.h"

namespace velmar::vault {
namespace {

using core::json;
using testing::read_text;
using testing::TempDir;

// GoogleTest builds a new fixture for each test, so both folders start empty and no test depends
// on what another one left behind.
class VaultFiles : public ::testing::Test {
 protected:
  std::string root() const { return vault.path().string(); }
  // The join must keep dots as written: cases such as at("../outside.md") only test the path check
  // if the ".." is still there when the call is made.
  std::string at(const fs::path& rel) const { return (vault / rel).string(); }
  TempDir vault;
  TempDir outside;
};

// Accepted paths come back resolved, so "sub/../a.md" must equal the plain path of a.md. A name
// that does not exist yet is accepted as long as its folder does.
TEST_F(VaultFiles, PathCheckConfinesToTheVault) {
  vault.write("a.md", "x");
  vault.write("sub/b.md");
  vault.write("plain.md");
  outside.write("secret.md", "s");
  // Three ways for a link to lead out: to a file, to a folder, and to a target that does not
  // exist. The last one matters because an existence test follows the link and reports nothing
  // there, so it could pass for a new file, and a write would then create the target outside.
  fs::create_symlink(outside / "secret.md", vault / "link.md");
  fs::create_directory_symlink(outside.path(), vault / "linkdir");
  fs::create_symlink(outside / "not-yet.md", vault / "dangling.md");
  struct Case {
    std::string path;
    std::optional<fs::path> inside;  // nullopt: refused
  };
  // The case with a NUL gives its length, 9 bytes, because a plain literal would end at the NUL
  // and leave just "a.md", which is an accepted path. "missing/new.md" is refused for its absent
  // folder, whereas "new.md" sits in an existing one.
  const Case cases[] = {
      {at("a.md"), vault / "a.md"},
      {at("new.md"), vault / "new.md"},
      {root(), vault.path()},
      {at("sub/../a.md"), vault / "a.md"},
      {at("sub/new.md"), vault / "sub/new.md"},
      {at("../outside.md"), std::nullopt},
      {at(".."), std::nullopt},
      {(outside / "secret.md").string(), std::nullopt},
      {at("missing/new.md"), std::nullopt},
      {at("link.md"), std::nullopt},
      {at("linkdir/new.md"), std::nullopt},
      {at("dangling.md"), std::nullopt},
      {at("plain.md/x.md"), std::nullopt},
      {at("a.md") + std::string("\0/../../x", 9), std::nullopt},
      {"relative.md", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = check_vault_path(root(), c.path);
    // The ASSERT forms leave the test at once, so neither the value nor the error is read from a
    // result that does not hold it.
    if (c.inside) {
      ASSERT_TRUE(r.has_value()) << c.path;
      EXPECT_EQ(*r, *c.inside) << c.path;
    } else {
      ASSERT_FALSE(r.has_value()) << c.path;
      EXPECT_EQ(r.error(), "access denied") << c.path;
    }
  }
  // A bad root has its own error, which wins over "access denied" even though a.md does not lie
  // under that root.
  EXPECT_EQ(check_vault_path(at("missing"), at("a.md")).error(), "invalid vault");
  // A trailing slash on the root changes neither the verdict nor the path returned.
  EXPECT_EQ(check_vault_path(root() + "/", at("a.md")).value(), vault / "a.md");
}

// Reserved names are matched without regard to case and with the extension set aside, so "con.txt"
// and "Aux" are caught. The match is on the whole stem: "console" passes, and so does "com0",
// while "COM9" does not.
TEST_F(VaultFiles, NameCheck) {
  struct Case {
    const char* name;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"新文件夹", std::nullopt},   {"con.txt", "reserved name"}, {"Aux", "reserved name"},
      {"lpt1.md", "reserved name"}, {"COM9", "reserved name"},    {"com0", std::nullopt},
      {"console", std::nullopt},    {"a,b", "invalid name"},      {"a/b", "invalid name"},
      {"a\\b", "invalid name"},     {"", "invalid name"},         {"..", "invalid name"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_new_name(c.name), c.problem) << c.name;
  // The length 3 keeps the NUL and the letter after it; built from a plain literal the name would
  // be just "a".
  EXPECT_EQ(check_new_name(std::string("a\0b", 3)), "invalid name");
}

TEST_F(VaultFiles, ReadAndWriteTextInPlace) {
  vault.write("a.md", "旧");
  EXPECT_EQ(read_file(root(), at("a.md")).value(), "旧");
  ASSERT_TRUE(write_file(root(), at("a.md"), "新内容").has_value());
  EXPECT_EQ(read_text(vault / "a.md"), "新内容");
  // Writing to a name that does not exist creates the file, and empty content is a valid document.
  ASSERT_TRUE(write_file(root(), at("sub-less.md"), "").has_value());
  EXPECT_TRUE(fs::exists(vault / "sub-less.md"));

  struct Case {
    const char* what;
    Result<std::string> got;
    std::string error;
  };
  // 0xE9 opens a three-byte sequence in UTF-8, and here nothing follows it, so the file is not
  // valid UTF-8 text.
  const std::string latin1 = "caf\xe9";
  vault.write("latin.md", latin1);
  // A blocking open of a FIFO for reading waits until a writer appears. The read has to refuse it
  // without such a wait, or the test would hang here.
  ASSERT_EQ(mkfifo((vault / "pipe.md").c_str(), 0600), 0);
  outside.write("o.md", "o");
  // The reads run while this table is being built, so the files they need must exist by now. The
  // two errors tell the stages apart: "none.md" passes the path check and fails in the read, while
  // "nope/a.md" is already refused for its missing folder.
  const Case cases[] = {
      {"latin-1", read_file(root(), at("latin.md")), "read failed"},
      {"folder", read_file(root(), root()), "read failed"},
      {"fifo", read_file(root(), at("pipe.md")), "read failed"},
      {"missing", read_file(root(), at("none.md")), "read failed"},
      {"outside", read_file(root(), (outside / "o.md").string()), "access denied"},
      {"dot-dot", read_file(root(), at("../o.md")), "access denied"},
      {"missing folder", read_file(root(), at("nope/a.md")), "access denied"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.error(), c.error) << c.what;

  // What the page could not read is never replaced.
  EXPECT_EQ(write_file(root(), at("latin.md"), "x").error(), "write failed");
  // A refused write must leave the old bytes exactly as they were, including the one that is not
  // UTF-8.
  EXPECT_EQ(read_text(vault / "latin.md"), latin1);
  EXPECT_EQ(write_file(root(), at("pipe.md"), "x").error(), "write failed");
  EXPECT_EQ(write_file(root(), at("missing/a.md"), "x").error(), "access denied");
  EXPECT_EQ(write_file(root(), (outside / "o.md").string(), "x").error(), "access denied");
  EXPECT_EQ(read_text(outside / "o.md"), "o");
}

// Returns exactly `size` bytes: as many whole units as fit, then dots. "秋。" is 6 bytes, so 20,000
// gives 3,333 units (19,998 bytes) and two dots. Units are never cut, which keeps the text valid
// UTF-8. An empty unit would loop forever.
std::string text_of_size(std::size_t size, std::string_view unit) {
  std::string out;
  while (out.size() + unit.size() <= size) out += unit;
  return out.append(size - out.size(), '.');
}

TEST(VaultWrite, AFailedWriteLeavesTheDocumentAsItWas) {
  testing::SmallDisk disk;
  // The skip returns from the test, so everything below can count on the small disk being mounted.
  if (!disk.mounted) GTEST_SKIP() << disk.why;
  // 48,000 bytes over 36,000 on a 64 KB disk: the new text cannot be written beside the old.
  const std::string root = disk.path().string();
  const std::string doc = root + "/doc.md";
  const std::string old_text = text_of_size(36000, "春天的散步。");
  ASSERT_TRUE(write_file(root, doc, old_text).has_value());
  // Together the two texts need 84,000 bytes and the disk has 65,536. The failure must come while
  // the old document is still in place.
  EXPECT_EQ(write_file(root, doc, text_of_size(48000, "夏天的雨。")).error(), "write failed");
  EXPECT_EQ(read_file(root, doc).value(), old_text);
  // The exact listing also shows that the failed attempt left no partial file behind to fill the
  // disk.
  EXPECT_EQ(testing::entries_of(disk.path()), std::vector<std::string>{"doc.md"});
  // Nothing is left locked: the document reads and writes as before.
  const std::string shorter = text_of_size(20000, "秋。");
  // 20,000 bytes beside the old 36,000 make 56,000, which fits. Remains of the failed write would
  // take up that room and make this one fail too.
  ASSERT_TRUE(write_file(root, doc, shorter).has_value());
  EXPECT_EQ(read_file(root, doc).value(), shorter);
}

TEST_F(VaultFiles, WritesKeepPermissionsAndReplaceALinkAtItsTarget) {
  vault.write("a.md", "a");
  // Set with chmod because the umask does not apply to it, so the file has exactly 0640 before the
  // save.
  ASSERT_EQ(chmod((vault / "a.md").c_str(), 0640), 0);
  ASSERT_TRUE(write_file(root(), at("a.md"), "新").has_value());
  EXPECT_EQ(read_text(vault / "a.md"), "新");
  struct stat st;
  ASSERT_EQ(stat((vault / "a.md").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permissions with the setuid,
  // setgid and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  vault.write("notes/b.md", "b");
  // The target is relative and is resolved from the link's own folder, the vault root.
  fs::create_symlink("notes/b.md", vault / "link.md");
  // Saving through the link must change notes/b.md. Replacing the path as given would turn the
  // link into an ordinary file and leave the real document with its old text.
  ASSERT_TRUE(write_file(root(), at("link.md"), "经由链接").has_value());
  EXPECT_TRUE(fs::is_symlink(vault / "link.md"));
  EXPECT_EQ(read_text(vault / "notes/b.md"), "经由链接");
  // Both folders are listed in full, since a temporary file left over could lie beside the link or
  // beside its target.
  EXPECT_EQ(testing::entries_of(vault.path()), (std::vector<std::string>{"a.md", "link.md", "notes"}));
  EXPECT_EQ(testing::entries_of(vault / "notes"), std::vector<std::string>{"b.md"});
}

// Watches a folder for the first thing a writer does in it. write_file first reads the old text,
// so the first event marks the start of the write whatever the machine's load did to the time before.
class FirstTouch {
 public:
  // The watch begins here, so the object must exist before the request is sent. The kernel queues
  // events from then on, and a touch that comes before wait() is not lost.
  explicit FirstTouch(const fs::path& dir) : fd_(inotify_init1(IN_CLOEXEC)) {
    inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CREATE | IN_MODIFY | IN_MOVED_TO);
  }
  // Closing the inotify descriptor removes its watch as well.
  ~FirstTouch() { close(fd_); }
  // Gives up after 120,000 ms; a timeout and a poll error both return false. The event is never
  // read from the queue, so later calls return true at once: use a new object for each write.
  bool wait() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 120000) == 1;
  }

 private:
  int fd_;
};

// First times one undisturbed write, then kills twelve writers at random moments within about that
// span. Whenever the kill lands, the document must be complete and consist of a single version.
TEST(VaultWrite, AKilledWriterLeavesTheOldTextOrTheNewNeverAMix) {
  TempDir home, vault;
  const std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                               {"XDG_DATA_HOME", (home / "data").string()}};
  // 4 MiB, so that the write lasts long enough for a kill to land in the middle of it.
  const std::size_t size = 4 << 20;
  const std::string root = vault.path().string();
  const std::string doc = root + "/doc.md";
  vault.write("doc.md", std::string(size, 'a'));
  // The content is one letter repeated, so a single differing byte in the file proves that two
  // versions were mixed.
  auto request = [&](char letter) {
    json args{{"vaultRoot", root}, {"path", doc}, {"content", std::string(size, letter)}};
    return core::dump_compact(json{{"id", 1}, {"cmd", "write_file"}, {"args", args}});
  };
  // How long a write takes from its first touch of the folder to the answer.
  std::chrono::steady_clock::duration whole;
  {
    // The inner scope ends this harness and its watch before the first round starts its own
    // writer.
    testing::Harness h(env);
    FirstTouch touch(vault.path());
    h.send_raw(request('b'));
    ASSERT_TRUE(touch.wait());
    // The clock starts at the first touch, just as the delay in the rounds does, so process start
    // and request handling are left out of both.
    auto started = std::chrono::steady_clock::now();
    auto answer = h.read_line(120000);
    whole = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(answer && answer->contains("ok")) << (answer ? answer->dump() : "no answer");
  }
  std::mt19937 random(std::random_device{}());
  // The range runs to 110% of the measured time: a 20,000 µs write gives delays from 0 to 22,000
  // µs. The extra tenth lets some kills fall after the write has finished.
  std::uniform_int_distribution<long long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 11 / 10);
  // The letter now on disk. The timed write above replaced the initial 'a' with 'b'.
  char current = 'b';
  for (int round = 0; round < 12; ++round) {
    // Rounds 0 to 11 write 'c' to 'n', so a letter is never used twice and the file's first byte
    // tells which write it came from.
    const char next = static_cast<char>('c' + round);
    testing::Harness h(env);
    FirstTouch touch(vault.path());
    // Sent without waiting for the answer, because the writer has to be killed while it works.
    h.send_raw(request(next));
    ASSERT_TRUE(touch.wait()) << "round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    h.kill_now();
    const std::string now = read_text(vault / "doc.md");
    // Checked first: a truncated document fails here, and front() below needs a string that is not
    // empty.
    ASSERT_EQ(now.size(), size) << "round " << round;
    ASSERT_TRUE(now.front() == current || now.front() == next) << "round " << round;
    ASSERT_EQ(now.find_first_not_of(now.front()), std::string::npos) << "two versions mixed in round " << round;
    // Either version is a valid outcome, so the next round takes whichever survived as its old
    // text.
    current = now.front();
    // A kill between naming the finished temporary file and renaming it may leave it; it is ours.
    for (const auto& name : testing::entries_of(vault.path())) {
      EXPECT_TRUE(name == "doc.md" || core::is_temp_name(name)) << name;
    }
  }
}

TEST_F(VaultFiles, CreateNumbersTakenNames) {
  vault.write("新文件.md", "keep");
  vault.write("新文件_2.md");
  // The plain name and _2 are taken, so the first free number is 3. The existing documents stay as
  // they are.
  EXPECT_EQ(create_file(root(), root(), "新文件.md").value(), at("新文件_3.md"));
  EXPECT_EQ(read_text(vault / "新文件.md"), "keep");
  // Free as it stands, so the doubled extension is kept.
  EXPECT_EQ(create_file(root(), root(), "新文件.md.md").value(), at("新文件.md.md"));
  // Once the name is taken, numbering works on the stem without either .md: "新文件" has its plain
  // name, _2 and _3 in use by now, which makes this one _4.
  EXPECT_EQ(create_file(root(), root(), "新文件.md.md").value(), at("新文件_4.md"));
  EXPECT_EQ(create_dir(root(), root(), "新文件夹").value(), at("新文件夹"));
  EXPECT_EQ(create_dir(root(), root(), "新文件夹").value(), at("新文件夹_2"));
  EXPECT_TRUE(fs::is_directory(vault / "新文件夹_2"));

  struct Case {
    const char* what;
    Result<std::string> got;
    std::string error;
  };
  vault.write("file.md");
  // The calls run as the table is built, so file.md must be written before it. It stands in for a
  // folder in one case, which is refused like a path outside.
  const Case cases[] = {
      {"reserved file", create_file(root(), root(), "con.md"), "reserved name"},
      {"only .md", create_file(root(), root(), ".md"), "invalid name"},
      {"separator", create_file(root(), root(), "a/b.md"), "invalid name"},
      {"reserved dir", create_dir(root(), root(), "Aux"), "reserved name"},
      {"comma dir", create_dir(root(), root(), "a,b"), "invalid name"},
      {"dir outside", create_dir(root(), outside.path().string(), "x"), "access denied"},
      {"file outside", create_file(root(), at(".."), "x.md"), "access denied"},
      {"file in a file", create_file(root(), at("file.md"), "x.md"), "access denied"},
      {"bad vault", create_dir(at("none"), root(), "x"), "invalid vault"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.error(), c.error) << c.what;
  // Refusal has to come before anything is created, so the outside folder is still empty.
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(VaultFiles, RenameRules) {
  vault.write("a.md", "a");
  vault.write("b.md", "b");
  // A case-sensitive file system has room for both spellings.
  EXPECT_EQ(rename_node(root(), at("a.md"), "A.md").value(), at("A.md"));
  EXPECT_EQ(read_text(vault / "A.md"), "a");

  struct Case {
    const char* what;
    std::string path, name, error;
  };
  // Refused renames must leave A.md in place, because the cases share it. "none.md" passes the
  // path check, as its folder exists, and fails only at the rename itself.
  const Case cases[] = {
      {"taken", at("A.md"), "b.md", "name already taken"},
      {"reserved", at("A.md"), "con.txt", "reserved name"},
      {"reserved bare", at("A.md"), "Aux", "reserved name"},
      {"reserved md", at("A.md"), "lpt1.md", "reserved name"},
      {"comma", at("A.md"), "x,y.md", "invalid name"},
      {"up", at("A.md"), "..", "invalid name"},
      {"root", root(), "other", "access denied"},
      {"outside", (outside / "o.md").string(), "p.md", "access denied"},
      {"missing", at("none.md"), "p.md", "rename failed"},
  };
  // Writing this after the table is fine: the table holds only strings, and the calls are made in
  // the loop below.
  outside.write("o.md");
  for (const auto& c : cases) EXPECT_EQ(rename_node(root(), c.path, c.name).error(), c.error) << c.what;
  EXPECT_EQ(read_text(vault / "b.md"), "b");
  EXPECT_TRUE(fs::exists(outside / "o.md"));
}

TEST_F(VaultFiles, MoveRules) {
  vault.write("doc.md", "d");
  vault.write("dir/inner/x.md");
  vault.write("other/keep.md");
  vault.write("other/doc.md", "other");
  struct Case {
    const char* what;
    std::string src, dst, error;
  };
  // The destination is the folder to move into, not the new path. Moving doc.md to the root it
  // already lies in therefore finds its own name taken.
  const Case cases[] = {
      {"into itself", at("dir"), at("dir"), "cannot move a folder into itself"},
      {"into own sub-folder", at("dir"), at("dir/inner"), "cannot move a folder into itself"},
      {"same folder", at("doc.md"), root(), "a file with that name already exists in the destination"},
      {"name taken", at("doc.md"), at("other"), "a file with that name already exists in the destination"},
      {"out of the vault", at("doc.md"), outside.path().string(), "access denied"},
      {"from outside", (outside / "o.md").string(), root(), "access denied"},
      {"into a file", at("doc.md"), at("other/keep.md"), "access denied"},
  };
  outside.write("o.md");
  for (const auto& c : cases) EXPECT_EQ(move_node(root(), c.src, c.dst).error(), c.error) << c.what;
  EXPECT_EQ(read_text(vault / "doc.md"), "d");
  EXPECT_EQ(read_text(vault / "other/doc.md"), "other");

  // The result is the destination folder plus the old name, and the subtree moves along. This
  // comes last because the cases above need `dir` in its first place.
  EXPECT_EQ(move_node(root(), at("dir"), at("other")).value(), at("other/dir"));
  EXPECT_TRUE(fs::exists(vault / "other/dir/inner/x.md"));
}

TEST_F(VaultFiles, DeleteRefusesRootAndOutside) {
  outside.write("o.md");
  EXPECT_EQ(delete_node(root(), root()).error(), "cannot delete vault root");
  // With the slash the text differs from the root's, so the comparison has to be made on resolved
  // paths.
  EXPECT_EQ(delete_node(root(), root() + "/").error(), "cannot delete vault root");
  EXPECT_EQ(delete_node(root(), (outside / "o.md").string()).error(), "access denied");
  EXPECT_EQ(delete_node(at("none"), root()).error(), "invalid vault");
  EXPECT_EQ(delete_node(root(), at("none.md")).error(), "delete failed");
  EXPECT_TRUE(fs::exists(outside / "o.md"));
  // These two are tested for refusal only. The second takes a single path, and its error is
  // "invalid path" rather than "invalid vault".
  EXPECT_EQ(reveal_in_explorer(root(), (outside / "o.md").string()).error(), "access denied");
  EXPECT_EQ(show_in_folder(at("none")).error(), "invalid path");
}

TEST_F(VaultFiles, ImagesGetCleanRandomNames) {
  struct Case {
    std::string filename;
    std::string pattern;  // the expected name, x standing for the random part
  };
  // Only the part after the last slash or backslash counts, and "image" is used when that part is
  // empty. Characters such as spaces and dots in the stem become dashes, and the extension is
  // lower-cased. ".png" counts as a stem without an extension, hence "-png" with the default .png.
  const Case cases[] = {
      {"截图 2024.PNG", "截图-2024-x.png"},
      {"noext", "noext-x.png"},
      {"photo.JPEG", "photo-x.jpeg"},
      {"a.b c.gif", "a-b-c-x.gif"},
      {"dir/sub\\name_1.webp", "name_1-x.webp"},
      {".png", "-png-x.png"},
      {"", "image-x.png"},
      {"weird.p\xC3\xA9/", "image-x.png"},
      {std::string("n.p\0g", 5), "n-x.p-g"},
      {"हिन्दी.png", "हिन्दी-x.png"},  // vowel signs and virama are combining marks of the letters
      {"cafe\u0301 ①.png", "cafe\u0301-①-x.png"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> data{0x89, 'P', 'N', 'G'};
    auto rel = save_image_to_vault(root(), c.filename, data);
    ASSERT_TRUE(rel.has_value()) << c.filename;
    // Splits the pattern around its x: "photo-x.jpeg" gives the prefix ".images/photo-" and the
    // suffix ".jpeg". What lies between them in the real name is the random part.
    auto x = c.pattern.find("-x");
    std::string prefix = ".images/" + c.pattern.substr(0, x + 1);
    std::string suffix = c.pattern.substr(x + 2);
    ASSERT_TRUE(rel->starts_with(prefix) && rel->ends_with(suffix)) << *rel << " for " << c.filename;
    std::string random = rel->substr(prefix.size(), rel->size() - prefix.size() - suffix.size());
    EXPECT_TRUE(std::regex_match(random, std::regex("[a-z0-9]{8}"))) << *rel;
    EXPECT_EQ(read_text(vault / *rel), std::string("\x89PNG"));
  }
  EXPECT_EQ(save_image_to_vault(at("none"), "a.png", {}).error(), "invalid vault");
  // A second vault is needed because the first one already has a real .images folder from the
  // saves above.
  TempDir linked_vault;
  fs::create_directory_symlink(outside.path(), linked_vault / ".images");
  EXPECT_EQ(save_image_to_vault(linked_vault.path().string(), "a.png", {}).error(), "create images dir failed");
  // Nothing may be written through the linked .images folder.
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(VaultFiles, BinaryAndCopyCommandsReportSystemErrors) {
  // Includes a zero byte and 255, which is not valid in UTF-8, so any handling as text would show
  // up in the comparison.
  std::vector<std::uint8_t> bytes{0, 1, 2, 255};
  fs::path file = outside / "out.bin";
  ASSERT_TRUE(write_binary_file(file.string(), bytes).has_value());
  EXPECT_EQ(read_binary_file(file.string()).value(), bytes);
  EXPECT_EQ(read_binary_file((outside / "none").string()).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(write_binary_file((outside / "no/dir.bin").string(), bytes).error(), "No such file or directory (os error 2)");
  // Linux lets a folder be opened for reading and fails only at the read, so this error comes from
  // a later step than the missing file's.
  EXPECT_EQ(read_binary_file(outside.path().string()).error(), "Is a directory (os error 21)");

  ASSERT_TRUE(copy_file(file.string(), (outside / "copy.bin").string()).has_value());
  ASSERT_TRUE(copy_file(file.string(), (outside / "copy.bin").string()).has_value());  // replaces
  EXPECT_EQ(read_text(outside / "copy.bin"), read_text(file));
  EXPECT_EQ(copy_file((outside / "none").string(), (outside / "c").string()).error(), "invalid src");
  EXPECT_EQ(copy_file(file.string(), (outside / "no/dir.bin").string()).error(), "copy failed");
}

// The commands through the router: argument decoding and result shapes.
class VaultCommands : public testing::RouterHome {};

TEST_F(VaultCommands, ReachableThroughTheRouter) {
  std::string root = vault.path().string();
  vault.write("a.md", "正文");
  // The scan is refused until add_vault has registered the folder, although the folder exists.
  EXPECT_EQ(router.call("scan_vault", {{"path", root}}).error(), "access denied");
  ASSERT_TRUE(router.call("add_vault", {{"name", "v"}, {"path", root}}).has_value());
  // The listing is dumped and parsed again so that the test sees it as the page would.
  EXPECT_EQ(json::parse(core::dump_compact(router.call("scan_vault", {{"path", root}}).value()))[0]["name"], "a.md");
  EXPECT_EQ(router.call("read_file", {{"vaultRoot", root}, {"path", root + "/a.md"}}).value(), "正文");
  // A command with nothing to return answers with JSON null.
  EXPECT_EQ(router.call("write_file", {{"vaultRoot", root}, {"path", root + "/a.md"}, {"content", "x"}}).value(), nullptr);
  EXPECT_EQ(router.call("read_file", {{"vaultRoot", root}}).error(),
            "invalid args `path` for command `read_file`: missing required key path");
  // a.md is taken, so the new file is a_2.md, which the rename below then uses.
  EXPECT_EQ(router.call("create_file", {{"vaultRoot", root}, {"dirPath", root}, {"name", "a.md"}}).value(), root + "/a_2.md");
  EXPECT_EQ(router.call("rename_node", {{"vaultRoot", root}, {"path", root + "/a_2.md"}, {"newName", "Aux.md"}}).error(),
            "reserved name");
  auto rel = router.call("save_image_to_vault", {{"vaultRoot", root}, {"filename", "p.png"}, {"data", {1, 2}}}).value();
  EXPECT_TRUE(rel.get<std::string>().starts_with(".images/p-"));
  std::string bin = root + "/b.bin";
  EXPECT_EQ(router.call("write_binary_file", {{"path", bin}, {"data", {7, 0, 255}}}).value(), nullptr);
  EXPECT_EQ(router.call("read_binary_file", {{"path", bin}}).value(), json({7, 0, 255}));
  EXPECT_EQ(router.call("copy_file", {{"src", root + "/none"}, {"dest", bin}}).error(), "invalid src");
}

// The trash lives in the user's data folder, which the desktop libraries read once per process:
// the harness runs with its own HOME.
TEST_F(VaultCommands, DeleteMovesTheItemToTheUsersTrash) {
  vault.write("folder/inner.md", "inner");
  vault.write("doc.md", "doc");
  fs::path home = home_->path();
  testing::Harness harness({{"HOME", home.string()}, {"XDG_DATA_HOME", (home / "data").string()}});
  std::string root = vault.path().string();
  for (const char* name : {"folder", "doc.md"}) {
    auto r = harness.call("delete_node", {{"vaultRoot", root}, {"path", root + "/" + name}});
    ASSERT_EQ(r["ok"], nullptr) << r.dump();
    EXPECT_FALSE(fs::exists(vault / name));
    fs::path trash = home / "data/Trash";
    // The item must arrive in the trash under its own name, not merely vanish from the vault.
    EXPECT_TRUE(fs::exists(trash / "files" / name)) << name;
    std::string info = read_text(trash / "info" / (std::string(name) + ".trashinfo"));
    // The info file records the original absolute path, which is what a restore goes by. Names
    // here are plain ASCII because the format percent-encodes other characters.
    EXPECT_NE(info.find("Path=" + root + "/" + name), std::string::npos) << info;
  }
  EXPECT_EQ(read_text(home / "data/Trash/files/folder/inner.md"), "inner");
  // The refusal must also hold through the harness, where errors arrive under "err".
  auto refused = harness.call("delete_node", {{"vaultRoot", root}, {"path", root}});
  EXPECT_EQ(refused["err"], "cannot delete vault root");
}

}  // namespace
}  // namespace velmar::vault
