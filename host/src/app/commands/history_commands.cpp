/*
 * Exposes the snapshot store to the page: listing, taking, deleting, restoring and purging
 * snapshots, and opening their directories. Handlers keep nothing between calls; the vault root
 * and file path sent with a request say which history is meant, and a snapshot id picks one entry
 * in it. Manual and automatic saves go through the same take_snapshot call and differ only in the
 * kind and the label.
 */
#include <limits>

#include "app/commands/command_groups.h"
#include "app/commands/command_support.h"
#include "core/decode.h"
#include "history/snapshot_store.h"

namespace velmar::app {

namespace {
// Uses a record argument for a plain number, since a record check can run any decoder and the
// other specs have no 32-bit type. The limit is 4294967295, the largest uint32_t, so 4294967296 is
// refused before word_count() could narrow it.
ArgSpec word_count_arg() {
  return record_arg("wordCount", record_check([](const json& v) {
                      return core::decode_unsigned(v, std::numeric_limits<std::uint32_t>::max(), "u32");
                    }));
}

// Relies on the check in word_count_arg(): get() converts without a range test, so a command using
// this must also list that argument.
std::uint32_t word_count(const Args& a) { return a.record("wordCount").get<std::uint32_t>(); }

// Gives answer() an encoder with one fixed parameter type; history::to_json is also called on the
// result of list_history, so its bare name would not settle which form is meant.
json entry_json(const history::HistoryEntry& e) { return history::to_json(e); }
}  // namespace

void register_history_commands(Router& router, HostContext&) {
  // list_history's result is encoded directly, without answer(), so there is no error branch here.
  router.add_sync("list_history", {string_arg("vaultRoot"), string_arg("filePath")}, [](const Args& a) -> CommandResult {
    return history::to_json(history::list_history(a.str("vaultRoot"), a.str("filePath")));
  });
  router.add_sync("save_snapshot",
                  {string_arg("vaultRoot"), string_arg("filePath"), string_arg("content"), nullable_string_arg("label"),
                   word_count_arg()},
                  [](const Args& a) {
                    return answer(history::take_snapshot(a.str("vaultRoot"), a.str("filePath"), a.str("content"),
                                                         a.opt_str("label"), word_count(a), history::SnapshotKind::Manual),
                                  entry_json);
                  });
  // Takes no label argument and passes nullopt, so the page cannot name an automatic snapshot
  // through this command.
  router.add_sync("save_auto", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("content"), word_count_arg()},
                  [](const Args& a) {
                    return answer(history::take_snapshot(a.str("vaultRoot"), a.str("filePath"), a.str("content"),
                                                         std::nullopt, word_count(a), history::SnapshotKind::Auto),
                                  entry_json);
                  });
  router.add_sync("get_snapshot_path", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")},
                  [](const Args& a) {
                    return answer(history::get_snapshot_path(a.str("vaultRoot"), a.str("filePath"), a.str("snapshotId")));
                  });
  router.add_sync("delete_snapshot", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")},
                  [](const Args& a) {
                    return answer(history::delete_snapshot(a.str("vaultRoot"), a.str("filePath"), a.str("snapshotId")));
                  });
  router.add_sync("restore_from_trash", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")},
                  [](const Args& a) {
                    return answer(history::restore_from_trash(a.str("vaultRoot"), a.str("filePath"), a.str("snapshotId")));
                  });
  router.add_sync("purge_from_trash", {string_arg("vaultRoot"), string_arg("filePath"), string_arg("snapshotId")},
                  [](const Args& a) {
                    return answer(history::purge_from_trash(a.str("vaultRoot"), a.str("filePath"), a.str("snapshotId")));
                  });
  router.add_sync("open_history_dir", {string_arg("vaultRoot")},
                  [](const Args& a) { return answer(history::open_history_dir(a.str("vaultRoot"))); });
  router.add_sync("open_snapshot_dir", {string_arg("vaultRoot"), string_arg("filePath")},
                  [](const Args& a) { return answer(history::open_snapshot_dir(a.str("vaultRoot"), a.str("filePath"))); });
}

}  // namespace velmar::app
