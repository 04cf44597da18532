// The shell's plain rules: what it serves to the page, dialog options, and the single-instance
// hand-over.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "core/app_identity.h"
#include "platform/dialog_options.h"
#include "platform/page_resources.h"
#include "platform/single_instance.h"
#include "test_support.h"

namespace velmar::testing {
namespace {

// The ending decides, in either case. A dot in a folder name is no ending, so `/dir.d/file` gets
// the general binary type.
TEST(PageResources, ContentTypes) {
  std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},          {"/assets/index-1a.js", "text/javascript"},
      {"/assets/x.CSS", "text/css"},         {"/fonts/a.woff2", "font/woff2"},
      {"/third-party-licenses.json", "application/json"}, {"/x.svg", "image/svg+xml"},
      {"/noext", "application/octet-stream"}, {"/dir.d/file", "application/octet-stream"},
  };
  for (auto [path, type] : cases) EXPECT_EQ(platform::mime_type_for(path), type) << path;
}

// The whole file path is percent-encoded behind the host, its slashes included, so
// `%2Fv%2Fa%20b.JPEG?v=2#x` loses query and fragment and decodes to `/v/a b.JPEG`. The decoded
// path must be absolute and end in a dot and an image ending: `/v/png` has no dot and is refused.
// `%00` is refused as well, since a C call would read `/v/x.png` and ignore the rest.
TEST(PageResources, LocalImagesOnly) {
  struct Case {
    std::string url;
    std::expected<std::string, std::string> expected;
  } cases[] = {
      {"velmar-asset://localhost/%2Fhome%2Fa%2F%E5%9B%BE.png", "/home/a/图.png"},
      {"velmar-asset://localhost/%2Fv%2Fa%20b.JPEG?v=2#x", "/v/a b.JPEG"},
      {"velmar-asset://localhost/%2Fv%2Fnotes.md", std::unexpected("not an image file")},
      {"velmar-asset://localhost/%2Fv%2Fpng", std::unexpected("not an image file")},
      {"velmar-asset://localhost/%2Fv%2Fx.png%00.txt", std::unexpected("bad image url")},
      {"velmar-asset://localhost/relative%2Fx.png", std::unexpected("bad image url")},
      {"velmar-asset://evil/%2Fx.png", std::unexpected("bad image url")},
      {"file:///x.png", std::unexpected("bad image url")},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::local_image_path(c.url), c.expected) << c.url;
}

// A served url is appended to the resource folder. Below `/fonts/` it must be a single plain name
// ending in woff2 or css, in either case; a further slash, a leading dot or a trailing space rules
// it out. The licence file matches by its exact url. nullopt means that the folder does not serve
// this url.
TEST(PageResources, FontsAndLicencesComeFromTheResourceFolderOnly) {
  std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/fonts/NotoSerifSC-Regular.12.woff2", "/opt/v/fonts/NotoSerifSC-Regular.12.woff2"},
      {"/fonts/noto-serif-sc.css", "/opt/v/fonts/noto-serif-sc.css"},
      {"/fonts/A_b-1.WOFF2", "/opt/v/fonts/A_b-1.WOFF2"},
      {"/third-party-licenses.json", "/opt/v/third-party-licenses.json"},
      // Anything else stays with the embedded page, and no name may leave the folder.
      {"/index.html", std::nullopt},
      {"/fonts/", std::nullopt},
      {"/fonts/../velmar.woff2", std::nullopt},
      {"/fonts/sub/x.woff2", std::nullopt},
      {"/fonts/.hidden.css", std::nullopt},
      {"/fonts/x.ttf", std::nullopt},
      {"/fonts/x.woff2 ", std::nullopt},
      {"/fonts/faces.json", std::nullopt},
      {"/third-party-licenses.json/x", std::nullopt},
      {"/assets/third-party-licenses.json", std::nullopt},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(platform::disk_resource_path("/opt/v", url), expected) << url;
}

// A build folder offers just itself. `/usr/local/bin/` loses its trailing slash and also offers
// `share/velmar` next to `bin`.
TEST(PageResources, ResourceFolderNextToTheProgramOrInShare) {
  EXPECT_EQ(platform::resource_dir_candidates("/work/build"), std::vector<std::string>{"/work/build"});
  EXPECT_EQ(platform::resource_dir_candidates("/usr/local/bin/"),
            (std::vector<std::string>{"/usr/local/bin", "/usr/local/share/velmar"}));
}

// A policy in a meta element governs only what comes after it, so it has to stand before the first
// script. The head tag is found in either case and with attributes, `<header>` is not mistaken for
// it, and a page without a head gets the policy at its very start.
TEST(PageResources, PolicyGoesFirstIntoTheHead) {
  std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                     std::string(platform::content_security_policy()) + "\">";
  std::pair<std::string, std::string> cases[] = {
      {"<html><head><script src=a.js></script></head>", "<html><head>" + meta + "<script src=a.js></script></head>"},
      {"<HTML><HEAD lang=x><title>t</title>", "<HTML><HEAD lang=x>" + meta + "<title>t</title>"},
      {"<header></header><head>", "<header></header><head>" + meta},
      {"<p>no head</p>", meta + "<p>no head</p>"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platform::with_security_policy(in), out) << in;
  // `wasm-unsafe-eval` lets the page compile WebAssembly without allowing eval of JavaScript text.
  EXPECT_NE(platform::content_security_policy().find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos);
}

TEST(PageResources, BootAnswersTravelInTheHeadAndCannotEndTheirElement) {
  const std::string element = "<script type=\"application/json\" id=\"velmar-boot\">";
  struct Case {
    std::string html, answers, out;
  };
  const std::vector<Case> cases = {
      {"<html><head><title>t</title></HEAD><body></body></html>", R"({"a":null})",
       "<html><head><title>t</title>" + element + R"({"a":null})" + "</script></HEAD><body></body></html>"},
      {"<p>no head</p>", "{}", "<p>no head</p>" + element + "{}</script>"},
      {"<head></head>", R"({"p":"/x/</script><!--.md"})", "<head>" + element + R"({"p":"/x/\u003c/script>\u003c!--.md"})" + "</script></head>"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::with_boot_answers(c.html, c.answers), c.out) << c.html;
  auto escaped = platform::with_boot_answers("<head></head>", json{{"p", "a</script>b"}}.dump());
  // Finds the `>` that closes the opening script tag and steps past it. The text from there to the
  // first `</script>` is the whole JSON, as the escaped answers cannot contain that tag.
  auto begin = escaped.find('>', escaped.find("<script")) + 1;
  EXPECT_EQ(json::parse(escaped.substr(begin, escaped.find("</script>") - begin))["p"], "a</script>b");
}

// Each letter becomes a pair of both cases, so `md` also matches `.MD` and `.Md`. Digits stay as
// they are, and a `*` in the ending is escaped so that it stands for itself.
TEST(PageResources, ExtensionGlobIgnoresCase) {
  EXPECT_EQ(platform::extension_glob("md"), "*.[mM][dD]");
  EXPECT_EQ(platform::extension_glob("mp3"), "*.[mM][pP]3");
  EXPECT_EQ(platform::extension_glob("a*"), "*.[aA]\\*");
}

TEST(DialogOptions, DecodesTheDialogArguments) {
  auto all = platform::decode_dialog_options(
      json{{"directory", true}, {"multiple", false}, {"title", "选择"}, {"defaultPath", "/v"},
           {"filters", json::array({json{{"name", "Markdown"}, {"extensions", json::array({"md", "markdown"})}}})}},
      "shell:dialog_open");
  ASSERT_TRUE(all) << all.error();
  EXPECT_TRUE(all->directory);
  EXPECT_EQ(all->title, "选择");
  EXPECT_EQ(all->defaultPath, "/v");
  ASSERT_EQ(all->filters.size(), 1u);
  EXPECT_EQ(all->filters[0].extensions, (std::vector<std::string>{"md", "markdown"}));

  // Every option may be missing: the flags are then false and the texts unset.
  auto none = platform::decode_dialog_options(json::object(), "shell:dialog_open");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->directory || none->multiple || none->title || none->defaultPath);

  // The error names the top-level option even when the fault lies deeper, so a filter without
  // `extensions` is reported under `filters`. The command in the text is the one passed by the
  // caller, here the save dialog.
  std::pair<json, std::string> bad[] = {
      {json{{"directory", "yes"}}, "invalid args `directory` for command `shell:dialog_save`: invalid type: string \"yes\", expected a boolean"},
      {json{{"filters", json::array({json{{"name", "x"}}})}}, "invalid args `filters` for command `shell:dialog_save`: missing field `extensions`"},
      {json{{"filters", json::array({json{{"name", "x"}, {"extensions", json::array({1})}}})}}, "invalid args `filters` for command `shell:dialog_save`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& [args, error] : bad) {
    auto r = platform::decode_dialog_options(args, "shell:dialog_save");
    ASSERT_FALSE(r) << args.dump();
    EXPECT_EQ(r.error(), error);
  }
}

TEST(SingleInstance, HandoverFramingIsByteExact) {
  // Covers an empty argument, a space and bytes that are not valid UTF-8, because Linux file names
  // may hold such bytes. The explicit length 5 counts the two raw bytes plus `.md`.
  platform::Handover h{{"velmar", "", "a b.md", std::string("\xff\xfe.md", 5)}, "/home/\xe4\xb8\xad"};
  auto decoded = platform::decode_handover(platform::encode_handover(h));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->argv, h.argv);
  EXPECT_EQ(decoded->cwd, h.cwd);
  EXPECT_FALSE(platform::decode_handover(""));
  // The length 7 is needed because the literal holds a NUL, at which a plain C string would end.
  // The message has that one separator but none after `arg`, and it is refused.
  EXPECT_FALSE(platform::decode_handover(std::string("cwd\0arg", 7)));
}

// Collects hand-overs delivered on the listener thread.
struct Inbox {
  // Guards `items`, which the listener thread fills while the test thread reads.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<platform::Handover> items;
  void put(platform::Handover h) {
    std::lock_guard lock(mutex);
    items.push_back(std::move(h));
    arrived.notify_all();
  }
};

// A configuration folder with the socket folders it would use.
struct InstancePlaces {
  TempDir config;
  TempDir sockets;
  // Names a folder below `sockets` that the tests do not create themselves; claiming an instance
  // has to make it.
  std::vector<fs::path> socket_dirs() const { return {sockets / "velmar"}; }
};

TEST(SingleInstance, SecondStartHandsOverToTheFirst) {
  InstancePlaces places;
  // A claim has three outcomes: an error, an instance object when this start is the first, or an
  // empty pointer when the start was handed to a running instance. Hence the two checks below, one
  // for the result and one for the pointer in it.
  auto first = platform::claim_instance(places.config.path(), places.socket_dirs(), {{"velmar"}, "/"});
  ASSERT_TRUE(first) << first.error().reason;
  ASSERT_TRUE(*first);
  EXPECT_TRUE((*first)->has_channel());
  EXPECT_EQ((*first)->socket_path().parent_path(), places.sockets / "velmar");
  Inbox inbox;
  (*first)->start([&](platform::Handover h) { inbox.put(std::move(h)); });

  // The listener must already be started here, as this call returns only after the first instance
  // has answered.
  auto second = platform::claim_instance(places.config.path(), places.socket_dirs(), {{"velmar", "notes.md"}, "/work"});
  ASSERT_TRUE(second) << second.error().reason;
  EXPECT_FALSE(*second);  // handed over; the running one has confirmed it
  std::lock_guard lock(inbox.mutex);
  // The inbox is read without waiting on `arrived`, so this also checks that the confirmation is
  // sent after the handler has run, not before.
  ASSERT_EQ(inbox.items.size(), 1u);
  EXPECT_EQ(inbox.items[0].argv, (std::vector<std::string>{"velmar", "notes.md"}));
  EXPECT_EQ(inbox.items[0].cwd, "/work");
}

TEST(SingleInstance, AStartWithOtherSocketFoldersStillFindsTheRunningInstance) {
  // Two starts that disagree about $XDG_RUNTIME_DIR share the configuration, and so the lock
  // file, which names the running instance's socket.
  InstancePlaces places;
  TempDir elsewhere;
  auto first = platform::claim_instance(places.config.path(), places.socket_dirs(), {{"velmar"}, "/"});
  ASSERT_TRUE(first && *first);
  Inbox inbox;
  (*first)->start([&](platform::Handover h) { inbox.put(std::move(h)); });
  // `elsewhere` holds no socket, so a search of this start's own folders would find nobody. The
  // handover has to go through the lock file in the shared configuration folder.
  auto second = platform::claim_instance(places.config.path(), {elsewhere / "velmar"}, {{"velmar", "b.md"}, "/"});
  ASSERT_TRUE(second) << second.error().reason;
  EXPECT_FALSE(*second);
  std::lock_guard lock(inbox.mutex);
  EXPECT_EQ(inbox.items.size(), 1u);
}

TEST(SingleInstance, UnusableSocketFoldersFallBackToAPrivateFolderOfItsOwn) {
  InstancePlaces places;
  fs::create_directories(places.sockets / "open");
  fs::permissions(places.sockets / "open", fs::perms::all, fs::perm_options::replace);  // open to others: refused
  // The second folder name alone has 120 characters. A Unix socket address on Linux has room for
  // 108 bytes of path, so no socket can be bound there.
  std::vector<fs::path> unusable = {places.sockets / "open", places.sockets / std::string(120, 'x')};
  TempDir parent;
  // The last argument is the parent in which the fallback folder is made when none of the listed
  // folders can be used.
  auto first = platform::claim_instance(places.config.path(), unusable, {{"velmar"}, "/"}, parent.path());
  ASSERT_TRUE(first && *first);
  ASSERT_TRUE((*first)->has_channel()) << (*first)->channel_problem();
  fs::path own = (*first)->socket_path().parent_path();
  EXPECT_EQ(own.parent_path(), parent.path());
  struct stat st{};
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  // The mask drops the file type bits. 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  (*first)->start([](platform::Handover) {});

  auto second = platform::claim_instance(places.config.path(), unusable, {{"velmar"}, "/"}, parent.path());
  ASSERT_TRUE(second) << second.error().reason;
  EXPECT_FALSE(*second);
  // Destroying the instance has to remove the fallback folder along with the socket in it.
  first->reset();
  EXPECT_FALSE(fs::exists(own)) << "the private folder outlived its instance";
}

TEST(SingleInstance, WithoutAnyChannelTheLockStillKeepsASecondInstanceOut) {
  InstancePlaces places;
  TempDir parent;
  // A plain file stands where a folder is needed. Nothing can be created below it, so both the
  // listed folder and the fallback parent fail.
  fs::path not_a_folder = parent.write("file");
  std::vector<fs::path> unusable = {not_a_folder / "velmar"};
  // The claim still succeeds: the lock makes an instance, and the channel is an extra whose
  // absence is reported through channel_problem().
  auto first = platform::claim_instance(places.config.path(), unusable, {{"velmar"}, "/"}, not_a_folder);
  ASSERT_TRUE(first && *first);
  EXPECT_FALSE((*first)->has_channel());
  EXPECT_FALSE((*first)->channel_problem().empty());

  auto second = platform::claim_instance(places.config.path(), unusable, {{"velmar"}, "/"}, not_a_folder);
  // With no channel there is nobody to hand over to, so the result is an error and not an empty
  // pointer. `other_instance` tells this case apart from other failures.
  ASSERT_FALSE(second);
  EXPECT_TRUE(second.error().other_instance);
  EXPECT_NE(second.error().reason.find("no single-instance channel"), std::string::npos) << second.error().reason;

  first->reset();  // the lock goes with the instance
  auto third = platform::claim_instance(places.config.path(), places.socket_dirs(), {{"velmar"}, "/"});
  ASSERT_TRUE(third && *third);
}

TEST(SingleInstance, SocketOfAnEndedInstanceDoesNotBlockTheNextStart) {
  InstancePlaces places;
  auto claim = platform::claim_instance(places.config.path(), places.socket_dirs(), {{"velmar"}, "/"});
  ASSERT_TRUE(claim && *claim);
  // Taking the path from a real claim puts the leftover socket exactly where the next start wants
  // its own.
  fs::path stale = (*claim)->socket_path();
  // Frees the path first, since bind fails if the file already exists.
  claim->reset();
  {
    // What a crash leaves: a bound socket file that nobody listens on, named in the lock file.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, stale.c_str(), stale.native().size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the descriptor leaves the socket file in place, as only unlinking removes it.
    // Connecting to it is then refused.
    close(fd);
    // The temporary stream is flushed and closed at the end of this statement. The file now names
    // a socket, but nobody holds the lock, and that must decide.
    std::ofstream(places.config / "instance.lock") << stale.string();
  }
  auto next = platform::claim_instance(places.config.path(), places.socket_dirs(), {{"velmar"}, "/"});
  ASSERT_TRUE(next) << next.error().reason;
  ASSERT_TRUE(*next);
  next->reset();  // the ending instance releases everything: the next start runs too
  EXPECT_FALSE(fs::exists(stale));
  auto after = platform::claim_instance(places.config.path(), places.socket_dirs(), {{"velmar"}, "/"});
  ASSERT_TRUE(after && *after);
}

TEST(SingleInstance, RuntimeFolderMustBePrivate) {
  TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied before setenv runs, because the pointer from getenv may no longer be valid once the
  // variable changes.
  std::string saved_value = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  auto candidates = platform::socket_dir_candidates();
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates.front(), runtime / std::string(core::kAppId));  // named by the application id
  // Creates the folder if needed and returns its path. The mode is checked below because the
  // default for new folders would usually let others read it.
  auto dir = platform::private_dir(candidates.front());
  ASSERT_TRUE(dir) << dir.error();
  struct stat st{};
  ASSERT_EQ(stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Someone opened our folder to others: it is not used.
  chmod(dir->c_str(), 0755);
  // The same folder was accepted a moment ago and differs now just in its mode 0755, so an
  // existing folder is checked again and not taken over as it is.
  auto refused = platform::private_dir(candidates.front());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("not a private folder"), std::string::npos);
  // A runtime folder open to others is not offered at all.
  chmod(runtime.path().c_str(), 0755);
  EXPECT_NE(platform::socket_dir_candidates().front(), runtime / std::string(core::kAppId));
  // The environment belongs to the whole process, so later tests would see the temporary folder. A
  // variable that was unset before is removed and not left empty.
  if (saved) setenv("XDG_RUNTIME_DIR", saved_value.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace velmar::testing
