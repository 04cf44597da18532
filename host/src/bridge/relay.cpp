/*
 * Carries a request to the page as an event and blocks the caller until the matching answer comes
 * in on another thread. The request id links the two sides: relay puts a slot under it in the
 * waiting table, and export_done or active_done finds that slot and fills it. A wait ended by
 * close has no answer and is reported as Timeout.
 */
#include "bridge/relay.h"

#include "core/random.h"

namespace velmar::bridge {

std::string make_request_id() { return core::to_lower_hex(core::secure_random_bytes(8)); }

Relay::Relay(EmitEvent emit, RelayLimits limits) : emit_(std::move(emit)), limits_(limits) {}

template <class T, class MakePayload>
Relayed<T> Relay::relay(WaitingTable<T>& table, std::string_view event, MakePayload make_payload,
                        std::chrono::milliseconds limit) {
  std::string id = make_request_id();
  // The slot must exist before the event is raised, since the page may answer before emit_ returns
  // and an unknown id is refused.
  auto slot = table.insert(id);
  if (!emit_(event, make_payload(id))) {
    table.remove(id);
    return std::unexpected(RelayFailure::EmitFailed);
  }
  {
    std::unique_lock lock(slot->mutex);
    // The predicate covers an answer that arrived before the wait began, as well as spurious
    // wakeups.
    slot->ready.wait_for(lock, limit, [&] { return slot->answer.has_value() || slot->closed; });
  }
  // Leave the table before looking at the slot: an answer either arrived by now or is refused.
  table.remove(id);
  std::lock_guard lock(slot->mutex);
  if (!slot->answer) return std::unexpected(RelayFailure::Timeout);
  return std::move(*slot->answer);
}

Relayed<ExportDone> Relay::relay_export(const ExportRequest& request) {
  return relay(
      exports_, "mcp:export-request", [&](const std::string& id) { return export_request_payload(id, request); },
      limits_.export_wait);
}

Relayed<ActiveDone> Relay::relay_active() {
  return relay(
      actives_, "mcp:active-request", [](const std::string& id) { return json{{"reqId", id}}; }, limits_.active_wait);
}

std::expected<void, std::string> Relay::export_done(ExportDone done) {
  // Copied first, because done is moved into the same call that looks up the id.
  std::string id = done.reqId;
  if (!exports_.answer(id, std::move(done))) return std::unexpected(std::string("unknown req_id"));
  return {};
}

std::expected<void, std::string> Relay::active_done(ActiveDone done) {
  std::string id = done.reqId;
  if (!actives_.answer(id, std::move(done))) return std::unexpected(std::string("unknown req_id"));
  return {};
}

void Relay::close() {
  exports_.close();
  actives_.close();
}

}  // namespace velmar::bridge
