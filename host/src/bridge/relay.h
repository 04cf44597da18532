#pragma once
// Requests that need the page: raise an event, wait for the page's answer command, give up
// after a time limit. Each kind of request has its own waiting table keyed by request id.
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/records.h"

namespace velmar::bridge {

enum class RelayFailure { Timeout, EmitFailed };

template <class T>
using Relayed = std::expected<T, RelayFailure>;

// Raises an event to the page; false when it could not be raised.
using EmitEvent = std::function<bool(std::string_view event, const json& payload)>;

struct RelayLimits {
  std::chrono::milliseconds export_wait{60000};
  std::chrono::milliseconds active_wait{5000};
};

// 16 lowercase hex digits from the secure random generator.
std::string make_request_id();

// Request ids waiting for an answer; the lock is held only to insert, remove or look up.
template <class T>
class WaitingTable {
 public:
  struct Slot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> answer;
    bool closed = false;
  };

  std::shared_ptr<Slot> insert(const std::string& id) {
    auto slot = std::make_shared<Slot>();
    std::lock_guard lock(mutex_);
    slot->closed = closed_;
    waiting_[id] = slot;
    return slot;
  }

  void remove(const std::string& id) {
    std::lock_guard lock(mutex_);
    waiting_.erase(id);
  }

  // Hands the answer to its waiter; false when nobody waits for this id (any more).
  bool answer(const std::string& id, T value) {
    // Delivered under the table lock, so a waiter that has left the table never misses it.
    std::lock_guard lock(mutex_);
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return false;
    {
      std::lock_guard slot_lock(it->second->mutex);
      it->second->answer = std::move(value);
      it->second->ready.notify_all();
    }
    waiting_.erase(it);
    return true;
  }

  // Wakes every waiter without an answer; later waits end at once.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto& [id, slot] : waiting_) {
      std::lock_guard slot_lock(slot->mutex);
      slot->closed = true;
      slot->ready.notify_all();
    }
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Slot>> waiting_;
  bool closed_ = false;
};

class Relay {
 public:
  explicit Relay(EmitEvent emit, RelayLimits limits = {});

  // Run on the bridge thread; each blocks until the answer, the time limit or an event failure.
  Relayed<ExportDone> relay_export(const ExportRequest& request);
  Relayed<ActiveDone> relay_active();

  // The page's answers; "unknown req_id" when nobody waits for the id.
  std::expected<void, std::string> export_done(ExportDone done);
  std::expected<void, std::string> active_done(ActiveDone done);

  // Ends every wait now and later (used when the process shuts the bridge down).
  void close();

 private:
  template <class T, class MakePayload>
  Relayed<T> relay(WaitingTable<T>& table, std::string_view event, MakePayload make_payload,
                   std::chrono::milliseconds limit);

  EmitEvent emit_;
  RelayLimits limits_;
  WaitingTable<ExportDone> exports_;
  WaitingTable<ActiveDone> actives_;
};

}  // namespace velmar::bridge
