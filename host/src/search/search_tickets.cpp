/*
 * Pairs cancel requests with searches by id under one mutex, whichever comes first: a running
 * search gets its shared flag set, an unknown id waits for begin.
 */
#include "search/search_tickets.h"

#include <algorithm>

namespace velmar::search {

std::unique_ptr<SearchTickets::Ticket> SearchTickets::begin(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto flag = std::make_shared<CancelFlag>(false);
  if (auto early = std::ranges::find(cancelled_early_, id); early != cancelled_early_.end()) {
    cancelled_early_.erase(early);
    flag->store(true);
  }
  running_[id] = flag;
  return std::make_unique<Ticket>(*this, id, flag);
}

void SearchTickets::end(const std::string& id) {
  std::lock_guard lock(mutex_);
  running_.erase(id);
}

void SearchTickets::cancel(const std::string& id) {
  std::lock_guard lock(mutex_);
  if (auto it = running_.find(id); it != running_.end()) {
    it->second->store(true);
    return;
  }
  // begin erases one entry, so a duplicate would call off a later search reusing the id.
  if (std::ranges::find(cancelled_early_, id) != cancelled_early_.end()) return;
  cancelled_early_.push_back(id);
  // The 65th waiting id pushes out the oldest.
  if (cancelled_early_.size() > kEarlyCancellations) cancelled_early_.pop_front();
}

}  // namespace velmar::search
