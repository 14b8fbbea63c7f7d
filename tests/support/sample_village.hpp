// The sample cartridge's village M01 and the places around it, written for a
// player to walk through:
//
//   M01 (map 2)    the village: its people and what each says (data/scenario/
//                  M01A0.gp2/NNN_LL.bin), two chests and a pot on the floor,
//                  the door to the house M02 and the south exit to the field F02
//     1 banker     (1, 0, 1)    "<BANK>"
//     2 villager   (-1, 0, 1)   a two-page question
//     3 merchant   (-4, 0, 3)   "<SHOP=4>": herbs, the sword and the three battle weapons
//     4 innkeeper  (4, 0, 3)    "<INN=2>": 10 gold a head
//     5 priest     (-4, 0, -3)  "<CHURCH=2>": confession saves the journal
//     6 old man    (4, 0, -3)   gives the treasure map of the grotto once
//     7 storyteller (-7, 0, -1) tells the tale (support/sample_tale_scene.hpp)
//     chests       (6, 0, 6) item 5, the seed; (-6, 0, 6) 120 gold; (3, 0, 6)
//                  the sweeping sword
//     pot          (-2, 0, 5) a herb
//   M02 (map 3)    the house behind the door: a floor and the way back
//   F02 (map 20102) the field south of the village: roaming bats and wolves
//                  on a ring of paths, a gathering point of seeds, and the
//                  way on south to F03
//   F03 (map 20103) the far field: the boar roams there alone, a foe that
//                  fells a careless level-1 hero
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/rom_writer.hpp"

namespace lumo::test {

inline constexpr std::uint32_t SAMPLE_VILLAGE_MAP = 2;
inline constexpr std::uint32_t SAMPLE_HOUSE_MAP = 3;
inline constexpr std::uint32_t SAMPLE_FIELD_MAP = 20102;
inline constexpr std::uint32_t SAMPLE_FAR_FIELD_MAP = 20103;
// The encounter zone of floors 1 to 4 of a grotto of look 1 and rank 1
// (rank + 100 × look + (floor − 1) / 4 + 40000).
inline constexpr std::uint32_t SAMPLE_GROTTO_FOES = 40101;

// The people of M01 by placement number.
inline constexpr std::int32_t SAMPLE_BANKER = 1;
inline constexpr std::int32_t SAMPLE_MERCHANT = 3;
inline constexpr std::int32_t SAMPLE_INNKEEPER = 4;
inline constexpr std::int32_t SAMPLE_PRIEST = 5;
inline constexpr std::int32_t SAMPLE_MAP_GIVER = 6;
// The body their placements give each of them, at their place.
inline constexpr float SAMPLE_BODY_RADIUS = 0.5F;
// Character 2, who asks after the well, and the balloon of his walk record:
// kind 3 (the second balloon over a character), hung 0.5 higher than the
// standard 1.5 over him, for he is tall.
inline constexpr std::int32_t SAMPLE_VILLAGER = 2;
inline constexpr std::uint32_t SAMPLE_VILLAGER_BUBBLE = 3;
inline constexpr float SAMPLE_VILLAGER_BUBBLE_HEIGHT = 0.5F;

// The village's shop, its stock in order, and the inn's price a head.
inline constexpr std::uint32_t SAMPLE_SHOP = 4;
inline constexpr std::uint32_t SAMPLE_INN_PRICE = 10;
// The story flag set once the old man has given his map, and the map's quality and seed.
inline constexpr std::uint32_t SAMPLE_MAP_GIVEN = 0x600;
inline constexpr std::uint32_t SAMPLE_MAP_QUALITY = 210;
inline constexpr std::uint32_t SAMPLE_MAP_SEED = 0x2345;

// The people, their lines, the treasures and the service tables of M01,
// the house M02, the fields F02 and F03 and the encounter tables of F02, F03
// and the grotto's floors.
void add_sample_village(RomWriter& rom);

// The encounter tables by path ("data/prm/encfld.bin", "data/prm/encbtl.bin"):
// those of F02, F03 and the grotto's floors, and with `village_rats` a zone of rats
// in the village M01 besides. Tests that meet foes beside the village's
// people lay the rats over the sample themselves.
std::map<std::string, std::vector<std::uint8_t>> sample_encounter_files(bool village_rats);

// The village's shop as the shop table stores it (id 103): number, text
// table + 1, the items, the rate in percent.
std::vector<std::uint32_t> sample_shop_row();

}  // namespace lumo::test
