#pragma once
// Where this copy of the program lives and how a newer one is put beside it. A per-user install
// keeps each version in a folder of its own under the install root and a link `current` naming the
// one to start; switching is one rename, and the older versions stay until the new one has started.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmar::platform {

namespace fs = std::filesystem;

// The running program's own file.
std::expected<fs::path, std::string> running_program();

// A copy installed by the system's package manager carries this marker in its data folder
// (<prefix>/share/velmar/); such a copy is updated by that manager only.
inline constexpr std::string_view kPackageManagerMarker = "installed-by-package-manager";
bool installed_by_package_manager(const fs::path& program);

// The per-user install root: the user's data folder joined with the application id.
std::expected<fs::path, std::string> user_install_root();

// Unpacks a verified archive (tar.gz holding VERSION, bin/velmar and its data) into
// versions/<version>, checks that it is that version, switches `current` to it and points the
// user's desktop entry and icon at `current`. Nothing under the root changes before the archive is
// complete. Errors: "install failed: " and the reason.
std::expected<fs::path, std::string> install_version(const fs::path& root, const std::string& version,
                                                     std::string_view archive);

// Once the program runs from the root's current version, the versions it replaced are removed.
void remove_superseded_versions(const fs::path& root, const fs::path& program);

}  // namespace velmar::platform
