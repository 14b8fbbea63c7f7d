// Effect model paths, special character names, weapon kinds and yes/no questions.
#include "runtime/battle/flow/show_names.hpp"

#include <gtest/gtest.h>

namespace lumo::battle {
namespace {

TEST(BattleShowNames, EffectModels) {
  // The millions pick the file prefix and the remainder becomes the number: 3'012'345 splits into
  // 3, giving eb, and 12345.
  EXPECT_EQ(effect_model(1'000'012), "effect/em0012.chr");
  EXPECT_EQ(effect_model(2'000'001), "effect/et0001.chr");
  EXPECT_EQ(effect_model(3'012'345), "effect/eb12345.chr");
  EXPECT_EQ(effect_model(4'000'345), "effect/b000345.chr");
  EXPECT_EQ(effect_model(5'999'999), "effect/z999999.chr");
  // The first two values sit just outside the accepted millions, 1 to 5; INT64_MIN has no positive
  // counterpart, so negating it would overflow.
  for (const std::int64_t none : {std::int64_t{999'999}, std::int64_t{6'000'000}, std::int64_t{-1'000'012}, INT64_MIN})
    EXPECT_EQ(effect_model(none), std::nullopt) << none;
}

TEST(BattleShowNames, SpecialCharacters) {
  EXPECT_EQ(ms_model_name("chara/ms12_a.chr"), "ms12_a");
  // Digits after ms are optional, but the underscore needs text after it, as the second rejected
  // path below shows.
  EXPECT_EQ(ms_model_name("chara/ms_x.chr"), "ms_x");
  for (const std::string_view none :
       {"chara/ms12.chr", "chara/ms12_.chr", "chara/mx12_a.chr", "chara/ms12_a.bmd", "other/ms12_a.chr", "chara/m.chr"})
    EXPECT_EQ(ms_model_name(none), std::nullopt) << none;
}

TEST(BattleShowNames, WeaponKindsAndQuestions) {
  EXPECT_EQ(weapon_kind(20000), 0U);
  // The thousands alone do not settle the kind: 20000, 20599 and 20999 give 0, 1 and 11.
  EXPECT_EQ(weapon_kind(20599), 1U);
  EXPECT_EQ(weapon_kind(19000), 2U);
  EXPECT_EQ(weapon_kind(20999), 11U);
  EXPECT_EQ(weapon_kind(21000), std::nullopt);
  EXPECT_EQ(weapon_kind(17000), std::nullopt);
  using T = std::tuple<std::string, std::string, std::string>;
  // The parentheses around T keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(parse_yes_no("Q?<YESNO><YES>Oui !<NO>Non..."), (T{"Q?", "Oui !", "Non..."}));
  EXPECT_EQ(parse_yes_no("Q?"), (T{"Q?", "", ""}));
  EXPECT_EQ(parse_yes_no("Q?<YESNO>Oui"), (T{"Q?", "Oui", ""}));
}

}  // namespace
}  // namespace lumo::battle
