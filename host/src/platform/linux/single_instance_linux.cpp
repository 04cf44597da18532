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
constexpr int kIoTimeoutMs = 5000;

std::string os_error(std::string_view what) { return std::string(what) + ": " + core::os_error_text(errno); }

// The folder must be ours alone: a real folder (no link), owned by us, closed to group and others.
std::expected<fs::path, std::string> private_dir(const fs::path& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(os_error("create " + dir.string()));
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0) return std::unexpected(os_error("inspect " + dir.string()));
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    return std::unexpected(dir.string() + " is not a private folder of this user");
  }
  return dir;
}

bool usable_runtime_dir(const char* value) {
  if (!value || value[0] != '/') return false;
  struct stat st{};
  return stat(value, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::optional<sockaddr_un> socket_address(const fs::path& p) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const auto& s = p.native();
  if (s.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}

bool wait_fd(int fd, short events) {
  pollfd p{fd, events, 0};
  int r;
  do r = poll(&p, 1, kIoTimeoutMs);
  while (r < 0 && errno == EINTR);
  return r > 0;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    if (!wait_fd(fd, POLLOUT)) return false;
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
    if (out.size() > kMaxHandover) return std::nullopt;
  }
}

// Sends the hand-over and waits for the running instance to confirm it.
std::expected<void, std::string> hand_over(const sockaddr_un& addr, const Handover& mine) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(os_error("socket"));
  std::expected<void, std::string> result;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    result = std::unexpected(os_error("connect"));
  } else if (!write_all(fd, encode_handover(mine)) || shutdown(fd, SHUT_WR) != 0) {
    result = std::unexpected(std::string("the running instance did not take the hand-over"));
  } else {
    auto ack = read_all(fd);
    if (!ack || *ack != "ok") result = std::unexpected(std::string("the running instance did not confirm the hand-over"));
  }
  close(fd);
  return result;
}

}  // namespace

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

std::expected<fs::path, std::string> instance_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string id(core::kAppId);
  if (usable_runtime_dir(runtime)) return private_dir(fs::path(runtime) / id);
  return private_dir(fs::path("/tmp") / (id + "-" + std::to_string(getuid())));
}

std::expected<std::unique_ptr<InstanceListener>, std::string> claim_instance(const fs::path& dir, const Handover& mine) {
  fs::path socket_path = dir / "instance.sock";
  auto addr = socket_address(socket_path);
  if (!addr) return std::unexpected("socket path too long: " + socket_path.string());

  // The lock decides who is running: the kernel drops it when its holder ends, however it ends.
  int lock_fd = open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return std::unexpected(os_error("open instance lock"));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
  for (;;) {
    if (flock(lock_fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK) {
      auto err = os_error("lock instance");
      close(lock_fd);
      return std::unexpected(err);
    }
    // Another instance runs; it may still be setting up its socket.
    auto handed = hand_over(*addr, mine);
    if (handed) {
      close(lock_fd);
      return nullptr;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      close(lock_fd);
      return std::unexpected(handed.error());
    }
    usleep(20'000);
  }

  // We are the running instance now: whatever socket is left belongs to an instance that ended.
  unlink(socket_path.c_str());
  int listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd < 0 || bind(listen_fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0 ||
      listen(listen_fd, 8) != 0) {
    auto err = os_error("listen on " + socket_path.string());
    if (listen_fd >= 0) close(listen_fd);
    close(lock_fd);
    return std::unexpected(err);
  }
  return std::make_unique<InstanceListener>(lock_fd, listen_fd, socket_path);
}

InstanceListener::InstanceListener(int lock_fd, int listen_fd, fs::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

InstanceListener::~InstanceListener() {
  shutdown(listen_fd_, SHUT_RDWR);  // wakes the blocked accept
  if (thread_.joinable()) thread_.join();
  unlink(socket_path_.c_str());
  close(listen_fd_);
  close(lock_fd_);
}

void InstanceListener::start(std::function<void(Handover)> on_handover) {
  thread_ = std::thread([this, cb = std::move(on_handover)] { serve(cb); });
}

void InstanceListener::serve(const std::function<void(Handover)>& on_handover) {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // shut down
    }
    ucred peer{};
    socklen_t len = sizeof peer;
    bool same_user = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == getuid();
    if (same_user) {
      if (auto bytes = read_all(fd)) {
        if (auto h = decode_handover(*bytes)) {
          on_handover(std::move(*h));
          write_all(fd, "ok");
        }
      }
    }
    close(fd);
  }
}

}  // namespace velmar::platform
