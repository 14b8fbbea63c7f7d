// The test variables, the day clock, the rest house and the arrival flags.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/test_vars.hpp"

namespace lumo::field {
namespace {

// The map is moved into the closure, so the lookup outlives the argument. An unset name gives no
// value, which differs from a name set to an empty text.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(FieldTestVars, Numbers) {
  // The whole text must be a decimal number with at most one plus sign, or the default 9 is used.
  // 4294967296 is one past the 32-bit range and must not wrap to 0.
  const std::pair<const char*, std::uint32_t> rows[] = {
      {"+7", 7}, {"7 ", 9}, {" 7", 9}, {"4294967296", 9}, {"4294967295", 4294967295U},
      {"-1", 9}, {"", 9},   {"+", 9},  {"++7", 9},        {"0x10", 9}};
  for (const auto& [text, want] : rows) EXPECT_EQ(env_u32(env_of({{"N", text}}), "N", 9), want) << text;
  EXPECT_EQ(env_u32(env_of({}), "N", 9), 9U);
}

TEST(FieldTestVars, Lists) {
  // Parts that are not finite numbers are dropped before positions are assigned. In the third case
  // `inf` goes and 0.5 moves up to become the optional last value.
  EXPECT_EQ(parse_place("1,nan,2,3"), (PlaceStart{{1, 2, 3}, std::nullopt}));
  EXPECT_EQ(parse_place("1,a,2,3"), (PlaceStart{{1, 2, 3}, std::nullopt}));
  EXPECT_EQ(parse_place("1,2,3,inf,0.5"), (PlaceStart{{1, 2, 3}, 0.5F}));
  EXPECT_EQ(parse_place("1,2"), std::nullopt);
  // The limit of three applies after bad parts are dropped, so 3 is kept and 4 is not.
  EXPECT_EQ(parse_party("1,x,2,3,4"), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(parse_flags(" 5 , x,-2,3"), (std::vector<std::int32_t>{5, -2, 3}));
  EXPECT_EQ(parse_story("2,4,5"), (StoryStart{2, 4, 5, false}));
  EXPECT_EQ(parse_story("2,4,5,1"), (StoryStart{2, 4, 5, true}));
  EXPECT_EQ(parse_story("2,4"), std::nullopt);
  EXPECT_EQ(seed_of(0, 5), 1U) << "a zero seed would freeze the generator";
  // Without a chosen seed the second argument is used, and anything below 1 is raised to 1.
  EXPECT_EQ(seed_of(std::nullopt, -3), 1U);
  EXPECT_EQ(seed_of(std::nullopt, 42), 42U);
  EXPECT_EQ(seed_of(7, 42), 7U);

  const auto vars = FieldTestVars::read(
      env_of({{"LUMO_GOLD", "+12"}, {"LUMO_REALM", "300"}, {"LUMO_INDOOR_YAW", "nan"}, {"LUMO_SEED", "0"}}));
  EXPECT_EQ(vars.gold, 12U);
  EXPECT_EQ(vars.realm, 0U);
  EXPECT_EQ(vars.indoor_yaw, std::nullopt);
  // Reading keeps the zero; raising it to 1 is left to `seed_of`.
  EXPECT_EQ(vars.seed, 0U);
}

TEST(FieldRules, Clock) {
  // The clock stays in [0, 420). For -1e-8, adding 420 rounds to exactly 420 in a float, so that
  // result has to become 0 too.
  const std::pair<float, float> rows[] = {{-30, 390}, {420, 0}, {-1e-8F, 0}, {0, 0}, {839.5F, 419.5F}, {210, 210}};
  for (const auto& [in, out] : rows) EXPECT_EQ(wrap_clock(in), out) << in;
  EXPECT_EQ(wrap_clock(std::nanf("")), 0.0F);
  EXPECT_EQ(saved_clock(std::nullopt, true), 0.0F);
  EXPECT_EQ(saved_clock(std::nullopt, false), 210.0F);
  EXPECT_EQ(saved_clock(INFINITY, false), 210.0F) << "a non-finite saved clock counts as absent";
  EXPECT_EQ(day_phase(179.9F), 0);
  EXPECT_EQ(day_phase(180), 1);
  EXPECT_EQ(day_phase(389.9F), 2);
  EXPECT_EQ(day_phase(390), 3);
}

TEST(FieldRules, RestHall) {
  struct Row {
    std::int32_t id, current;
    std::uint32_t guests, rank;
    std::optional<std::int32_t> hall;
    std::uint32_t rank_after;
  };
  // A call raises the rank by one at most, and the hall follows the new rank: 20 guests take rank
  // 2 to 3 and choose 50201. Arriving from 50101 or at another map leaves the rank alone.
  const Row rows[] = {{50101, 100, 13, 1, 50101, 2},        {50101, 100, 20, 2, 50201, 3},
                      {50101, 100, 30, 5, 50401, 6},        {50201, 50101, 30, 1, std::nullopt, 1},
                      {50102, 100, 30, 1, std::nullopt, 1}, {50101, 100, 0, 6, 50401, 6}};
  for (const Row& r : rows) {
    std::uint32_t rank = r.rank;
    EXPECT_EQ(rest_hall(r.id, r.current, r.guests, rank), r.hall) << r.id << " " << r.guests;
    EXPECT_EQ(rank, r.rank_after);
  }
}

TEST(FieldRules, AreasTownsAndFlags) {
  EXPECT_EQ(area("D01M01"), "D01");
  EXPECT_EQ(area("M0"), "M0");
  EXPECT_EQ(area("\xC3\xA9\xC3\xA9\xC3\xA9x"), "\xC3\xA9\xC3\xA9\xC3\xA9") << "cut by code points";
  EXPECT_EQ(area("\xC3"), "\xC3");
  EXPECT_TRUE(is_town("M01"));
  EXPECT_TRUE(is_town("C02"));
  EXPECT_FALSE(is_town("M011"));
  EXPECT_FALSE(is_town("F01"));
  // The literal is split because a hex escape takes in every hex digit after it, and "1" is one.
  EXPECT_TRUE(
      is_town("M\xC3\xA9"
              "1"));
  // The vectors are compared in order, so the sequence of the flags matters as well as their
  // values.
  EXPECT_EQ(arrival_flags(1100, 1100), (std::vector<std::int32_t>{512, 2721}));
  EXPECT_EQ(arrival_flags(1101, 1100), (std::vector<std::int32_t>{512, 2721}));
  EXPECT_EQ(arrival_flags(400, 400), (std::vector<std::int32_t>{529, 2714}));
  EXPECT_EQ(arrival_flags(2305, 2305), (std::vector<std::int32_t>{2733}));
  EXPECT_TRUE(arrival_flags(10000, 10000).empty());
  EXPECT_TRUE(arrival_flags(50101, 50101).empty());
}

}  // namespace
}  // namespace lumo::field
