// The field frame's mode: precedence over every pair of open members, and
// which modes pose the standing hero afterwards.
#include "runtime/field/walk/field_modes.hpp"

#include <array>

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

// The order is the precedence and must match the enumerators of Mode, because the test casts an
// index here straight to a Mode. A new mode needs the same place in both.
constexpr std::array<bool OpenModes::*, 15> kMembers{
    &OpenModes::battle,       &OpenModes::scene,      &OpenModes::recruiter,
    &OpenModes::church,       &OpenModes::inn,        &OpenModes::bank,
    &OpenModes::medals,       &OpenModes::mail_order, &OpenModes::portal_counter,
    &OpenModes::receptionist, &OpenModes::express,    &OpenModes::lift,
    &OpenModes::alchemy,      &OpenModes::abbey,      &OpenModes::shop};

TEST(FieldModes, TheFirstOpenRowWins) {
  EXPECT_EQ(choose_mode({}), Mode::Free);
  for (std::size_t a = 0; a < kMembers.size(); ++a) {
    // b starts at a, so the case of a single open member is covered too: 120 combinations. As a is
    // never above b, the expected winner is a.
    for (std::size_t b = a; b < kMembers.size(); ++b) {
      OpenModes open;
      open.*kMembers[a] = true;
      open.*kMembers[b] = true;
      EXPECT_EQ(choose_mode(open), static_cast<Mode>(a))
          << mode_name(static_cast<Mode>(a)) << " and " << mode_name(static_cast<Mode>(b));
    }
  }
}

TEST(FieldModes, WhoPosesTheHeroAfterwards) {
  // Free stands with the modes that leave the hero's pose alone, although nothing is open then.
  for (const Mode m : {Mode::Battle, Mode::Scene, Mode::Recruiter, Mode::Free}) EXPECT_FALSE(poses_hero_after(m));
  for (const Mode m : {Mode::Church, Mode::Inn, Mode::Shop, Mode::Lift, Mode::Express})
    EXPECT_TRUE(poses_hero_after(m));
}

}  // namespace
}  // namespace lumo::field
