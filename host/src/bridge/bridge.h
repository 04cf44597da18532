#pragma once
// The bridge state of the process: start, stop and status of the loopback HTTP server, and the
// relay shared by its requests and the page's answer commands.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/relay.h"

namespace velmar::bridge {

struct BridgeStatus {
  bool running = false;
  std::optional<std::uint16_t> port;
};
json to_json(const BridgeStatus& status);

class ServerRun;

class Bridge {
 public:
  explicit Bridge(EmitEvent emit, RelayLimits limits = {});
  // Ends the servers and their threads without touching the discovery files.
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Port 0 listens on a free port chosen by the system. Errors: "already running",
  // "port_in_use: ...", "local data dir not found", "config dir: ...", "write endpoint: ...",
  // "write token: ...".
  std::expected<BridgeStatus, std::string> start(std::uint16_t port);
  // Clears the state at once; the server closes after the request it is handling.
  std::expected<void, std::string> stop();
  BridgeStatus status();

  Relay& relay() { return relay_; }

 private:
  void reap_finished_locked();

  Relay relay_;  // declared first: outlives every server that relays through it
  std::mutex mutex_;
  std::optional<std::string> token_;
  std::shared_ptr<std::atomic<bool>> stop_flag_;
  std::uint16_t port_ = 0;
  std::unique_ptr<ServerRun> current_;
  std::vector<std::unique_ptr<ServerRun>> stopping_;
};

}  // namespace velmar::bridge
