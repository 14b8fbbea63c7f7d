// The cast across a refresh and a removal: characters keep their places and
// the talk indexes follow them.
#include "runtime/field/game/cast.hpp"

#include <gtest/gtest.h>

namespace lumo::field {
namespace {

map::npc::Placement person(std::int32_t id, std::string name, float x) {
  map::npc::Placement p;
  p.id = id;
  p.name = std::move(name);
  p.position = {x, 0, 0};
  return p;
}

TEST(FieldCast, RefreshKeepsMovedCharactersAndFollowsTalking) {
  Cast cast;
  cast.npcs = {person(1, "a", 10), person(2, "b", 20), person(3, "c", 30)};
  cast.talking = 2;
  cast.talk_hint = 0;
  // The same id with another name is another character; two placements of
  // one old character: only the first claims it.
  refresh_cast(cast, {person(3, "c", 0), person(1, "z", 0), person(2, "b", 0), person(2, "b", 5)});
  ASSERT_EQ(cast.npcs.size(), 4U);
  EXPECT_EQ(cast.npcs[0].position.x, 30) << "moved by a scene: kept";
  EXPECT_EQ(cast.npcs[1].position.x, 0);
  EXPECT_EQ(cast.npcs[2].position.x, 20);
  EXPECT_EQ(cast.npcs[3].position.x, 5) << "an old character is claimed once";
  EXPECT_EQ(cast.talking, 0U) << "still the same character";
  EXPECT_FALSE(cast.talk_hint);

  cast.talking = 1;
  refresh_cast(cast, {person(3, "c", 0)});
  EXPECT_FALSE(cast.talking) << "the character left";
}

TEST(FieldCast, AnotherKindIsAnotherCharacter) {
  Cast cast;
  cast.npcs = {person(1, "a", 10)};
  map::npc::Placement other = person(1, "a", 0);
  other.kind = 2;
  refresh_cast(cast, {other});
  EXPECT_EQ(cast.npcs[0].position.x, 0) << "placed anew";
}

TEST(FieldCast, RemoveShiftsTalking) {
  Cast cast;
  cast.npcs = {person(1, "a", 0), person(2, "b", 0), person(3, "c", 0)};
  cast.talking = 2;
  cast.talk_hint = 2;
  remove_from_cast(cast, 0);
  EXPECT_EQ(cast.talking, 1U);
  EXPECT_EQ(cast.npcs[*cast.talking].id, 3);
  EXPECT_FALSE(cast.talk_hint);
  remove_from_cast(cast, 1);
  EXPECT_FALSE(cast.talking);
  remove_from_cast(cast, 9);
  EXPECT_EQ(cast.npcs.size(), 1U);
}

}  // namespace
}  // namespace lumo::field
