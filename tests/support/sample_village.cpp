#include "support/sample_village.hpp"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/col2_writer.hpp"
#include "support/game_text.hpp"
#include "support/map_writer.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_landmarks.hpp"
#include "support/sample_online.hpp"
#include "support/sample_said.hpp"
#include "support/sample_services.hpp"
#include "support/sample_tale_scene.hpp"

namespace lumo::test {
namespace {

constexpr std::string_view LANGS[] = {"de", "en", "es", "fr", "it"};

// What the people of M01 who keep no counter say, by placement number; the
// keepers' lines are support/sample_services.hpp's.
const Saids& village_lines() {
  static const Saids lines{
      {2, "Bonjour, voyageur.<PAGE>As-tu vu le puits<?><YESNO><YES>Il est au nord.<NO>Tant pis.",
       "Hello, traveller.<PAGE>Have you seen the well?<YESNO><YES>It is to the north.<NO>Never mind.",
       "Hallo, Reisender.<PAGE>Hast du den Brunnen gesehen?<YESNO><YES>Er liegt im Norden.<NO>Schade.",
       "Hola, viajero.<PAGE>¿Has visto el pozo?<YESNO><YES>Está al norte.<NO>Qué pena.",
       "Salve, viaggiatore.<PAGE>Hai visto il pozzo?<YESNO><YES>È a nord.<NO>Pazienza."},
      {SAMPLE_MAP_GIVER, "J'ai trouvé cette vieille carte.<PAGE>Prends-la, mes jambes ne vont plus si loin.",
       "I found this old map.<PAGE>Take it, my legs no longer go that far.",
       "Ich habe diese alte Karte gefunden.<PAGE>Nimm sie, meine Beine tragen mich nicht mehr so weit.",
       "Encontré este mapa viejo.<PAGE>Tómalo, mis piernas ya no llegan tan lejos.",
       "Ho trovato questa vecchia mappa.<PAGE>Prendila, le mie gambe non arrivano più così lontano."},
  };
  return lines;
}

// The old man's line once he has given his map.
constexpr Said MAP_GIVEN{SAMPLE_MAP_GIVER,
                         "Cette carte te mènera loin. Bonne route !",
                         "This map will take you far. Safe travels!",
                         "Diese Karte wird dich weit bringen. Gute Reise!",
                         "Este mapa te llevará lejos. ¡Buen viaje!",
                         "Questa mappa ti porterà lontano. Buon viaggio!"};

// The people of M01: cast rows (id 3: number, kind, unused, model, voice)
// and placements (id 3: map, number, x, y, z, facing), each with its body
// (id 20: number, offset in x, offset in z, radius: half a unit at its
// place), the banker walking a box as before, the villager's balloon raised
// (id 18: number, kind, height).
void add_people(RomWriter& rom) {
  const struct {
    std::int32_t id;
    const char* model;
    std::int32_t voice;
    float x, z, facing;
  } people[] = {
      {SAMPLE_BANKER, "vil01", 1, 1.0F, 1.0F, 0.0F},
      {SAMPLE_VILLAGER, "vil02", 2, -1.0F, 1.0F, 3.14F},
      {SAMPLE_MAP_GIVER, "vil02", 1, 4.0F, -3.0F, -1.57F},
      // The storyteller, whose talk plays the tale (support/sample_tale_scene.hpp).
      {SAMPLE_STORYTELLER, "vil03", 0, SAMPLE_STORYTELLER_AT[0], SAMPLE_STORYTELLER_AT[2], 1.57F},
  };
  std::vector<formats::Entry> cast, places;
  for (const auto& p : people) {
    cast.push_back(entry(3, {i(p.id), i(0), i(0), s(p.model), i(p.voice)}));
    places.push_back(entry(3, {i(SAMPLE_VILLAGE_MAP), i(p.id), f(p.x), f(0), f(p.z), f(p.facing)}));
    places.push_back(entry(20, {i(p.id), f(0), f(0), f(SAMPLE_BODY_RADIUS)}));
    if (p.id == SAMPLE_BANKER) places.push_back(entry(7, {i(1), f(2), f(2), f(0), f(0)}));
    if (p.id == SAMPLE_VILLAGER)
      places.push_back(entry(18, {i(p.id), i(SAMPLE_VILLAGER_BUBBLE), f(SAMPLE_VILLAGER_BUBBLE_HEIGHT)}));
  }
  // The counters of online play (support/sample_online.hpp).
  for (const SamplePerson& p : sample_online_people()) {
    cast.push_back(entry(3, {i(p.id), i(0), i(0), s(p.model), i(p.voice)}));
    places.push_back(entry(3, {i(SAMPLE_VILLAGE_MAP), i(p.id), f(p.x), f(0), f(p.z), f(p.facing)}));
    places.push_back(entry(20, {i(p.id), f(0), f(0), f(SAMPLE_BODY_RADIUS)}));
  }
  // The keepers of the counters, each with his own look.
  for (const ServiceKeeper& k : sample_service_keepers()) {
    cast.push_back(entry(3, {i(k.id), i(0), i(0), s(k.model), i(k.voice)}));
    places.push_back(entry(3, {i(SAMPLE_VILLAGE_MAP), i(k.id), f(k.at[0]), f(0), f(k.at[2]), f(k.facing)}));
    places.push_back(entry(20, {i(k.id), f(0), f(0), f(SAMPLE_BODY_RADIUS)}));
  }
  rom.file("data/scenario/M01.npc/M01npc.bin", table_bytes(cast));
  rom.file("data/scenario/M01.npc/M01place.bin", table_bytes(places));

  Gpc2Writer lines;
  for (const std::string_view lang : LANGS) {
    const auto put = [&](std::int32_t id, const std::string& text) {
      CfgBinWriter w;
      w.entry(1, {raw_int(0xFFFFFFFFU), raw_int(0), raw_int(0), raw_str(w.string(game_text(text)))});
      // Once he has talked (and given his map), the old man wishes the hero luck.
      if (id == SAMPLE_MAP_GIVER)
        w.entry(1, {raw_int(0xFFFFFFFFU), raw_int(0), raw_int(1), raw_str(w.string(game_text(MAP_GIVEN.in(lang))))});
      lines.file(fmt::format("{:03}_{}.bin", id, lang), w.build());
    };
    put(SAMPLE_BANKER, *sample_keeper_line(SAMPLE_BANKER, lang));
    for (const Said& line : village_lines()) put(static_cast<std::int32_t>(line.id), std::string(line.in(lang)));
    for (const SamplePerson& p : sample_online_people()) put(p.id, std::string(p.line.in(lang)));
    for (const ServiceKeeper& k : sample_service_keepers()) put(k.id, *sample_keeper_line(k.id, lang));
  }
  rom.file("data/scenario/M01A0.gp2", lines.build());
}

// The chests (type 8 an item, type 4 gold) and the pot (type 16, drawing
// from group 1 of randTTT.bin: always a herb), all on the floor. The seed
// goes to the hero's free slots, the sword to the bag.
void add_treasures(RomWriter& rom) {
  rom.file("data/scenario/treasure.nsarc/M01.bin",
           table_bytes({entry(103, {i((1 << 16) | 5), i(8), f(6), f(0), f(6)}),
                        entry(103, {i((2 << 16) | 120), i(4), f(-6), f(0), f(6)}),
                        entry(103, {i((3 << 16) | 1), i(16), f(-2), f(0), f(5)}),
                        entry(103, {i((4 << 16) | SAMPLE_SWEEP_SWORD), i(8), f(3), f(0), f(6)})}));
  rom.file("data/scenario/treasure.nsarc/randTTT.bin", table_bytes({entry(105, {i((1U << 26) | (1U << 7) | 100U)})}));
}

// A floor `half` units each way: its model, and the collision under it
// with the village's ground record (0x0443) so that battles there stand on
// the village's stage, walled at its edges.
void add_floor(MapWriter& map, const std::string& node, float half) {
  map.node(0, 1, -1, node, {0, 0, 0}).model(0, node, flat_model(half));
  const auto e = static_cast<std::int16_t>(std::min(half, 7.8F) * 4096.0F);
  map.collision(Col2Writer()
                    .grid(1, 1)
                    .triangle(flat_triangle({static_cast<std::int16_t>(-e), static_cast<std::int16_t>(-e)},
                                            {static_cast<std::int16_t>(-e), e}, {e, e}, 0))
                    .triangle(flat_triangle({static_cast<std::int16_t>(-e), static_cast<std::int16_t>(-e)}, {e, e},
                                            {e, static_cast<std::int16_t>(-e)}, 0))
                    .cell(0, {0, 1})
                    .ring_walls(e, 8192)
                    .ground(0x0443, 0));
}

// M02, the house behind the village's door: one room and the way out.
void add_house(RomWriter& rom) {
  MapWriter map("M02");
  add_floor(map, "M02M01F0", 4.0F);
  map.spawn(0, 0, 0, 3.14F);
  map.exit({0, 0, 3.5F}, {2, 2, 1}, 0, false, "M01");
  add_landmarks(map, {.half = 4.0F,
                      .fences = {{Side::North, {-2, 2}}, {Side::West, {-2, 2}}, {Side::East, {-2, 2}}},
                      .gates = {{{0, 0, 3.2F}, true}}});
  for (const auto& [path, bytes] : map.files()) rom.file(path, bytes);
}

// F02, the field south of the village: its floor, the way back, the way on
// south to the far field F03, a ring of paths where bats and wolves roam,
// and a gathering point of seeds.
void add_field(RomWriter& rom) {
  MapWriter map("F02");
  add_floor(map, "F02M01F0", 8.0F);
  map.spawn(0, 0, -5, 0);
  map.exit({0, 0, -7.3F}, {4, 2, 1}, 0, false, "M01").exit({0, 0, 7.3F}, {4, 2, 1}, 0, false, "F03");
  add_landmarks(map, {.half = 8.0F,
                      .fences = {{Side::North, {-6, 6}},
                                 {Side::South, {-6, 6}},
                                 {Side::West, {-6, -2, 2, 6}},
                                 {Side::East, {-6, -2, 2, 6}}},
                      .gates = {{{0, 0, -7.2F}, true}, {{0, 0, 7.2F}, true}}});
  for (const auto& [path, bytes] : map.files()) rom.file(path, bytes);

  std::vector<formats::Entry> path;
  for (std::int64_t k = 0; k < 4; ++k) {
    const float x = k % 2 == 0 ? -5.0F : 5.0F, z = k < 2 ? -2.0F : 6.0F;
    path.push_back(entry(100, {i(0), i(20 + k), i(0), f(x), f(0), f(z)}));
  }
  for (const auto& [a, b] : {std::pair{20, 21}, {21, 23}, {23, 22}, {22, 20}}) path.push_back(entry(101, {i(a), i(b)}));
  rom.file("data/pack_crv/path.gp2/F02P00.bin/F02P00.bin", table_bytes(path));

  // Point 1: item 5, one or two, back after 5 minutes of play, at one of two places.
  std::vector<formats::cfgbin::Value> point{i(1), i(5), i(0), i(0), i(0), i(5), i(1), i(2)};
  for (const auto& [x, z] : {std::pair{3, 3}, {-3, 4}}) {
    point.push_back(i(x));
    point.push_back(i(0));
    point.push_back(i(z));
  }
  point.resize(32, i(0));
  rom.file("data/scenario/flditem.pac", Gpc2Writer().file("F02flditem.bin", table_bytes({entry(0x66, point)})).build());
}

// F03, the far field beyond F02: its floor, the way back north, and a path
// from its north end to its south end where the boar roams alone. A party
// arrives in the middle, nearer than 10 units to both ends: the boar comes
// from the north end once the hero walks on south, into the field.
void add_far_field(RomWriter& rom) {
  MapWriter map("F03");
  add_floor(map, "F03M01F0", 8.0F);
  map.spawn(0, 0, -5, 0);
  map.exit({0, 0, -7.3F}, {4, 2, 1}, 0, false, "F02");
  add_landmarks(map, {.half = 8.0F,
                      .fences = {{Side::North, {-6, 6}},
                                 {Side::South, {-6, -2, 2, 6}},
                                 {Side::West, {-6, -2, 2, 6}},
                                 {Side::East, {-6, -2, 2, 6}}},
                      .gates = {{{0, 0, -7.2F}, true}}});
  for (const auto& [path, bytes] : map.files()) rom.file(path, bytes);
  rom.file("data/pack_crv/path.gp2/F03P00.bin/F03P00.bin",
           table_bytes({entry(100, {i(0), i(30), i(0), f(0), f(0), f(-6.5F)}),
                        entry(100, {i(0), i(31), i(0), f(0), f(0), f(6.5F)}), entry(101, {i(30), i(31)})}));
}

// The encounter tables: F02's bats and wolves and the grotto floors' gluants
// and rats. The village is safe: no foe roams M01.
void add_encounters(RomWriter& rom) {
  auto files = sample_encounter_files(false);
  // The zones first: the cartridge keeps its files in the order written.
  for (const char* path : {"data/prm/encfld.bin", "data/prm/encbtl.bin"}) rom.file(path, std::move(files.at(path)));
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> sample_encounter_files(bool village_rats) {
  std::vector<formats::Entry> zones;
  if (village_rats) {
    // M01's rats (and the unknown monster 6 that the zone lists).
    zones = {entry(105, {i(SAMPLE_VILLAGE_MAP)}), entry(104, {i(40)}), entry(103, {i(0x0005), f(3)}),
             entry(103, {i(0x1006), f(1)}),       entry(102, {i(4)}),  entry(105, {i(3)})};
  }
  for (formats::Entry e : {entry(105, {i(SAMPLE_FIELD_MAP)}), entry(104, {i(41)}), entry(103, {i(SAMPLE_BAT), f(2)}),
                           entry(103, {i(SAMPLE_WOLF), f(1)}), entry(102, {i(4)}), entry(105, {i(0)}),
                           // The far field: the boar alone.
                           entry(105, {i(SAMPLE_FAR_FIELD_MAP)}), entry(104, {i(43)}),
                           entry(103, {i(SAMPLE_BOAR), f(1)}), entry(102, {i(4)}), entry(105, {i(0)}),
                           // The first floors of the grottoes of look 1 and rank 1: gluants and rats.
                           entry(105, {i(SAMPLE_GROTTO_FOES)}), entry(104, {i(42)}), entry(103, {i(1), f(2)}),
                           entry(103, {i(0x0005), f(1)}), entry(102, {i(3)}), entry(105, {i(0)})})
    zones.push_back(std::move(e));
  std::vector<formats::Entry> battles;
  if (village_rats) battles = {entry(104, {i(40)}), entry(102, {i(1), i(2)}), entry(103, {i(5)})};
  for (formats::Entry e : {entry(104, {i(41)}), entry(102, {i(1), i(2)}), entry(103, {i(SAMPLE_BAT)}),
                           entry(104, {i(42)}), entry(102, {i(1), i(2)}), entry(103, {i(1)}), entry(104, {i(43)}),
                           entry(102, {i(1), i(1)}), entry(103, {i(SAMPLE_BOAR)})})
    battles.push_back(std::move(e));
  return {{"data/prm/encfld.bin", table_bytes(zones)}, {"data/prm/encbtl.bin", table_bytes(battles)}};
}

std::vector<std::uint32_t> sample_shop_row() {
  std::vector<std::uint32_t> row{
      SAMPLE_SHOP, 2, 1, 17000, SAMPLE_SWEEP_SWORD, SAMPLE_TWIN_DAGGERS, SAMPLE_SURE_SPEAR, SAMPLE_EVAC_BELL};
  row.resize(20, 0);
  row.push_back(100);
  row.push_back(0);
  return row;
}

void add_sample_village(RomWriter& rom) {
  add_people(rom);
  add_treasures(rom);
  add_sample_services(rom);
  add_house(rom);
  add_field(rom);
  add_far_field(rom);
  add_encounters(rom);
}

}  // namespace lumo::test
