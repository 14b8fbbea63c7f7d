// The own visiting card: where each fact of the game lands and how far each
// count may go; the identity and the hexadecimal file stems.
#include "runtime/net/own_card.hpp"

#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

namespace lumo::net {
namespace {

std::uint32_t u32(const Card& c, std::size_t at) {
  return static_cast<std::uint32_t>(c[at] | c[at + 1] << 8U | c[at + 2] << 16U) | std::uint32_t{c[at + 3]} << 24U;
}
std::uint16_t u16(const Card& c, std::size_t at) { return static_cast<std::uint16_t>(c[at] | c[at + 1] << 8U); }

TEST(OwnCard, EachFactLandsInItsField) {
  CardFacts f;
  f.name = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  f.vocation = 5;
  f.level = 33;
  f.identity = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
  f.profile = refresh_profile({}, true, 123, 5);
  f.body = 7;
  f.legs = 215;
  f.feet = 0;
  f.weapon = 4;
  f.category1 = 6001;
  f.face = true;
  f.skin = 3;
  f.eyes = 2;
  f.hair_colour = 0x1F;
  f.build_width = 4096;
  f.build_height = -2;
  f.playtime = 3 * 3600 + 25 * 60 + 59.9;
  f.victories = 12;
  f.grottos = 2;
  f.titles = 9;
  f.canvassed = 4;
  f.nodes_done = 3;
  MapShare map{};
  map[0] = 0x0C;
  map[27] = 0x99;
  f.offered = map;
  const Card c = own_card(f);

  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(c[k], k + 1) << "name byte " << k;
  EXPECT_EQ(c[10], 0) << "the eleventh name code is left out";
  EXPECT_EQ(c[11], 5);
  EXPECT_EQ(c[12], 33);
  EXPECT_EQ(c[13], 1);
  EXPECT_EQ(card_id(c), f.identity);
  EXPECT_TRUE(std::equal(f.profile.begin(), f.profile.end(), c.begin() + 20));
  const std::array<std::uint16_t, 10> gear{13007, 16215, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 20004, 6001, 0xFFFF};
  for (std::size_t k = 0; k < gear.size(); ++k) EXPECT_EQ(u16(c, 144 + 2 * k), gear[k]) << "gear " << k;
  EXPECT_EQ(c[164], 1 | 3 << 1 | 2 << 4);
  EXPECT_EQ(c[165], 0x0F);
  EXPECT_EQ(u16(c, 168), 4096);
  EXPECT_EQ(u16(c, 170), 0xFFFE);
  EXPECT_EQ(u32(c, 172), 3U | 0x8000'0000U);
  EXPECT_EQ(u32(c, 176), 12U << 14U);
  EXPECT_EQ(u32(c, 180), 25U);
  EXPECT_EQ(u32(c, 184), 2U << 10U | 9U);
  EXPECT_EQ(u32(c, 188), 4U << 9U | 3U);
  EXPECT_EQ(u16(c, 192), 123);
  EXPECT_EQ(c[194], 1);
  EXPECT_EQ(c[196], 0x0C);
  EXPECT_EQ(c[223], 0x99);
}

TEST(OwnCard, CountsStopAtTheirFieldsLimits) {
  struct Case {
    const char* what;
    CardFacts facts;
    std::size_t at;
    std::uint32_t want;
  };
  const auto with = [](auto set) {
    CardFacts f;
    set(f);
    return f;
  };
  constexpr std::uint32_t BIG = std::numeric_limits<std::uint32_t>::max();
  const std::vector<Case> cases = {
      {"level 0 reads 1", with([](CardFacts& f) { f.level = 0; }), 12, 1},
      {"level beyond 99", with([](CardFacts& f) { f.level = 250; }), 12, 99},
      {"hours", with([](CardFacts& f) { f.playtime = 1e12; }), 172, 16383U | 0x8000'0000U},
      {"a play time that is no number", with([](CardFacts& f) { f.playtime = std::nan(""); }), 172, 0x8000'0000U},
      {"a negative play time", with([](CardFacts& f) { f.playtime = -5.0; }), 180, 0},
      {"victories", with([](CardFacts& f) { f.victories = BIG; }), 176, 131071U << 14U},
      {"grottos and titles", with([](CardFacts& f) { f.grottos = BIG, f.titles = BIG; }), 184, 16383U << 10U | 1023U},
      {"canvassed and nodes", with([](CardFacts& f) { f.canvassed = BIG, f.nodes_done = BIG; }), 188,
       16383U << 9U | 511U},
      {"an item past 16 bits", with([](CardFacts& f) { f.weapon = 70000; }), 158, 0xFFFF},
  };
  for (const Case& k : cases) {
    const Card c = own_card(k.facts);
    const std::uint32_t got = k.at == 12 ? c[12] : k.at == 158 ? u16(c, k.at) : u32(c, k.at);
    EXPECT_EQ(got, k.want) << k.what;
  }
  EXPECT_EQ(own_card(CardFacts{})[13], 0) << "no map offered";
}

TEST(OwnCard, IdentityAndHexStems) {
  std::set<CardId> seen;
  for (std::uint64_t seed : {0ULL, 1ULL, 2ULL, 47909ULL, ~0ULL}) {
    const CardId id = draw_identity(seed);
    EXPECT_EQ(id, draw_identity(seed)) << "the same seed draws the same identity";
    EXPECT_NE(id, CardId{}) << seed;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 5U);
  std::string text = "x";
  hex_string(std::array<std::uint8_t, 3>{0x00, 0xAB, 0x7F}, text);
  EXPECT_EQ(text, "x00ab7f");
}

}  // namespace
}  // namespace lumo::net
