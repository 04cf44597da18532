#include <gtest/gtest.h>

#include <future>

#include "app/catalogue.h"
#include "search/search.h"
#include "search/search_tickets.h"
#include "test_support.h"

namespace velmar::search {
namespace {

using core::json;
using testing::RouterHome;
using testing::TempDir;

TEST(SearchTickets, ACancellationReachesTheSearchWhetherItCameBeforeOrDuring) {
  SearchTickets tickets;
  {
    auto running = tickets.begin("a");
    EXPECT_FALSE(running->flag()->load());
    tickets.cancel("a");
    EXPECT_TRUE(running->flag()->load()) << "called off while running";
  }
  tickets.cancel("b");
  EXPECT_TRUE(tickets.begin("b")->flag()->load()) << "called off before it started";
  EXPECT_FALSE(tickets.begin("b")->flag()->load()) << "the early cancellation is used up";
  EXPECT_FALSE(tickets.begin("a")->flag()->load()) << "an ended search leaves nothing behind";

  // Cancellations of searches that never come are not kept for ever.
  for (std::size_t i = 0; i <= SearchTickets::kEarlyCancellations; ++i) tickets.cancel("gone" + std::to_string(i));
  EXPECT_FALSE(tickets.begin("gone0")->flag()->load());
  EXPECT_TRUE(tickets.begin("gone1")->flag()->load());
}

TEST(SearchTickets, ACalledOffSearchStopsWithoutAnAnswer) {
  TempDir vault;
  for (int i = 0; i < 40; ++i) vault.write("d" + std::to_string(i % 4) + "/n" + std::to_string(i) + ".md", "key\n");
  CancelFlag cancelled{true};
  EXPECT_EQ(search_vault(vault.path().string(), "key", true, false, &cancelled).error(), "search cancelled");
  CancelFlag running{false};
  EXPECT_EQ(json::parse(search_vault(vault.path().string(), "key", true, false, &running).value()).size(), 40u);
}

TEST_F(RouterHome, ACancelThroughTheRouterRunsBesideTheSearchItStops) {
  for (int i = 0; i < 400; ++i) vault.write("d" + std::to_string(i % 9) + "/n" + std::to_string(i) + ".md", "key key\n");
  // Files in the answer, or the error.
  auto search = [&](const char* id) -> std::expected<std::size_t, std::string> {
    auto r = router.call("search_vault", {{"vaultRoot", vault.path().string()}, {"query", "key"}, {"fuzzy", false},
                                        {"caseSensitive", true}, {"regex", false}, {"searchId", id}});
    if (!r) return std::unexpected(r.error());
    return json::parse(core::dump_compact(*r)).size();
  };
  // The page may ask to stop a search still waiting behind other commands.
  ASSERT_TRUE(router.call("cancel_search", {{"searchId", "7"}}).has_value());
  EXPECT_EQ(search("7").error(), "search cancelled");
  EXPECT_EQ(search("8").value(), 400u);

  // A running search is stopped from another thread, as the page's cancel arrives while the
  // command thread is busy with it. Whether it ends before or after the request, it never answers
  // a partial list.
  for (int round = 0; round < 20; ++round) {
    const std::string id = "r" + std::to_string(round);
    auto answer = std::async(std::launch::async, [&] { return search(id.c_str()); });
    ASSERT_TRUE(router.call("cancel_search", {{"searchId", id}}).has_value());
    auto r = answer.get();
    if (r) EXPECT_EQ(*r, 400u);
    else EXPECT_EQ(r.error(), "search cancelled");
  }
  EXPECT_EQ(router.call("cancel_search", json::object()).error(),
            "invalid args `searchId` for command `cancel_search`: missing required key searchId");
}

}  // namespace
}  // namespace velmar::search
