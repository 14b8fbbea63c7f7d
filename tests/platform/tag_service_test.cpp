#include "platform/tag_service.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

net::Card card_of(std::uint8_t player) {
  net::Card card{};
  card[0] = 'A';
  card[net::CARD_ID_OFFSET] = player;
  return card;
}

TEST(TagService, TwoPlayersSwapCardsOverLoopback) {
  test::TempDir dir;
  const auto folder = dir / "rencontre" / "recus";
  const auto answer = start_tag_answer(0, folder);
  ASSERT_NE(answer, nullptr);
  ASSERT_NE(answer->port(), 0);
  const TagExchangeOptions to_answer{answer->port(), "127.0.0.1"};

  // No own card yet: the query goes unanswered and nothing is kept.
  EXPECT_TRUE(tag_exchange(card_of(1), std::chrono::milliseconds(150), to_answer).empty());
  EXPECT_FALSE(std::filesystem::exists(folder / net::card_file_name(net::card_id(card_of(1)))));

  answer->set_card(card_of(2));
  auto exchange = start_tag_exchange(card_of(1), std::chrono::milliseconds(400), to_answer);
  const std::vector<net::Card> cards = exchange.get();
  ASSERT_EQ(cards.size(), 1U);
  EXPECT_EQ(cards[0], card_of(2));
  const auto kept = core::read_file(folder / net::card_file_name(net::card_id(card_of(1))));
  ASSERT_TRUE(kept);
  const auto back = net::check_card(*kept);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, card_of(1));
}

// Two games on one machine share the tag port: a query broadcast on the
// loopback reaches both, each answers with its own card and keeps the
// querying card in its own folder, and neither answers its own query.
TEST(TagService, TwoGamesOnOneMachineShareThePort) {
  test::TempDir dir;
  const auto first = start_tag_answer(0, dir / "a");
  ASSERT_NE(first, nullptr);
  const auto second = start_tag_answer(first->port(), dir / "b");
  ASSERT_NE(second, nullptr) << "the port is shared";
  first->set_card(card_of(2));
  second->set_card(card_of(3));
  const TagExchangeOptions broadcast{first->port(), "127.255.255.255"};
  std::vector<net::Card> cards = tag_exchange(card_of(1), std::chrono::milliseconds(400), broadcast);
  std::ranges::sort(cards);
  EXPECT_EQ(cards, (std::vector<net::Card>{card_of(2), card_of(3)}));
  for (const char* folder : {"a", "b"})
    EXPECT_TRUE(std::filesystem::exists(dir / folder / net::card_file_name(net::card_id(card_of(1))))) << folder;

  // The first game's own query: the second answers, the first keeps nothing of its own.
  cards = tag_exchange(card_of(2), std::chrono::milliseconds(400), broadcast);
  EXPECT_EQ(cards, (std::vector<net::Card>{card_of(3)}));
  EXPECT_FALSE(std::filesystem::exists(dir / "a" / net::card_file_name(net::card_id(card_of(2)))));
}

}  // namespace
}  // namespace lumo::platform
