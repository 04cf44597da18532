#include "output/pdf_print.h"

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/files.h"
#include "core/paths.h"

extern char** environ;

namespace velmar::output {

namespace fs = std::filesystem;

namespace {

std::string os_error() { return core::os_error_text(errno); }

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Removes what one print created, whatever happened to it.
struct Leftovers {
  std::optional<fs::path> html;
  std::optional<fs::path> profile;
  pid_t group = 0;
  ~Leftovers() {
    if (group > 0) kill(-group, SIGKILL);  // helpers the browser left behind
    std::error_code ec;
    if (profile) fs::remove_all(*profile, ec);
    if (html) fs::remove(*html, ec);
  }
};

// Waits for the child to end; false when the time limit passed first.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds limit, int& status) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (pidfd >= 0) close(pidfd);
      return false;
    }
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      usleep(10'000);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return true;
}

std::expected<fs::path, std::string> write_temp_html(const fs::path& dir, std::string_view html) {
  // A fresh, exclusive file: the temporary folder is shared with other users.
  for (int attempt = 0;; ++attempt) {
    fs::path file = dir / ("quarn_pdf_" + std::to_string(core::now_nanos()) + ".html");
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 8) continue;
      return std::unexpected("write temp html: " + os_error());
    }
    bool ok = write_all(fd, html);
    int saved = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    if (!ok) {
      unlink(file.c_str());
      return std::unexpected("write temp html: " + core::os_error_text(saved));
    }
    return file;
  }
}

}  // namespace

std::expected<void, std::string> print_html_to_pdf(std::string_view html, const fs::path& output_path,
                                                   std::chrono::milliseconds time_limit) {
  Leftovers leftovers;
  fs::path tmp = g_get_tmp_dir();
  auto html_file = write_temp_html(tmp, html);
  if (!html_file) return std::unexpected(html_file.error());
  leftovers.html = *html_file;

  GError* error = nullptr;
  char* uri = g_filename_to_uri(html_file->c_str(), nullptr, &error);
  if (!uri) {
    std::string message = "bad file url: " + std::string(error->message);
    g_error_free(error);
    return std::unexpected(message);
  }
  std::string file_url = uri;
  g_free(uri);

  char* engine = g_find_program_in_path("chromium");
  if (!engine) return std::unexpected(std::string("PrintToPdf call: the PDF engine `chromium` was not found on PATH"));
  std::string engine_path = engine;
  g_free(engine);

  std::string profile_template = (tmp / "velmar-pdf-XXXXXX").string();
  if (!mkdtemp(profile_template.data())) return std::unexpected("PrintToPdf call: " + os_error());
  fs::path profile = profile_template;
  leftovers.profile = profile;
  // The browser writes into its private profile folder; the result is copied out only when
  // complete, so a failed print never leaves half a file at the user's path.
  fs::path pdf = profile / "out.pdf";

  std::vector<std::string> args = {engine_path, "--headless"};
  if (geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
  for (const char* flag : {"--disable-gpu", "--no-pdf-header-footer", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync", "--no-first-run",
                           "--no-default-browser-check", "--disable-extensions", "--mute-audio"}) {
    args.emplace_back(flag);
  }
  args.push_back("--user-data-dir=" + profile.string());
  args.push_back("--print-to-pdf=" + pdf.string());
  args.push_back(file_url);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The browser keeps folders of its own (org.chromium.Chromium.*) in the temporary folder and
  // leaves them there when it is ended; pointed into the profile, they go with it on every outcome.
  fs::path engine_tmp = profile / "tmp";
  if (mkdir(engine_tmp.c_str(), 0700) != 0) return std::unexpected("PrintToPdf call: " + os_error());
  std::string tmpdir_entry = "TMPDIR=" + engine_tmp.string();
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    if (!std::string_view(*e).starts_with("TMPDIR=")) envp.push_back(*e);
  }
  envp.push_back(tmpdir_entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);  // its own group: every helper can be ended
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, engine_path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return std::unexpected("PrintToPdf call: " + core::os_error_text(spawned));
  leftovers.group = pid;

  int status = 0;
  if (!wait_for_exit(pid, time_limit, status)) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::unexpected(std::string("PrintToPdf timed out"));
  }
  if (WIFSIGNALED(status)) {
    return std::unexpected("PrintToPdf error: chromium ended by signal " + std::to_string(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) != 0) {
    return std::unexpected("PrintToPdf error: chromium exited with status " + std::to_string(WEXITSTATUS(status)));
  }
  std::error_code ec;
  if (fs::file_size(pdf, ec) == 0 || ec) return std::unexpected(std::string("PrintToPdf returned false"));
  // Replaced whole: an earlier PDF at the user's path survives a failed copy.
  auto copied = core::copy_file_over(pdf, output_path);
  if (!copied) return std::unexpected("PrintToPdf error: " + core::os_error_text(copied.error()));
  return {};
}

}  // namespace velmar::output
