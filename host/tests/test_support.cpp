/*
 * Gives tests throwaway folders, a tiny file system, a private home and a child process that
 * speaks JSON, one value per line. SmallDisk mounts over a TempDir, and IsolatedHome points
 * environment variables into one, so both rely on TempDir for the final removal. Harness runs the
 * program at VELMAR_HARNESS_PATH with its standard input and output on two pipes. Its `call`
 * writes through `send_raw` and reads through `read_line`, which keeps bytes beyond the line end
 * in `buffer_` for the next read.
 */
#include "test_support.h"

#include <poll.h>
#include <sys/mount.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace velmar::testing {

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "velmar-test-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  // Resolved so that paths still compare equal when the system temp folder is reached through a
  // symlink.
  path_ = fs::canonical(made);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave folders without permissions; give them back before removing.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The walk opens a folder only on the next increment, so permissions added here let it
    // descend. Symlinks are skipped because the change would land on their target, perhaps outside
    // this tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const fs::path& rel, std::string_view content) const {
  // An absolute `rel` replaces `path_` altogether, which lets callers pass a path they already
  // built from this folder.
  fs::path p = path_ / rel;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return p;
}

fs::path TempDir::mkdir(const fs::path& rel) const {
  fs::create_directories(path_ / rel);
  return path_ / rel;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

SmallDisk::SmallDisk() {
  if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0) {
    mounted = true;
  } else {
    why = "cannot mount a 64 KB tmpfs here: " + std::string(std::strerror(errno));
  }
}

SmallDisk::~SmallDisk() {
  // Runs before `dir_` is destroyed, since a folder that is still a mount point cannot be removed.
  // MNT_DETACH works even while files on it are open.
  if (mounted) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

void IsolatedHome::SetUp() {
  home_.emplace();
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const char* v = std::getenv(name);
    // nullopt records "was not set", so TearDown unsets the variable instead of leaving it empty.
    saved_env_[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  setenv("HOME", home_->path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home_->path() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_->path() / "config").c_str(), 1);
}

void IsolatedHome::TearDown() {
  for (const auto& [name, value] : saved_env_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  home_.reset();
}

Harness::Harness(const std::map<std::string, std::string>& env, const std::vector<std::string>& args,
                 const fs::path& cwd) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    // If the child kept this write end, it would never see end of input after the parent closes
    // its own.
    close(in_pipe[1]);
    close(out_pipe[0]);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<std::string> argv_s{VELMAR_HARNESS_PATH};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // Holds pointers into `argv_s`, which must not change from here until execv.
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VELMAR_HARNESS_PATH, argv.data());
    _exit(127);
  }
  // With the child's ends closed here, a read reports end of file once the child has gone.
  close(in_pipe[0]);
  close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
}

Harness::~Harness() {
  if (to_child_ >= 0) close(to_child_);
  if (pid_ > 0) {
    // Give the harness a moment to finish after end of input, then make sure it is gone.
    for (int i = 0; i < 100; ++i) {
      // Up to 100 tries 20 ms apart, about two seconds. Setting `pid_` to -1 marks the child as
      // reaped and skips the kill below.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(20000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (from_child_ >= 0) close(from_child_);
}

void Harness::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void Harness::send_raw(const std::string& line) {
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(to_child_, p, left);
    if (n <= 0) throw std::runtime_error("harness input closed");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::optional<json> Harness::read_line(int timeout_ms) {
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return json::parse(line);
    }
    pollfd pfd{from_child_, POLLIN, 0};
    // The timeout restarts with each chunk. Timeout, end of file and read errors all give nullopt,
    // and a partial line stays in `buffer_`.
    if (poll(&pfd, 1, timeout_ms) <= 0) return std::nullopt;
    char chunk[65536];
    ssize_t n = ::read(from_child_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

json Harness::call(const std::string& cmd, const json& args) {
  int id = next_id_++;
  send_raw(core::dump_compact(json{{"id", id}, {"cmd", cmd}, {"args", args}}));
  for (;;) {
    auto line = read_line(60000);
    if (!line) throw std::runtime_error("no answer from harness for " + cmd);
    if (line->contains("event")) {
      events_.push_back(*line);
      continue;
    }
    // Answers with another id, such as one to an earlier `send_raw`, are dropped.
    if ((*line)["id"] == id) return *line;
  }
}

}  // namespace velmar::testing
