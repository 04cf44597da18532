/*
 * Installs a version by preparing it completely in a staging folder under the root, then renaming
 * it into versions/<version> and finally switching the `current` link. The order carries the
 * guarantee: unpacking and checks come first, the launcher files next and the link last, so a
 * failure on the way leaves `current` naming the old version. Cleaning up is a separate step that
 * acts only when the running program is the one `current` names.
 */
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/app_identity.h"
#include "core/clock.h"
#include "core/files.h"
#include "platform/app_install.h"
#include "platform/known_folders.h"

namespace velmar::platform {

namespace {

std::unexpected<std::string> install_failed(const std::string& why) { return std::unexpected("install failed: " + why); }

// Unpacks with the system's tar, started directly (no shell). GNU tar refuses members that climb
// out of the target folder.
std::expected<void, std::string> untar(const fs::path& archive, const fs::path& into) {
  // --no-same-owner gives the unpacked files to the user running tar, even when that is root,
  // instead of the owner recorded in the archive.
  const gchar* argv[] = {"tar", "-xzf", archive.c_str(), "-C", into.c_str(), "--no-same-owner", nullptr};
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  bool started = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                              nullptr, &err, &status, &error);
  std::string message = err ? err : "";
  g_free(err);
  if (!started) {
    message = error->message;
    g_error_free(error);
    return std::unexpected("cannot run tar: " + message);
  }
  // A successful spawn only means that tar ran; its exit status tells whether it could unpack, and
  // its error output becomes the reason.
  if (!g_spawn_check_wait_status(status, nullptr)) return std::unexpected("archive unreadable: " + message);
  return {};
}

// A file that cannot be read gives an empty string, which the callers treat as a failure.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// One name for `link`, replaced in one step: a reader sees the old target or the new one.
std::expected<void, std::string> switch_link(const fs::path& link, const fs::path& target) {
  // The temporary link sits in the same folder because rename cannot cross file systems. Renaming
  // replaces the link itself, not what it points at.
  fs::path temp = link.parent_path() / ("." + link.filename().string() + "-" + std::to_string(core::now_nanos()));
  std::error_code ec;
  fs::create_symlink(target, temp, ec);
  if (!ec) fs::rename(temp, link, ec);
  if (ec) {
    fs::remove(temp);
    return std::unexpected(ec.message());
  }
  return {};
}

// Exec= quoting of the desktop entry format: the path in double quotes, with the characters that
// stay special inside them escaped (and every backslash doubled once more for the key file).
std::string desktop_exec_quoted(const std::string& path) {
  // The path /home/a$b is written as "/home/a\\$b": reading the key file turns the two backslashes
  // into one, and Exec unquoting then turns \$ into $. A backslash in the path comes out as four.
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$') out += "\\\\";
    if (c == '\\') out += "\\\\\\";
    out += c;
  }
  return out + "\"";
}

// The menu entry and icon of the user's own copy, pointing at `current`: they take precedence over
// a system-wide entry with the same id.
std::expected<void, std::string> register_launcher(const fs::path& root, const fs::path& version_dir,
                                                  const fs::path& data_home) {
  std::string id(core::kAppId);
  fs::path current = root / "current";
  std::string entry = read_text(version_dir / "share" / "applications" / (id + ".desktop"));
  if (entry.empty()) return std::unexpected(std::string("the archive has no desktop entry"));
  std::string exec = desktop_exec_quoted((current / "bin" / "velmar").string());
  std::istringstream lines(entry);
  std::string line, out;
  while (std::getline(lines, line)) {
    // Exec takes a quoted command with %F for the chosen files, while TryExec is a plain path and
    // stays unquoted.
    if (line.starts_with("Exec=")) line = "Exec=" + exec + " %F";
    else if (line.starts_with("TryExec=")) line = "TryExec=" + (current / "bin" / "velmar").string();
    out += line + "\n";
  }
  std::error_code ec;
  fs::path apps = data_home / "applications";
  fs::path icons = data_home / "icons" / "hicolor" / "scalable" / "apps";
  fs::create_directories(apps, ec);
  fs::create_directories(icons, ec);
  if (auto written = core::replace_file(apps / (id + ".desktop"), out); !written)
    return std::unexpected("cannot write the desktop entry: " + std::string(strerror(written.error())));
  // Going through `current` lets the icon follow later switches. On a first install the link
  // dangles until `current` is created.
  fs::path icon = current / "share" / "icons" / "hicolor" / "scalable" / "apps" / (id + ".svg");
  if (auto linked = switch_link(icons / (id + ".svg"), icon); !linked)
    return std::unexpected("cannot link the icon: " + linked.error());
  return {};
}

}  // namespace

std::expected<fs::path, std::string> running_program() {
  std::error_code ec;
  // The kernel gives the resolved file, so a start through `current` yields a path inside
  // versions/<version>.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("cannot find the running program: " + ec.message());
  return self;
}

bool installed_by_package_manager(const fs::path& program) {
  std::error_code ec;
  // For /usr/bin/velmar the two parents give /usr, and the marker is sought in /usr/share/velmar.
  // A failed lookup counts as no marker.
  return fs::is_regular_file(program.parent_path().parent_path() / "share" / "velmar" / kPackageManagerMarker, ec);
}

std::expected<fs::path, std::string> user_install_root() {
  auto data = local_app_data_folder();
  if (!data) return std::unexpected(std::string("local data dir not found"));
  return *data / std::string(core::kAppId);
}

std::expected<fs::path, std::string> install_version(const fs::path& root, const std::string& version,
                                                     std::string_view archive) {
  // The version becomes a folder name that is later removed and replaced, so a slash or a leading
  // dot, which includes "..", must not lead out of `versions`.
  if (version.empty() || version.find('/') != std::string::npos || version.starts_with("."))
    return install_failed("bad version name");
  std::error_code ec;
  fs::path versions = root / "versions";
  fs::create_directories(versions, ec);
  if (ec) return install_failed(ec.message());

  // Everything is prepared in a staging folder on the same file system and moved in by rename.
  std::string pattern = (root / ".staging-XXXXXX").string();
  // mkdtemp fills in the X's in place, so the folder's real name can be read from `pattern` only
  // after the call.
  if (!mkdtemp(pattern.data())) return install_failed(strerror(errno));
  fs::path staging(pattern);
  // Removes the staging folder on every return below. After success the tree has already been
  // moved out, so only the archive and the folder are left to delete.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{staging};

  fs::path archive_file = staging / "update.tar.gz";
  if (auto written = core::replace_file(archive_file, archive); !written) return install_failed(strerror(written.error()));
  fs::path tree = staging / "tree";
  fs::create_directory(tree, ec);
  if (auto unpacked = untar(archive_file, tree); !unpacked) return install_failed(unpacked.error());
  if (trimmed(read_text(tree / "VERSION")) != version) return install_failed("the archive is not version " + version);
  fs::path program = tree / "bin" / "velmar";
  if (!fs::is_regular_file(program, ec) || access(program.c_str(), X_OK) != 0)
    return install_failed("the archive holds no program");

  fs::path target = versions / version;
  // Compares the link's text with the relative target written at the end of this function. The
  // folder `current` names must not be removed and replaced, so the fresh tree is dropped; a
  // missing link reads as an empty path and does not match.
  if (fs::read_symlink(root / "current", ec) == fs::path("versions") / version)
    return target;  // installed before and not started yet
  // Clears what an earlier attempt left before its switch, since a rename onto a folder that is
  // not empty fails.
  fs::remove_all(target, ec);
  fs::rename(tree, target, ec);
  if (ec) return install_failed(ec.message());
  if (auto data = local_app_data_folder()) {
    if (auto registered = register_launcher(root, target, *data); !registered) return install_failed(registered.error());
  }
  if (auto switched = switch_link(root / "current", fs::path("versions") / version); !switched)
    return install_failed(switched.error());
  return target;
}

void remove_superseded_versions(const fs::path& root, const fs::path& program) {
  std::error_code ec;
  fs::path current = fs::canonical(root / "current", ec);
  if (ec) return;
  fs::path running = fs::weakly_canonical(program, ec);
  // If 1.0 is running and `current` already names 1.1, nothing is removed. Once 1.1 runs from
  // <root>/versions/1.1/bin, the two parents match and 1.0 goes.
  if (ec || running.parent_path().parent_path() != current) return;
  for (const auto& entry : fs::directory_iterator(root / "versions", ec)) {
    if (fs::canonical(entry.path(), ec) != current) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace velmar::platform
