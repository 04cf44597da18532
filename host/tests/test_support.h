#pragma once
// Fixtures shared by the host tests: temporary folders, a private data directory, and a
// harness process driven over pipes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "core/json.h"

namespace velmar::testing {

namespace fs = std::filesystem;
using core::json;

// A fresh folder under the system temp folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& rel) const { return path_ / rel; }
  // Writes a file (and its missing folders) with the given bytes.
  fs::path write(const fs::path& rel, std::string_view content = "") const;
  fs::path mkdir(const fs::path& rel) const;

 private:
  fs::path path_;
};

std::string read_text(const fs::path& p);

// The names in a folder, sorted.
std::vector<std::string> entries_of(const fs::path& dir);

// A 64 KB tmpfs of its own, for running out of space on purpose. Mounting needs root (CI runs the
// tests as root); where it is not allowed, `mounted` is false and `why` says why.
class SmallDisk {
 public:
  SmallDisk();
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  const fs::path& path() const { return dir_.path(); }
  bool mounted = false;
  std::string why;

 private:
  TempDir dir_;
};

// Points HOME, XDG_DATA_HOME and XDG_CONFIG_HOME at a temporary folder for one test, so the
// configuration store never touches a real user's files.
class IsolatedHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  fs::path data_dir() const { return home_->path() / "data" / "Velmar"; }
  fs::path config_file() const { return data_dir() / "vaults.json"; }
  std::optional<TempDir> home_;

 private:
  std::map<std::string, std::optional<std::string>> saved_env_;
};

// A private home and a router with every command registered, for tests through the command layer.
class RouterHome : public IsolatedHome {
 protected:
  class NullEvents : public app::EventSink {
   public:
    void emit(std::string_view, const json&) override {}
  };
  void SetUp() override {
    IsolatedHome::SetUp();
    app::register_all_commands(router, context);
  }
  NullEvents events;
  app::PendingOpenSlot pending;
  app::HostContext context{events, pending};
  app::Router router;
  TempDir vault;
};

// A velmar-harness child process with its own environment.
class Harness {
 public:
  explicit Harness(const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& args = {},
                   const fs::path& cwd = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Sends one command and waits for its answer ({"id":..,"ok":..} or {"id":..,"err":..});
  // events read meanwhile are kept for `events()`.
  json call(const std::string& cmd, const json& args = json::object());
  void send_raw(const std::string& line);
  // Next line of output, or nullopt after `timeout_ms` without one.
  std::optional<json> read_line(int timeout_ms = 10000);
  std::vector<json>& events() { return events_; }
  // Ends the process at once, as a crash or a killed session would.
  void kill_now();

 private:
  int pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
  int next_id_ = 1;
  std::vector<json> events_;
};

}  // namespace velmar::testing
