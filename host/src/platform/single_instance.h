#pragma once
// One running instance per user: a later start hands its command line and working directory to
// the running one and ends. The running instance holds a lock file for its whole life and listens
// on a Unix-domain socket beside it, in a folder only the user can enter.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmar::platform {

struct Handover {
  std::vector<std::string> argv;
  std::string cwd;
};

// Byte-exact framing (paths need not be UTF-8): cwd, then each argument, each ended by NUL.
std::string encode_handover(const Handover& h);
std::optional<Handover> decode_handover(std::string_view bytes);

// $XDG_RUNTIME_DIR/<application id>, or /tmp/<application id>-<uid> when there is no usable runtime folder. The
// folder is created 0700 and refused unless it is a real folder owned by the user and closed to
// others.
std::expected<std::filesystem::path, std::string> instance_dir();

// The running instance's side: accepts hand-overs on a thread of its own.
class InstanceListener {
 public:
  InstanceListener(int lock_fd, int listen_fd, std::filesystem::path socket_path);
  ~InstanceListener();  // stops accepting, removes the socket, releases the lock
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // Calls `on_handover` on the listener thread for every hand-over from a process of this user.
  void start(std::function<void(Handover)> on_handover);

 private:
  void serve(const std::function<void(Handover)>& on_handover);
  int lock_fd_;
  int listen_fd_;
  std::filesystem::path socket_path_;
  std::thread thread_;
};

// Becomes the running instance (a listener is returned) or hands `mine` over to the running one
// (nullptr is returned once it confirmed receipt). A socket left by a crashed instance is replaced.
std::expected<std::unique_ptr<InstanceListener>, std::string> claim_instance(const std::filesystem::path& dir,
                                                                             const Handover& mine);

}  // namespace velmar::platform
