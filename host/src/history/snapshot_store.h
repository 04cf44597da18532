#pragma once
// Per-document snapshots inside the vault: <vault>/.history/<document key>/ holds one file per
// snapshot, the index meta.json and a .gitignore. Nothing is cached; every call reads the disk.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace velmar::history {

namespace fs = std::filesystem;

template <class T>
using Result = std::expected<T, std::string>;

struct HistoryEntry {
  std::string id;
  std::optional<std::string> label;
  std::uint32_t wordCount = 0;
  std::uint64_t createdAt = 0;
  bool isAuto = false;
};

struct HistoryMeta {
  std::vector<HistoryEntry> entries;  // most recently added first
  std::vector<HistoryEntry> trash;    // most recently trashed first
};

enum class SnapshotKind { Manual, Auto };

inline constexpr std::size_t kManualLimit = 50;
inline constexpr std::size_t kAutoLimit = 20;

// The folder name of a document's history, made from its path relative to the vault.
std::string document_key(std::string_view vault_root, std::string_view file_path);

// meta.json text: two-space indentation, no final line feed. nullopt for text that does not parse
// or whose entries lack a required member.
std::optional<HistoryMeta> parse_meta(std::string_view text);
std::string serialize_meta(const HistoryMeta& meta);
core::json to_json(const HistoryEntry& entry);
core::json to_json(const HistoryMeta& meta);

// The commands. A missing or malformed index reads as an empty history.
HistoryMeta list_history(std::string_view vault_root, std::string_view file_path);
Result<HistoryEntry> take_snapshot(std::string_view vault_root, std::string_view file_path, std::string_view content,
                                   std::optional<std::string> label, std::uint32_t word_count, SnapshotKind kind);
Result<std::string> get_snapshot_path(std::string_view vault_root, std::string_view file_path, std::string_view id);
Result<void> delete_snapshot(std::string_view vault_root, std::string_view file_path, std::string_view id);
Result<void> restore_from_trash(std::string_view vault_root, std::string_view file_path, std::string_view id);
Result<void> purge_from_trash(std::string_view vault_root, std::string_view file_path, std::string_view id);
Result<void> open_history_dir(std::string_view vault_root);
Result<void> open_snapshot_dir(std::string_view vault_root, std::string_view file_path);

// Moves the history of a renamed node from its old to its new vault-relative path. Never fails:
// a missing old history or an existing new one leaves everything as it is.
void carry_history(const fs::path& vault_root, std::string_view old_relative, std::string_view new_relative);

}  // namespace velmar::history
