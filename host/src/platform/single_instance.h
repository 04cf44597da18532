#pragma once
// One running instance per configuration: a later start hands its command line and working
// directory to the running one and ends. The running instance holds an exclusive lock on a file in
// the configuration's folder for its whole life, so two processes never write the configuration at
// the same time; the lock file names the Unix-domain socket on which it takes hand-overs, in a folder
// only the user can enter.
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

// Folders for the socket, in order of preference: $XDG_RUNTIME_DIR/<application id> when that runtime
// folder is usable, then /tmp/<application id>-<uid>. When none can be used, the running instance makes a private
// folder of its own (under /tmp unless told otherwise).
std::vector<std::filesystem::path> socket_dir_candidates();

// Creates `dir` (0700) if missing; refuses it unless it is a real folder owned by the user and
// closed to others.
std::expected<std::filesystem::path, std::string> private_dir(const std::filesystem::path& dir);

// The running instance: holds the lock, and accepts hand-overs on a thread of its own when a
// socket could be made.
class RunningInstance {
 public:
  RunningInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path, std::filesystem::path own_dir,
                  std::string channel_problem);
  ~RunningInstance();  // stops accepting, removes the socket, releases the lock
  RunningInstance(const RunningInstance&) = delete;
  RunningInstance& operator=(const RunningInstance&) = delete;

  bool has_channel() const { return listen_fd_ >= 0; }
  // Why no socket could be made (empty when there is one).
  const std::string& channel_problem() const { return channel_problem_; }
  const std::filesystem::path& socket_path() const { return socket_path_; }

  // Calls `on_handover` on the listener thread for every hand-over from a process of this user.
  void start(std::function<void(Handover)> on_handover);

 private:
  void serve(const std::function<void(Handover)>& on_handover);
  int lock_fd_;
  int listen_fd_;
  std::filesystem::path socket_path_;
  std::filesystem::path own_dir_;  // a folder made for this instance alone, removed at the end
  std::string channel_problem_;
  std::thread thread_;
};

struct ClaimRefused {
  std::string reason;
  bool other_instance;  // another instance holds the lock but did not take the hand-over
};

// Becomes the running instance, or hands `mine` over to the one that holds the lock in `lock_dir`
// (nullptr once it confirmed receipt). A socket or lock left by a crashed instance is taken over.
// Without any usable socket folder the instance still holds the lock, and says why it has no socket.
std::expected<std::unique_ptr<RunningInstance>, ClaimRefused> claim_instance(
    const std::filesystem::path& lock_dir, const std::vector<std::filesystem::path>& socket_dirs, const Handover& mine,
    const std::filesystem::path& private_parent = "/tmp");

}  // namespace velmar::platform
