// At sea: the stick sails the ship from the hero's place, the shore's
// question lands the party on a yes, and the arrival ties the ship at the
// quay or at the mooring nearest to it.
#include <gtest/gtest.h>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/landing.hpp"
#include "runtime/field/walk/free_hooks.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

TEST(Sea, TheStickSailsTheShipAndTheHeroGoesWithIt) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  Ship& ship = field.saved().ship;
  // Off the ocean the ship does not sail, even at sea.
  ship.at_sea = true;
  EXPECT_FALSE(sea_frame(field, sample.explore(), {0.0F, 1.0F}, 1.0F / 60.0F));

  field.per_map().map_id = OCEAN;
  field.place().position = {-2.0F, 0.0F, -2.0F};  // in open water
  const Vec3 from = field.place().position;
  for (int k = 0; k < 30; ++k) sample.frame({.movement = {0.0F, 1.0F}});
  EXPECT_GT(ship.speed, 0.0F);
  EXPECT_NE(field.place().position, from);
  EXPECT_EQ(ship.place,
            (std::array<float, 3>{field.place().position.x, field.place().position.y, field.place().position.z}));
  EXPECT_FLOAT_EQ(field.place().facing, ship.facing);
  EXPECT_EQ(sample.explore().motion.name, "stand") << "the hero does not walk on board";
}

TEST(Sea, AYesToTheShoresQuestionLandsThePartyThere) {
  for (const int answer : {0, 1}) {
    test::SampleField sample;
    ASSERT_TRUE(sample.start());
    Field& field = sample.field();
    ask_landing(sample.explore().talk, field, 3, 5);  // M02, a landing of kind 5
    ASSERT_TRUE(sample.explore().talk.talk.dialogue);
    ASSERT_TRUE(sample.explore().talk.talk.dialogue->choice);
    bool moved = false;
    for (int k = 0; k < 120 && sample.explore().talk.talk.dialogue; ++k) {
      // Down once on the choice for "Non", else Confirm now and then.
      const bool down = answer == 1 && !moved && sample.explore().talk.talk.dialogue->cursor.has_value();
      moved = moved || down;
      sample.frame({.confirm = !down && k % 10 == 0, .down = down});
    }
    ASSERT_FALSE(sample.explore().talk.talk.dialogue);
    if (answer == 0) {
      ASSERT_TRUE(field.outbox().pending);
      EXPECT_EQ(field.outbox().pending->destination, "M02");
      EXPECT_EQ(field.ship_landing, 5);
    } else {
      EXPECT_FALSE(field.outbox().pending);
      EXPECT_FALSE(field.ship_landing);
    }
  }
}

// The arrival applies the landing once it succeeds; a failed change keeps it
// for the next try and leaves the ship as it was.
TEST(Sea, TheArrivalAppliesTheLandingOnlyWhenItSucceeds) {
  test::SampleField sample;
  ASSERT_TRUE(sample.start());
  Field& field = sample.field();
  const Ship ship = field.saved().ship;
  field.ship_landing = 1;  // the quay's place lies off D01's floor
  const auto to_d01 = map::Warp::to("D01", std::pair{Vec3{0.5F, 0.0F, -0.5F}, 0.0F}, std::nullopt);
  ASSERT_FALSE(field.enter(sample.maps, to_d01));
  EXPECT_EQ(field.ship_landing, 1);
  EXPECT_EQ(field.saved().ship, ship);

  field.ship_landing = 2;  // D01 has no mooring: the warp's own place
  ASSERT_TRUE(field.enter(sample.maps, to_d01));
  EXPECT_FALSE(field.ship_landing);
  EXPECT_EQ(field.saved().ship, ship);
  EXPECT_EQ(field.place().position.x, 0.5F);
}

TEST(Sea, LandingTiesTheShipAtTheQuayOrTheNearestMooring) {
  EXPECT_EQ(sailing::landing_of(7, 1), (sailing::LandingAsked{sailing::QUAY_MAP, 1}));
  EXPECT_EQ(sailing::landing_of(7, 0), (sailing::LandingAsked{7, 2}));
  EXPECT_EQ(sailing::landing_of(7, 900), (sailing::LandingAsked{7, 255}));

  Ship ship{.place = {10.0F, 0.0F, 0.0F}, .mooring = 4, .map = 9, .at_sea = true};
  map::MapData shore;
  map::Mooring far;
  far.number = 1;
  far.sea = {-30.0F, 0.0F, 0.0F};
  far.shore = {-32.0F, 1.0F, 0.0F};
  far.shore_facing = 0.5F;
  map::Mooring near = far;
  near.number = 2;
  near.sea = {12.0F, 0.0F, 0.0F};
  near.shore = {14.0F, 1.0F, 0.0F};
  near.shore_facing = -1.0F;
  shore.moorings = {far, near};

  const auto quay = sailing::land(ship, 1, 6, shore, 0.25F);
  EXPECT_EQ(quay.ship.map, sailing::QUAY_MAP);
  EXPECT_EQ(quay.ship.mooring, 0);
  EXPECT_FALSE(quay.ship.at_sea);
  ASSERT_TRUE(quay.place);
  EXPECT_EQ(quay.place->first, sailing::QUAY_PLACE);
  EXPECT_FLOAT_EQ(quay.place->second, 0.25F);

  const auto moored = sailing::land(ship, 2, 6, shore, 0.25F);
  EXPECT_EQ(moored.ship.map, 6);
  EXPECT_EQ(moored.ship.mooring, 2);
  EXPECT_FALSE(moored.ship.at_sea);
  ASSERT_TRUE(moored.place);
  EXPECT_EQ(moored.place->first, near.shore);
  EXPECT_FLOAT_EQ(moored.place->second, -1.0F);

  const auto nowhere = sailing::land(ship, 2, 6, map::MapData{}, 0.25F);
  EXPECT_EQ(nowhere.ship, ship) << "without a mooring the ship stays as it was";
  EXPECT_FALSE(nowhere.place);
}

}  // namespace
}  // namespace lumo::field
