// The updater against a feed served from 127.0.0.1: check, download with progress, signature
// check, side-by-side install, and refusals that leave the user's install as it was.
#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>

#include <mutex>
#include <thread>

#include "app/catalogue.h"
#include "config/config_store.h"
#include "core/app_identity.h"
#include "platform/app_install.h"
#include "test_support.h"
#include "update/feed.h"

namespace velmar::testing {
namespace {

std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a closing NUL, which a std::string must not carry as content: a
  // 32-byte key gives 45, cut to 44 characters.
  out.resize(out.size() - 1);
  return out;
}

struct KeyPair {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  KeyPair() {
    // sodium_init returns 1 when the library is already initialised, as happens with a second
    // KeyPair, so only negative values are failures.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }
  std::string public_b64() const { return base64(pk, sizeof pk); }
  std::string sign(const std::string& data) const {
    unsigned char sig[crypto_sign_BYTES];
    // Detached means the signature stands apart from the data, so the feed can carry it while the
    // archive is served unchanged.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
    return base64(sig, sizeof sig);
  }
};

// A release archive as `make update-archive` lays it out.
std::string release_archive(const std::string& version, const TempDir& scratch) {
  fs::path tree = scratch / ("tree-" + version);
  std::string id(core::kAppId);
  // `tree` is already an absolute path inside `scratch`, and joining an absolute path keeps it as
  // it is, so the files land in the tree and not in a nested copy of it.
  scratch.write(tree / "VERSION", version + "\n");
  fs::path program = scratch.write(tree / "bin" / "velmar", "#!/bin/sh\necho " + version + "\n");
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
  scratch.write(tree / "share" / "applications" / (id + ".desktop"),
                "[Desktop Entry]\nType=Application\nName=Velmar\nTryExec=velmar\nExec=velmar %F\nIcon=" + id + "\n");
  scratch.write(tree / "share" / "icons" / "hicolor" / "scalable" / "apps" / (id + ".svg"), "<svg/>");
  fs::path archive = scratch / (version + ".tar.gz");
  // Packing "." from inside the tree puts VERSION, bin and share at the top of the archive, with
  // no "tree-1.7.0" folder around them.
  std::string command = "tar -czf '" + archive.string() + "' -C '" + tree.string() + "' .";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return read_text(archive);
}

class RecordingEvents : public app::EventSink {
 public:
  void emit(std::string_view event, const json& payload) override {
    // The lock lets events arrive on a different thread from the one that reads them.
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
  }
  // Returns a copy and leaves the list as it was, so a later call also contains the earlier
  // events.
  std::vector<std::pair<std::string, json>> taken() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, json>> events_;
};

// Serves a feed and an archive from a local port and points the private configuration at them. The
// handlers read `feed` and `archive` at the time of each request, so a test changes what is served
// by assigning to them. Nothing locks these strings, so they may change only while no request is
// running.
class Updater : public IsolatedHome {
 protected:
  void SetUp() override {
    IsolatedHome::SetUp();
    // Binding happens before the thread starts, so the port is known for the feed address and
    // connections can queue even if the thread is slow to begin.
    port = server.bind_to_any_port("127.0.0.1");
    server.Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(feed, "application/json");
    });
    server.Get("/velmar.tar.gz", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive, "application/gzip");
    });
    thread = std::thread([this] { server.listen_after_bind(); });
    app::register_all_commands(router, context);
    // Has to follow IsolatedHome::SetUp, which redirects the home variables, and the bind, which
    // sets `port`.
    configure("http://127.0.0.1:" + std::to_string(port) + "/latest.json", keys.public_b64());
  }
  void TearDown() override {
    // Stopping makes listen_after_bind return, without which the join would wait forever. The
    // thread must end before the server and the strings it uses are destroyed.
    server.stop();
    thread.join();
    IsolatedHome::TearDown();
  }
  void configure(const std::string& url, const std::string& key) {
    config::AppConfig c;
    c.update = config::UpdateFeedConfig{url, key};
    ASSERT_TRUE(config::save_config(c).has_value());
  }
  // Announces `version` with an archive of it, signed by the configured key unless told otherwise.
  void publish(const std::string& version, std::optional<std::string> signature = std::nullopt) {
    // Comes first because the default signature is made over these exact bytes. Calling it again
    // for the same version rewrites the same tree and archive in `scratch`.
    archive = release_archive(version, scratch);
    feed = json{{"version", version},
                {"url", "http://127.0.0.1:" + std::to_string(port) + "/velmar.tar.gz"},
                {"signature", signature.value_or(keys.sign(archive))}}
               .dump();
  }
  // Lies below the XDG_DATA_HOME that IsolatedHome sets, so it is valid only between SetUp and
  // TearDown.
  fs::path root() const { return home_->path() / "data" / std::string(core::kAppId); }

  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::string feed, archive;
  KeyPair keys;
  TempDir scratch;
  RecordingEvents events;
  app::PendingOpenSlot pending;
  app::HostContext context{events, pending};
  app::Router router;
};

TEST_F(Updater, SameOrOlderVersionIsNoUpdate) {
  // Equal, older, and shorter: 1.6 counts as 1.6.0 and is therefore older than 1.6.5.
  for (const char* version : {"1.6.5", "1.6.4", "1.6"}) {
    publish(version);
    auto r = router.call("update_check", json::object());
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, (json{{"version", nullptr}, {"managed", false}})) << version;
    auto installed = router.call("update_install", json::object());
    ASSERT_TRUE(installed.has_value()) << installed.error();
    EXPECT_EQ(*installed, json(nullptr));
  }
  // Finding no update must not even create the install folder.
  EXPECT_FALSE(fs::exists(root()));
}

TEST_F(Updater, NewerVersionDownloadsWithProgressVerifiesAndInstallsBesideTheOld) {
  publish("1.7.0");
  auto check = router.call("update_check", json::object());
  ASSERT_TRUE(check.has_value()) << check.error();
  EXPECT_EQ((*check)["version"], "1.7.0");

  auto installed = router.call("update_install", json::object());
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(*installed, "1.7.0");

  auto progress = events.taken();
  // Started, at least one chunk, and Finished make three.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front().second, (json{{"event", "Started"}, {"contentLength", archive.size()}}));
  EXPECT_EQ(progress.back().second, (json{{"event", "Finished"}}));
  std::uint64_t received = 0;
  // Skips the first and last entries, leaving the chunk events, whose lengths must add up to the
  // whole archive.
  for (std::size_t i = 1; i + 1 < progress.size(); ++i) {
    EXPECT_EQ(progress[i].first, "update:progress");
    received += progress[i].second["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, archive.size());

  // read_symlink returns the stored text, so this also proves that the link is relative to the
  // install root.
  EXPECT_EQ(fs::read_symlink(root() / "current"), fs::path("versions/1.7.0"));
  EXPECT_EQ(read_text(root() / "current" / "bin" / "velmar"), "#!/bin/sh\necho 1.7.0\n");
  EXPECT_EQ(entries_of(root()), (std::vector<std::string>{"current", "versions"}));  // no staging left

  // A newer one goes beside it; the old one stays until the new one has started.
  publish("1.8.0");
  ASSERT_TRUE(router.call("update_install", json::object()).has_value());
  EXPECT_EQ(entries_of(root() / "versions"), (std::vector<std::string>{"1.7.0", "1.8.0"}));
  // The second argument stands for the running program. While that is still 1.7.0, the newer 1.8.0
  // that `current` names is kept as well; once it is 1.8.0, 1.7.0 goes.
  platform::remove_superseded_versions(root(), root() / "versions" / "1.7.0" / "bin" / "velmar");
  EXPECT_EQ(entries_of(root() / "versions"), (std::vector<std::string>{"1.7.0", "1.8.0"}));
  platform::remove_superseded_versions(root(), root() / "versions" / "1.8.0" / "bin" / "velmar");
  EXPECT_EQ(entries_of(root() / "versions"), (std::vector<std::string>{"1.8.0"}));

  // The user's menu entry and icon start and show whatever `current` is.
  std::string id(core::kAppId);
  std::string entry = read_text(home_->path() / "data" / "applications" / (id + ".desktop"));
  // The archive's own entry says `Exec=velmar %F`; the installed one must hold the full quoted
  // path. Going through `current`, it stays right after later updates.
  EXPECT_NE(entry.find("Exec=\"" + (root() / "current" / "bin" / "velmar").string() + "\" %F\n"), std::string::npos)
      << entry;
  EXPECT_EQ(fs::read_symlink(home_->path() / "data" / "icons/hicolor/scalable/apps" / (id + ".svg")),
            root() / "current/share/icons/hicolor/scalable/apps" / (id + ".svg"));
}

TEST_F(Updater, RefusedDownloadsReplaceNothing) {
  publish("1.7.0");
  // Installs a good 1.7.0 first, so every refusal below has something it could damage.
  ASSERT_TRUE(router.call("update_install", json::object()).has_value());
  KeyPair stranger;
  // `prepare` runs inside the loop and not while the table is built, so each case sets up what is
  // served just before its own install.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string error;
  } cases[] = {
      {"archive changed after signing", [&] { publish("1.8.0"); archive[archive.size() / 2] ^= 1; }, "signature mismatch"},
      {"signature by another key", [&] { publish("1.8.0", stranger.sign(release_archive("1.8.0", scratch))); },
       "signature mismatch"},
      {"signature not Base64", [&] { publish("1.8.0", "not a signature"); }, "invalid signature"},
      {"archive of another version", [&] {
         // The signature is valid for the 1.9.0 archive while the feed announces 1.8.0, so the
         // refusal has to come from the version inside the archive.
         publish("1.8.0");
         archive = release_archive("1.9.0", scratch);
         feed = json{{"version", "1.8.0"},
                     {"url", "http://127.0.0.1:" + std::to_string(port) + "/velmar.tar.gz"},
                     {"signature", keys.sign(archive)}}
                    .dump();
       }, "install failed: the archive is not version 1.8.0"},
      {"archive on a plain http server elsewhere", [&] {
         publish("1.8.0");
         feed = json{{"version", "1.8.0"}, {"url", "http://example.com/velmar.tar.gz"}, {"signature", keys.sign(archive)}}
                    .dump();
       }, "update address not allowed"},
      {"feed not JSON", [&] { feed = "<html>"; }, "invalid update feed: not a JSON object"},
  };
  for (auto& c : cases) {
    c.prepare();
    auto r = router.call("update_install", json::object());
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    // The link, the version folders and the root are checked separately: together they show that
    // 1.7.0 is still current, 1.8.0 was not added and no staging folder was left behind.
    EXPECT_EQ(fs::read_symlink(root() / "current"), fs::path("versions/1.7.0")) << c.name;
    EXPECT_EQ(entries_of(root() / "versions"), (std::vector<std::string>{"1.7.0"})) << c.name;
    EXPECT_EQ(entries_of(root()), (std::vector<std::string>{"current", "versions"})) << c.name;
  }
}

TEST_F(Updater, UnreachableOrForbiddenFeedFails) {
  int closed_port = port;
  server.stop();
  thread.join();
  // TearDown joins `thread` again, and joining one that was already joined throws, so an empty
  // thread takes its place.
  thread = std::thread([] {});
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port) + "/latest.json", "download failed: "},
      {"http://example.com/latest.json", "update address not allowed"},
      {"file:///etc/passwd", "update address not allowed"},
  };
  for (const auto& [url, error] : cases) {
    configure(url, keys.public_b64());
    for (const char* command : {"update_check", "update_install"}) {
      auto r = router.call(command, json::object());
      ASSERT_FALSE(r.has_value()) << url;
      // Only the start is compared, because the text after "download failed: " depends on the
      // cause of the connection error.
      EXPECT_TRUE(r.error().starts_with(error)) << url << ": " << r.error();
    }
  }
  EXPECT_FALSE(fs::exists(root()));
}

TEST(UpdateFeed, VersionsCompareNumerically) {
  // Parts compare as numbers, so 1.10.0 is above 1.9.9 although text order says otherwise. Missing
  // parts count as zero, which makes 1.6 equal to 1.6.0 and 0.0.1 greater than 0.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"1.6.5", "1.6.5", 0}, {"1.10.0", "1.9.9", 1}, {"1.6", "1.6.0", 0}, {"1.6.5", "2", -1}, {"0.0.1", "0", 1},
  };
  for (const auto& [a, b, order] : cases) EXPECT_EQ(update::compare_versions(a, b), order) << a << " " << b;
  // Covers an empty string, empty parts at the end, start and middle, and parts that are not plain
  // digits.
  for (const char* bad : {"", "1.", ".1", "1..2", "1.6.5-beta", "v1"})
    EXPECT_EQ(update::compare_versions(bad, "1").error(), "invalid version") << bad;
}

TEST(UpdateFeed, SettingsDefaultToTheProjectsFeedAndKey) {
  auto defaults = update::feed_settings(std::nullopt);
  EXPECT_EQ(defaults.feedUrl, update::kDefaultFeedUrl);
  EXPECT_EQ(defaults.publicKey, update::kDefaultPublicKey);
  // Each setting falls back by itself: a configured address without a key is used with the default
  // key.
  auto partial = update::feed_settings(config::UpdateFeedConfig{"https://mirror.example/latest.json", std::nullopt});
  EXPECT_EQ(partial.feedUrl, "https://mirror.example/latest.json");
  EXPECT_EQ(partial.publicKey, update::kDefaultPublicKey);
  EXPECT_TRUE(update::check_update_url(defaults.feedUrl).has_value());
  // An unusable key has its own error, distinct from the one for a signature that does not match.
  EXPECT_EQ(update::verify_signature("x", std::string(88, 'A'), "short").error(), "invalid update key");
}

TEST(UpdateFeed, FeedNeedsVersionAddressAndSignature) {
  // Unknown fields such as `notes` are accepted, so a feed can carry more than the three required
  // ones.
  EXPECT_TRUE(update::parse_feed(R"({"version":"1.7.0","url":"https://a/b","signature":"c","notes":"x"})"));
  EXPECT_EQ(update::parse_feed(R"({"version":"1.7.0","url":"https://a/b"})").error(),
            "invalid update feed: missing field `signature`");
  EXPECT_EQ(update::parse_feed(R"({"version":"next","url":"u","signature":"s"})").error(),
            "invalid update feed: invalid version");
}

TEST(AppInstall, OnlyAMarkedCopyIsTheManagersToUpdate) {
  TempDir prefix;
  // The program file does not exist here; the answer depends on its path and on the marker under
  // share/velmar, beside the bin folder.
  EXPECT_FALSE(platform::installed_by_package_manager(prefix / "bin" / "velmar"));
  prefix.write(fs::path("share/velmar") / std::string(platform::kPackageManagerMarker), "apt\n");
  EXPECT_TRUE(platform::installed_by_package_manager(prefix / "bin" / "velmar"));
}

}  // namespace
}  // namespace velmar::testing
