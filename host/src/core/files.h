#pragma once
// Rewriting files so that a reader, a crash or a full disk meets the old content or the new one,
// never a mix. Every file the host rewrites goes through here.
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::core {

namespace fs = std::filesystem;

// Replaces the file `name` in the folder open at `dir`. The new content goes to a temporary file in
// the same folder, is flushed to disk and renamed over the old file: on any failure the old file is
// byte-identical and no temporary file is left. An existing file keeps its permission bits (and its
// owner, where that is allowed); a new one gets 0666 less the umask. With `exact_mode` the file ends
// up with exactly those bits either way. A link or anything but a regular file at `name` is refused
// (ELOOP, EISDIR, EINVAL): callers decide about links first. Error: errno.
std::expected<void, int> replace_file_at(int dir, const std::string& name, std::string_view data,
                                         std::optional<mode_t> exact_mode = std::nullopt);

// Creates `name` in the folder open at `dir` holding `data`: the file appears complete or not at
// all, and never replaces anything (EEXIST).
std::expected<void, int> create_file_at(int dir, const std::string& name, std::string_view data);

// Path forms, for files outside any vault (application data, places the user picked in a dialog): a
// link at `target` is followed to the file it names, and that file is replaced.
std::expected<void, int> replace_file(const fs::path& target, std::string_view data,
                                      std::optional<mode_t> exact_mode = std::nullopt);
// Copies the regular file `source` over `target` the same way; a new target gets the source's bits.
std::expected<void, int> copy_file_over(const fs::path& source, const fs::path& target);

// The names of our temporary files.
bool is_temp_name(std::string_view name);
// Removes `name` in the folder open at `dir` when it is a temporary file of ours that a process
// before this one left behind (a killed writer); a newer one may belong to a write in progress.
void remove_stale_temp_at(int dir, const char* name);
// The same for every entry of `dir`, including the names earlier versions used ("vaults.json.tmp-<n>").
void remove_stale_temp_files(const fs::path& dir);

namespace detail {
// Writes the new content into the open temporary file: 0, or the errno of the failure. It may be
// called a second time on a fresh file, and must then write the same bytes again.
using Fill = std::function<int(int fd)>;

// Whether the temporary file may be an unnamed one (O_TMPFILE, linked in only when complete), which a
// killed writer can never leave behind; file systems without it get a named one. Tests pick the way.
enum class TempKind { Unnamed, Named };
std::expected<void, int> replace_file_at(int dir, const std::string& name, const Fill& fill,
                                         std::optional<mode_t> exact_mode, TempKind kind);
std::expected<void, int> create_file_at(int dir, const std::string& name, std::string_view data, TempKind kind);
}  // namespace detail

}  // namespace velmar::core
