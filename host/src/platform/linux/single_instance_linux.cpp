/*
 * Lets one process per lock folder run and passes later starts on to it. `claim_instance` tries
 * the lock: the winner opens a socket, writes its path into the lock file and gets a
 * RunningInstance; a loser reads that path, sends its folder and arguments, and gets null once
 * "ok" comes back. `start` runs `serve` on a thread that takes one connection at a time, and the
 * destructor stops that thread before it gives up the lock.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/app_identity.h"
#include "core/paths.h"

namespace velmar::platform {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxHandover = 1 << 20;
// Limits each single wait on a socket, and also how long `claim_instance` keeps trying.
constexpr int kIoTimeoutMs = 5000;

// Reads `errno`, so it must run before any other call that could change it.
std::string os_error(std::string_view what) { return std::string(what) + ": " + core::os_error_text(errno); }

// Wants an absolute path to a folder of this user with no rights for group or others: mode 0700
// passes, 0750 does not.
bool usable_runtime_dir(const char* value) {
  if (!value || value[0] != '/') return false;
  struct stat st{};
  return stat(value, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::optional<sockaddr_un> socket_address(const fs::path& p) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const auto& s = p.native();
  // `sun_path` must also hold the closing zero, so a path of exactly its size is already too long.
  if (s.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

bool wait_fd(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  do r = poll(&p, 1, kIoTimeoutMs);
  while (r < 0 && errno == EINTR);
  // Also true when the peer hung up or the socket failed; the `send` or `recv` that follows
  // reports it.
  return r > 0;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    if (!wait_fd(fd, POLLOUT)) return false;
    // Without MSG_NOSIGNAL, a peer that closed early would end this process with SIGPIPE.
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads until the peer closes its side; nullopt on time-out, error or oversize.
std::optional<std::string> read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    if (!wait_fd(fd, POLLIN)) return std::nullopt;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
    // Checked after each block: exactly `kMaxHandover` bytes still pass, one more does not.
    if (out.size() > kMaxHandover) return std::nullopt;
  }
}

// The kernel supplies the peer's user id, so it does not depend on anything the peer sends.
bool peer_is_us(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == getuid();
}

// Sends the hand-over and waits for the running instance to confirm it.
std::expected<void, std::string> hand_over(const fs::path& socket_path, const Handover& mine) {
  auto addr = socket_address(socket_path);
  if (!addr) return std::unexpected("socket path too long: " + socket_path.string());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(os_error("socket"));
  std::expected<void, std::string> result;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    result = std::unexpected(os_error("connect to " + socket_path.string()));
  } else if (!peer_is_us(fd)) {
    result = std::unexpected(socket_path.string() + " belongs to another user");
  } else if (!write_all(fd, encode_handover(mine)) || shutdown(fd, SHUT_WR) != 0) {
    result = std::unexpected(std::string("the running instance did not take the hand-over"));
  } else {
    // Shutting down the write side lets the other side's `read_all` see the end of the message,
    // while this side can still receive. The answer in turn ends when the other side closes.
    auto ack = read_all(fd);
    if (!ack || *ack != "ok") result = std::unexpected(std::string("the running instance did not confirm the hand-over"));
  }
  close(fd);
  return result;
}

}  // namespace

// Each field ends with a zero byte: folder "/a" with arguments "x" and "" becomes "/a", 0, "x", 0,
// 0. Empty arguments survive the trip.
std::string encode_handover(const Handover& h) {
  std::string out = h.cwd;
  out += '\0';
  for (const auto& a : h.argv) {
    out += a;
    out += '\0';
  }
  return out;
}

std::optional<Handover> decode_handover(std::string_view bytes) {
  // A missing last zero means the data was cut inside a field. The check also ensures that each
  // `find` below succeeds.
  if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
  Handover h;
  bool first = true;
  while (!bytes.empty()) {
    auto end = bytes.find('\0');
    std::string part(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
    if (first) h.cwd = std::move(part);
    else h.argv.push_back(std::move(part));
    first = false;
  }
  return h;
}

std::expected<fs::path, std::string> private_dir(const fs::path& dir) {
  // A folder that already exists is fine here; the checks below decide whether it can be used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(os_error("create " + dir.string()));
  struct stat st{};
  // `lstat` does not follow a symbolic link, so a link at this path is refused as not being a
  // folder.
  if (lstat(dir.c_str(), &st) != 0) return std::unexpected(os_error("inspect " + dir.string()));
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    return std::unexpected(dir.string() + " is not a private folder of this user");
  }
  return dir;
}

std::vector<fs::path> socket_dir_candidates() {
  std::vector<fs::path> dirs;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string id(core::kAppId);
  if (usable_runtime_dir(runtime)) dirs.push_back(fs::path(runtime) / id);
  // The folder under /tmp is always listed, last; the user id keeps the names of different users
  // apart.
  dirs.push_back(fs::path("/tmp") / (id + "-" + std::to_string(getuid())));
  return dirs;
}

namespace {

struct Channel {
  int listen_fd = -1;
  fs::path socket_path;
  fs::path own_dir;
};

int listen_on(const fs::path& socket_path) {
  auto addr = socket_address(socket_path);
  if (!addr) {
    // Callers build their message from `errno`, so a failure without a system call must set it
    // too.
    errno = ENAMETOOLONG;
    return -1;
  }
  // We hold the lock: a socket left at this path belongs to an instance that ended.
  unlink(socket_path.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 || listen(fd, 8) != 0) {
    // `close` may change `errno`, which the caller still needs.
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// A socket in the first usable folder, else in a private folder made for this instance alone.
// Each configuration has its own socket name, so instances of different users' data never meet.
std::expected<Channel, std::string> open_channel(const fs::path& lock_dir, const std::vector<fs::path>& socket_dirs,
                                                const fs::path& private_parent) {
  // The same lock folder gives the same name. The mask keeps 48 bits, at most 15 digits, which
  // bounds what the name adds to the socket path.
  std::string name = "instance-" + std::to_string(std::hash<std::string>{}(lock_dir.string()) & 0xFFFFFFFFFFFF) + ".sock";
  std::string problems;
  for (const auto& candidate : socket_dirs) {
    auto dir = private_dir(candidate);
    if (dir) {
      int fd = listen_on(*dir / name);
      if (fd >= 0) return Channel{fd, *dir / name, {}};
      problems += os_error("listen in " + dir->string()) + "; ";
    } else {
      problems += dir.error() + "; ";
    }
  }
  std::string pattern = (private_parent / ("velmar-" + std::to_string(getuid()) + "-XXXXXX")).string();
  // `mkdtemp` replaces the Xs in place and creates the folder with mode 0700.
  if (char* made = mkdtemp(pattern.data())) {
    fs::path dir(made);
    int fd = listen_on(dir / "instance.sock");
    // `own_dir` is set only here, which tells the destructor to remove the folder; the shared
    // folders above stay.
    if (fd >= 0) return Channel{fd, dir / "instance.sock", dir};
    problems += os_error("listen in " + dir.string());
    rmdir(dir.c_str());
  } else {
    problems += os_error("create a private folder in " + private_parent.string());
  }
  return std::unexpected(problems);
}

// The lock file holds the running instance's socket path (empty when it has none).
std::string read_lock_file(int fd) {
  std::string text(4096, '\0');
  ssize_t n = pread(fd, text.data(), text.size(), 0);
  // A failed read counts as an empty file, which means no channel.
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

void write_lock_file(int fd, const std::string& text) {
  // Emptied first, so a shorter path leaves no tail of the old one. The file is rewritten in place
  // because the lock belongs to this open file; a replacement file would not carry it.
  if (ftruncate(fd, 0) == 0 && !text.empty()) (void)pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

std::expected<std::unique_ptr<RunningInstance>, ClaimRefused> claim_instance(const fs::path& lock_dir,
                                                                              const std::vector<fs::path>& socket_dirs,
                                                                              const Handover& mine,
                                                                              const fs::path& private_parent) {
  // The lock decides who is running: the kernel drops it when its holder ends, however it ends.
  int lock_fd = open((lock_dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return std::unexpected(ClaimRefused{os_error("open instance lock in " + lock_dir.string()), false});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
  for (;;) {
    if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK) {
      auto err = os_error("lock instance");
      close(lock_fd);
      return std::unexpected(ClaimRefused{err, false});
    }
    // Another instance runs; it may still be setting up its socket.
    std::string socket_path = read_lock_file(lock_fd);
    // An empty path counts as a failed try. Each round tries the lock again and rereads the file,
    // so a holder that ends meanwhile is succeeded by this process.
    auto handed = socket_path.empty() ? std::unexpected(std::string("it has no single-instance channel"))
                                      : hand_over(socket_path, mine);
    if (handed) {
      close(lock_fd);
      // Null is the success case in which the running instance has taken the hand-over.
      return nullptr;
    }
    // Checked after a try, so at least one is made, and the last may run past the deadline.
    if (std::chrono::steady_clock::now() > deadline) {
      close(lock_fd);
      return std::unexpected(ClaimRefused{"another instance is running and did not take the hand-over: " + handed.error(), true});
    }
    usleep(20'000);
  }

  auto channel = open_channel(lock_dir, socket_dirs, private_parent);
  // Written once the socket listens, so a path found here can be connected to. Without a channel,
  // the empty text clears what an earlier holder left.
  write_lock_file(lock_fd, channel ? channel->socket_path.string() : std::string());
  // Still the running instance, because it holds the lock; it just cannot receive hand-overs.
  if (!channel) return std::make_unique<RunningInstance>(lock_fd, -1, fs::path(), fs::path(), channel.error());
  return std::make_unique<RunningInstance>(lock_fd, channel->listen_fd, channel->socket_path, channel->own_dir, std::string());
}

RunningInstance::RunningInstance(int lock_fd, int listen_fd, fs::path socket_path, fs::path own_dir,
                                 std::string channel_problem)
    : lock_fd_(lock_fd),
      listen_fd_(listen_fd),
      socket_path_(std::move(socket_path)),
      own_dir_(std::move(own_dir)),
      channel_problem_(std::move(channel_problem)) {}

RunningInstance::~RunningInstance() {
  if (listen_fd_ >= 0) {
    // The order matters: the thread must have ended before the descriptor is closed, and the
    // socket must be gone before `rmdir`, which needs an empty folder.
    shutdown(listen_fd_, SHUT_RDWR);  // wakes the blocked accept
    if (thread_.joinable()) thread_.join();
    unlink(socket_path_.c_str());
    close(listen_fd_);
    if (!own_dir_.empty()) rmdir(own_dir_.c_str());
  }
  // Cleared while the lock is still held, so it cannot wipe the path of a successor.
  write_lock_file(lock_fd_, std::string());
  close(lock_fd_);
}

void RunningInstance::start(std::function<void(Handover)> on_handover) {
  if (listen_fd_ < 0) return;
  // The thread uses `this` until the destructor joins it, and the callback runs on that thread.
  // Call `start` at most once: assigning over a running thread ends the program.
  thread_ = std::thread([this, cb = std::move(on_handover)] { serve(cb); });
}

void RunningInstance::serve(const std::function<void(Handover)>& on_handover) {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    if (peer_is_us(fd)) {
      if (auto bytes = read_all(fd)) {
        if (auto h = decode_handover(*bytes)) {
          // "ok" goes out only after the callback returns, and the sender waits no longer than
          // `kIoTimeoutMs` for it. Unreadable data gets no "ok", just a closed connection.
          on_handover(std::move(*h));
          write_all(fd, "ok");
        }
      }
    }
    close(fd);
  }
}

}  // namespace velmar::platform
