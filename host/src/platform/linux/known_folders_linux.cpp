/*
 * Finds the per-user data and documents folders from the XDG settings, with fixed folders under
 * the home folder as fallback. Both public functions build on the same home lookup, which tries
 * HOME and then the passwd entry. Relative paths from the environment are treated as unset, and an
 * empty optional means that no home folder was found.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/known_folders.h"

namespace velmar::platform {

namespace fs = std::filesystem;

namespace {
std::optional<fs::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return fs::path(home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return fs::path(pw->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v == '/') return fs::path(v);
  return std::nullopt;
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs ("$HOME/..." or an absolute path in quotes).
std::optional<fs::path> documents_from_user_dirs(const fs::path& home) {
  auto config = absolute_env("XDG_CONFIG_HOME").value_or(home / ".config");
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
    // The prefix test comes first, so back() is not reached on an empty line.
    if (!line.starts_with(key) || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // Cuts the slash too: "$HOME/Docs" gives "Docs", because joining home with "/Docs" would
    // discard home.
    if (value.starts_with("$HOME")) return home / value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
    if (value.starts_with("/")) return fs::path(value);
  }
  return std::nullopt;
}
}  // namespace

std::optional<fs::path> local_app_data_folder() {
  if (auto xdg = absolute_env("XDG_DATA_HOME")) return xdg;
  if (auto home = home_folder()) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<fs::path> documents_folder() {
  auto home = home_folder();
  if (!home) return std::nullopt;
  return documents_from_user_dirs(*home).value_or(*home / "Documents");
}

}  // namespace velmar::platform
