/*
 * Keeps text snapshots of each document, with an index that splits them into a live list and a
 * trash list. A command that changes the index finds the document's folder, reads the index,
 * alters a copy and writes that back whole. The index as it was read goes along to the save, so
 * that text that did not parse can be put aside first. New entries go to the front of the live
 * list, and pruning relies on that order. Trashing and restoring change only the index, while
 * pruning and purging also remove the snapshot's file.
 */
#include "history/snapshot_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/clock.h"
#include "core/decode.h"
#include "core/paths.h"
#include "platform/desktop.h"
#include "vault/vault_dir.h"

namespace velmar::history {

namespace {

constexpr std::string_view kSeparators = "/\\";
const std::string kCreateFailed = "history dir create failed";
const std::string kMetaWriteFailed = "meta write failed";
const std::string kNotFound = "snapshot not found";

std::string_view trim_leading(std::string_view s) {
  auto start = s.find_first_not_of(kSeparators);
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

std::string_view trim_trailing(std::string_view s) {
  auto end = s.find_last_not_of(kSeparators);
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string with_separator(std::string_view s, char from, char to) {
  std::string out(s);
  std::ranges::replace(out, from, to);
  return out;
}

// The rest of `p` after `prefix`, when `prefix` covers whole components of it.
std::optional<std::string_view> rest_after(std::string_view p, std::string_view prefix) {
  if (prefix.empty()) return p;
  if (!p.starts_with(prefix)) return std::nullopt;
  std::string_view rest = p.substr(prefix.size());
  // "/v/notes2/a.md" is not inside "/v/notes": two documents must never share one history.
  if (!rest.empty() && kSeparators.find(rest.front()) == std::string_view::npos) return std::nullopt;
  return trim_leading(rest);
}

bool has_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// An id names a file inside the document folder and nothing else.
bool usable_id(std::string_view id) {
  // The explicit length 4 keeps the NUL in the set; without it the literal would end before the
  // NUL.
  return !id.empty() && id != "." && id != ".." && id.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Separators and drive colons of a vault-relative path become "__".
std::string key_of_relative(std::string_view relative) {
  std::string key;
  key.reserve(relative.size() + 8);
  for (char c : relative) {
    if (c == '/' || c == '\\' || c == ':') key += "__";
    else key += c;
  }
  return key;
}

// A key names a folder of its own inside the vault's .history.
bool usable_key(std::string_view key) { return !key.empty() && key != "." && key != ".." && !has_nul(key); }

// A document's history folder. Everything in it is reached through the open vault, so that a link
// planted in .history never leads a read or a write out of the vault.
struct DocFolder {
  vault::VaultDir vault;
  fs::path relative;  // .history/<key>
  fs::path shown;     // the same below the vault root as the page gave it, for answers
  fs::path file(std::string_view name) const { return relative / std::string(name); }
};

// Gives nullopt when the path yields no usable key, as when it equals the vault root, or when the
// vault does not open. Callers turn that into their own error or an empty history.
std::optional<DocFolder> locate(std::string_view vault_root, std::string_view file_path) {
  std::string key = document_key(vault_root, file_path);
  if (!usable_key(key)) return std::nullopt;
  auto vault = vault::VaultDir::open(vault_root);
  if (!vault) return std::nullopt;
  return DocFolder{std::move(*vault), fs::path(".history") / key, fs::path(vault_root) / ".history" / key};
}

std::string snapshot_name(std::string_view id) { return std::string(id) + ".md"; }

// What was read from disk, kept unchanged while a command edits a copy of meta. An empty meta with
// malformed unset means that no index could be read.
struct Index {
  HistoryMeta meta;
  std::optional<std::string> malformed;  // the text of a meta.json that did not parse
};

Index read_index(const DocFolder& d) {
  auto text = d.vault.read(d.file("meta.json"));
  if (!text) return {};
  auto meta = parse_meta(*text);
  // The raw text travels on, so that the next save can keep it.
  if (!meta) return {{}, std::move(*text)};
  return {std::move(*meta), std::nullopt};
}

// The order matters: the folder must exist before anything is written into it, and unreadable old
// text must be stored before meta.json is replaced. If storing it fails, the old meta.json stays
// in place.
Result<void> save_index(const DocFolder& d, const HistoryMeta& meta, const Index& previous) {
  if (!d.vault.make_folders(d.relative)) return std::unexpected(kCreateFailed);
  // The pattern "*" makes git ignore the whole folder, this file included. A failure here is
  // accepted, since the history works without it.
  if (!d.vault.exists(d.file(".gitignore"))) (void)d.vault.create(d.file(".gitignore"), "*\n");
  if (previous.malformed) {
    // The index that could not be read is kept next to the new one, never silently replaced.
    std::string aside = "meta.json.broken-" + std::to_string(core::now_nanos());
    if (!d.vault.create(d.file(aside), *previous.malformed)) return std::unexpected(kMetaWriteFailed);
  }
  if (!d.vault.replace(d.file("meta.json"), serialize_meta(meta))) return std::unexpected(kMetaWriteFailed);
  return {};
}

void remove_snapshot_file(const DocFolder& d, std::string_view id) {
  // Ids can come from the text of meta.json, so they are checked before they become a file name.
  // An unusable id removes nothing.
  if (usable_id(id)) (void)d.vault.remove(d.file(snapshot_name(id)));
}

bool contains_id(const std::vector<HistoryEntry>& list, std::string_view id) {
  return std::ranges::any_of(list, [&](const HistoryEntry& e) { return e.id == id; });
}

// "snap_<seconds>", or "snap_<seconds>_2", "_3", ... when that second already has a snapshot of
// the kind, so that a quick second snapshot never replaces the first one's file.
std::string fresh_id(std::string_view kind, std::uint64_t seconds, const DocFolder& d, const HistoryMeta& meta) {
  std::string base = std::string(kind) + "_" + std::to_string(seconds);
  std::string id = base;
  // The file and both lists are checked, because a file can exist without an entry and an entry
  // without its file. If "snap_100" and "snap_100_2" are taken, the result is "snap_100_3".
  for (int n = 2; d.vault.exists(d.file(snapshot_name(id))) || contains_id(meta.entries, id) || contains_id(meta.trash, id);
       ++n) {
    id = base + "_" + std::to_string(n);
  }
  return id;
}

// Counts only live entries of the given kind, so automatic snapshots never push out manual ones,
// and the trash is left alone. New entries stand first, so those from position limit on are
// dropped: with 21 automatic entries and a limit of 20, the last one goes.
void apply_retention(HistoryMeta& meta, const DocFolder& d, bool is_auto, std::size_t limit) {
  // Ids are copied out first, because the erasing below shifts the entries.
  std::vector<std::string> ids;
  for (const auto& e : meta.entries) {
    if (e.isAuto == is_auto) ids.push_back(e.id);
  }
  for (std::size_t i = limit; i < ids.size(); ++i) {
    std::erase_if(meta.entries, [&](const HistoryEntry& e) { return e.id == ids[i]; });
    remove_snapshot_file(d, ids[i]);
  }
}

// Moves the first entry with `id` from the front of `from` to the front of `to`.
bool move_entry(std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to, std::string_view id) {
  auto it = std::ranges::find(from, id, &HistoryEntry::id);
  if (it == from.end()) return false;
  // Taken out before the erase, which destroys the element and makes the iterator invalid.
  HistoryEntry entry = std::move(*it);
  from.erase(it);
  to.insert(to.begin(), std::move(entry));
  return true;
}

std::optional<HistoryEntry> entry_from_json(const core::json& v) {
  core::ObjectReader r(v);
  HistoryEntry e;
  e.id = r.str("id");
  e.label = r.opt_str("label");
  e.wordCount = r.u32("wordCount");
  e.createdAt = r.u64("createdAt");
  e.isAuto = r.boolean("isAuto");
  if (!r.ok()) return std::nullopt;
  return e;
}

// A missing or null list reads as empty, while a value of another type gives nullopt. One bad
// entry rejects the whole list; skipping it would drop it for good at the next save.
std::optional<std::vector<HistoryEntry>> entries_from_json(const core::json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::vector<HistoryEntry>{};
  if (!it->is_array()) return std::nullopt;
  std::vector<HistoryEntry> out;
  for (const auto& item : *it) {
    auto e = entry_from_json(item);
    if (!e) return std::nullopt;
    out.push_back(std::move(*e));
  }
  return out;
}

}  // namespace

// For root "/v/notes/" and file "/v/notes/sub/a.md" the comparison is "v/notes" against
// "v/notes/sub/a.md", which leaves "sub/a.md" and the key "sub__a.md". The keys must stay equal to
// those that carry_history builds from relative paths, or a rename would lose the history.
std::string document_key(std::string_view vault_root, std::string_view file_path) {
  // Both sides are compared without leading separators, so that absolute POSIX paths match too.
  std::string_view root = trim_leading(trim_trailing(vault_root));
  std::string_view p = trim_leading(file_path);
  std::optional<std::string_view> rest = rest_after(p, root);
  std::string back = with_separator(root, '/', '\\');
  std::string forward = with_separator(root, '\\', '/');
  // The root is tried again with one kind of separator throughout: root "C:\v" and file
  // "C:/v/a.md" match only in the forward form. The rest is always a view into file_path, so it
  // does not depend on these two strings.
  if (!rest) rest = rest_after(p, back);
  if (!rest) rest = rest_after(p, forward);
  // A path outside the root is used whole. This also serves paths that are already relative:
  // "sub/a.md" gives "sub__a.md", the same key as its absolute form.
  return key_of_relative(rest.value_or(file_path));
}

core::json to_json(const HistoryEntry& e) {
  // The label member is written even when there is none, as null.
  return {{"id", e.id},
          {"label", e.label ? core::json(*e.label) : core::json(nullptr)},
          {"wordCount", e.wordCount},
          {"createdAt", e.createdAt},
          {"isAuto", e.isAuto}};
}

core::json to_json(const HistoryMeta& meta) {
  core::json entries = core::json::array();
  for (const auto& e : meta.entries) entries.push_back(to_json(e));
  core::json trash = core::json::array();
  for (const auto& e : meta.trash) trash.push_back(to_json(e));
  return {{"entries", std::move(entries)}, {"trash", std::move(trash)}};
}

// Both lists must be readable, or the whole text counts as malformed. An object with neither list,
// such as "{}", is a valid empty history.
std::optional<HistoryMeta> parse_meta(std::string_view text) {
  auto parsed = core::parse_json_strict(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto entries = entries_from_json(*parsed, "entries");
  auto trash = entries_from_json(*parsed, "trash");
  if (!entries || !trash) return std::nullopt;
  return HistoryMeta{std::move(*entries), std::move(*trash)};
}

std::string serialize_meta(const HistoryMeta& meta) { return core::dump_pretty(to_json(meta)); }

// A vault that cannot be opened also reads as an empty history; no error reaches the caller.
HistoryMeta list_history(std::string_view vault_root, std::string_view file_path) {
  auto d = locate(vault_root, file_path);
  if (!d) return {};
  return read_index(*d).meta;
}

// The text file is written before the index, so a failed write never leaves an entry without its
// text. If the index save fails instead, the new file stays unlisted, and fresh_id avoids its name
// later.
Result<HistoryEntry> take_snapshot(std::string_view vault_root, std::string_view file_path, std::string_view content,
                                   std::optional<std::string> label, std::uint32_t word_count, SnapshotKind kind) {
  bool is_auto = kind == SnapshotKind::Auto;
  std::uint64_t seconds = core::now_seconds();
  auto d = locate(vault_root, file_path);
  if (!d || !d->vault.make_folders(d->relative)) return std::unexpected(kCreateFailed);
  Index index = read_index(*d);
  // An automatic snapshot drops any label it was given. The id and createdAt share one reading of
  // the clock, so they agree on the second.
  HistoryEntry entry{fresh_id(is_auto ? "auto" : "snap", seconds, *d, index.meta),
                     is_auto ? std::nullopt : std::move(label), word_count, seconds, is_auto};
  if (!d->vault.create(d->file(snapshot_name(entry.id)), content)) {
    return std::unexpected(std::string("snapshot write failed"));
  }
  HistoryMeta meta = index.meta;
  meta.entries.insert(meta.entries.begin(), entry);
  // Runs after the insert, so the new entry counts towards the limit and, being first, is kept.
  apply_retention(meta, *d, is_auto, is_auto ? kAutoLimit : kManualLimit);
  if (auto saved = save_index(*d, meta, index); !saved) return std::unexpected(saved.error());
  return entry;
}

// Looks only for the file and not at the index, so a trashed snapshot still has a path until it is
// purged.
Result<std::string> get_snapshot_path(std::string_view vault_root, std::string_view file_path, std::string_view id) {
  auto d = locate(vault_root, file_path);
  if (!d || !usable_id(id) || !d->vault.exists(d->file(snapshot_name(id)))) return std::unexpected(kNotFound);
  return core::display_path(d->shown / snapshot_name(id));
}

Result<void> delete_snapshot(std::string_view vault_root, std::string_view file_path, std::string_view id) {
  auto d = locate(vault_root, file_path);
  if (!d) return std::unexpected(kNotFound);
  Index index = read_index(*d);
  HistoryMeta meta = index.meta;
  // The file stays on disk, which is what makes a restore possible.
  if (!move_entry(meta.entries, meta.trash, id)) return std::unexpected(kNotFound);
  return save_index(*d, meta, index);
}

Result<void> restore_from_trash(std::string_view vault_root, std::string_view file_path, std::string_view id) {
  const std::string not_in_trash = "snapshot not found in trash";
  auto d = locate(vault_root, file_path);
  if (!d) return std::unexpected(not_in_trash);
  Index index = read_index(*d);
  HistoryMeta meta = index.meta;
  // The entry returns to the front whatever its age, so pruning treats it as the newest. The limit
  // is not applied here; the next snapshot of that kind does it.
  if (!move_entry(meta.trash, meta.entries, id)) return std::unexpected(not_in_trash);
  return save_index(*d, meta, index);
}

Result<void> purge_from_trash(std::string_view vault_root, std::string_view file_path, std::string_view id) {
  auto d = locate(vault_root, file_path);
  if (!d) return std::unexpected(kNotFound);
  Index index = read_index(*d);
  // Only a trashed snapshot is purged: the file of a live one (or of one listed in an index that
  // could not be read) is the writer's text.
  if (!contains_id(index.meta.trash, id)) return std::unexpected(kNotFound);
  HistoryMeta meta = index.meta;
  std::erase_if(meta.trash, [&](const HistoryEntry& e) { return e.id == id; });
  // The index is saved before the file goes: if the save fails, the entry and its text are both
  // still there.
  if (auto saved = save_index(*d, meta, index); !saved) return saved;
  remove_snapshot_file(*d, id);
  return {};
}

Result<void> open_history_dir(std::string_view vault_root) {
  const std::string create_failed = "create failed";
  auto vault = vault::VaultDir::open(vault_root);
  // Creates the folder when needed, so a vault without any snapshots can be shown too.
  if (!vault || !vault->make_folders(".history")) return std::unexpected(create_failed);
  if (!platform::show_in_file_manager(fs::path(vault_root) / ".history")) return std::unexpected(std::string("open failed"));
  return {};
}

Result<void> open_snapshot_dir(std::string_view vault_root, std::string_view file_path) {
  auto d = locate(vault_root, file_path);
  // Unlike open_history_dir, this creates nothing: a document without a history folder is reported
  // as an error.
  if (!d || !d->vault.folder(d->relative)) return std::unexpected(std::string("snapshot directory not found"));
  if (!platform::show_in_file_manager(d->shown)) return std::unexpected(std::string("open failed"));
  return {};
}

void carry_history(const fs::path& vault_root, std::string_view old_relative, std::string_view new_relative) {
  std::string from = key_of_relative(old_relative);
  std::string to = key_of_relative(new_relative);
  if (!usable_key(from) || !usable_key(to)) return;
  auto vault = vault::VaultDir::open_canonical(vault_root);
  if (!vault) return;
  auto history = vault->folder(".history");
  if (!history) return;
  int fd = history->get();
  // Both names are resolved against the open .history folder. Success ends here, and so do
  // ordinary failures such as a missing source or an existing target; only EINVAL and ENOSYS,
  // which can mean that the flag is not supported, go on to the fallback.
  if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0 || (errno != EINVAL && errno != ENOSYS)) return;
  // File systems without the no-replace rename: look first.
  struct stat st;
  // Only a definite ENOENT allows the move, since a plain rename would replace an empty target
  // folder. Links are not followed, so even a dangling link counts as an existing target.
  if (fstatat(fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) (void)renameat(fd, from.c_str(), fd, to.c_str());
}

}  // namespace velmar::history
