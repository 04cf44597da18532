#pragma once
// Searches the page may call off. While the writer types, every keystroke may start a vault search;
// the page names each one and, when a newer query supersedes it, asks for it to stop, so that five
// typed characters do not queue five full walks of the vault. The request can arrive while the
// search runs or before it has started (it may still wait behind other commands), or after it ended.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace velmar::search {

using CancelFlag = std::atomic<bool>;

class SearchTickets {
 public:
  // A running search: its flag is set when it is called off; it is over when the ticket goes.
  class Ticket {
   public:
    Ticket(SearchTickets& owner, std::string id, std::shared_ptr<const CancelFlag> flag)
        : owner_(owner), id_(std::move(id)), flag_(std::move(flag)) {}
    ~Ticket() { owner_.end(id_); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    const CancelFlag* flag() const { return flag_.get(); }

   private:
    SearchTickets& owner_;
    std::string id_;
    std::shared_ptr<const CancelFlag> flag_;
  };

  // The search named `id` starts; its flag is set at once when its cancellation came first.
  std::unique_ptr<Ticket> begin(const std::string& id);
  // Stops the search named `id`, or keeps it from starting.
  void cancel(const std::string& id);

  // Cancellations for searches not seen (yet) are kept for this many ids at most: one that
  // arrives after its search ended must not be kept for ever.
  static constexpr std::size_t kEarlyCancellations = 64;

 private:
  void end(const std::string& id);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<CancelFlag>, std::less<>> running_;
  std::deque<std::string> cancelled_early_;
};

}  // namespace velmar::search
