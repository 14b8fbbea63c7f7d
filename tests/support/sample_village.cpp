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
#include "support/sample_tale_scene.hpp"

namespace lumo::test {
namespace {

constexpr std::string_view LANGS[] = {"de", "en", "es", "fr", "it"};
using Texts = std::vector<std::pair<std::uint32_t, std::string>>;

// What each person of M01 says, by placement number.
const std::vector<std::pair<std::int32_t, std::string>>& village_lines() {
  static const std::vector<std::pair<std::int32_t, std::string>> lines{
      {SAMPLE_BANKER, "Votre or est à l'abri chez nous.<BANK>"},
      {2, "Bonjour, voyageur.<PAGE>As-tu vu le puits<?><YESNO><YES>Il est au nord.<NO>Tant pis."},
      {SAMPLE_MERCHANT, "Bienvenue à l'échoppe !<SHOP=4>"},
      {SAMPLE_INNKEEPER, "Une chambre pour la nuit ?<INN=2>"},
      {SAMPLE_PRIEST, "Que la lumière vous guide.<CHURCH=2>"},
      {SAMPLE_MAP_GIVER, "J'ai trouvé cette vieille carte.<PAGE>Prends-la, mes jambes ne vont plus si loin."},
  };
  return lines;
}

// The people of M01: cast rows (id 3: number, kind, unused, model, voice)
// and placements (id 3: map, number, x, y, z, facing), the banker walking a
// box as before.
void add_people(RomWriter& rom) {
  const struct {
    std::int32_t id;
    const char* model;
    std::int32_t voice;
    float x, z, facing;
  } people[] = {
      {SAMPLE_BANKER, "vil01", 1, 1.0F, 1.0F, 0.0F},
      {2, "vil02", 2, -1.0F, 1.0F, 3.14F},
      {SAMPLE_MERCHANT, "vil01", 0, -4.0F, 3.0F, 1.57F},
      {SAMPLE_INNKEEPER, "vil02", 2, 4.0F, 3.0F, -1.57F},
      {SAMPLE_PRIEST, "vil01", 1, -4.0F, -3.0F, 1.57F},
      {SAMPLE_MAP_GIVER, "vil02", 1, 4.0F, -3.0F, -1.57F},
      // The storyteller, whose talk plays the tale (support/sample_tale_scene.hpp).
      {SAMPLE_STORYTELLER, "vil03", 0, SAMPLE_STORYTELLER_AT[0], SAMPLE_STORYTELLER_AT[2], 1.57F},
  };
  std::vector<formats::Entry> cast, places;
  for (const auto& p : people) {
    cast.push_back(entry(3, {i(p.id), i(0), i(0), s(p.model), i(p.voice)}));
    places.push_back(entry(3, {i(SAMPLE_VILLAGE_MAP), i(p.id), f(p.x), f(0), f(p.z), f(p.facing)}));
    if (p.id == SAMPLE_BANKER) places.push_back(entry(7, {i(1), f(2), f(2), f(0), f(0)}));
  }
  // The counters of online play (support/sample_online.hpp).
  for (const SamplePerson& p : sample_online_people()) {
    cast.push_back(entry(3, {i(p.id), i(0), i(0), s(p.model), i(p.voice)}));
    places.push_back(entry(3, {i(SAMPLE_VILLAGE_MAP), i(p.id), f(p.x), f(0), f(p.z), f(p.facing)}));
  }
  rom.file("data/scenario/M01.npc/M01npc.bin", table_bytes(cast));
  rom.file("data/scenario/M01.npc/M01place.bin", table_bytes(places));

  Gpc2Writer lines;
  for (const std::string_view lang : LANGS) {
    const auto add_line = [&](std::int32_t id, const std::string& text) {
      CfgBinWriter w;
      w.entry(1, {raw_int(0xFFFFFFFFU), raw_int(0), raw_int(0), raw_str(w.string(game_text(text)))});
      // Once he has talked (and given his map), the old man wishes the hero luck.
      if (id == SAMPLE_MAP_GIVER)
        w.entry(1, {raw_int(0xFFFFFFFFU), raw_int(0), raw_int(1),
                    raw_str(w.string(game_text("Cette carte te mènera loin. Bonne route !")))});
      lines.file(fmt::format("{:03}_{}.bin", id, lang), w.build());
    };
    for (const auto& [id, text] : village_lines()) add_line(id, text);
    for (const SamplePerson& p : sample_online_people()) add_line(p.id, p.line);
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

// The texts of the village's shop (table 1), inn (table 1) and church (table 1).
void add_service_texts(RomWriter& rom) {
  const Texts shop{{1, "Que voulez-vous ?"},
                   {2, "<I_NAME>, <VAL_1> pièces d'or. D'accord ?"},
                   {3, "Merci ! Voulez-vous l'équiper ?"},
                   {5, "Autre chose ?"},
                   {6, "Merci de votre visite !"},
                   {7, "Vous n'avez pas assez d'or."},
                   {8, "<TARGET> s'équipe."},
                   {9, "Comme vous voudrez."},
                   {10, "Autre chose ?"},
                   {12, "Que voulez-vous vendre ?"},
                   {13, "Je vous en donne <VAL_1> pièces d'or. D'accord ?"},
                   {14, "Marché conclu !"},
                   {15, "Dommage."},
                   {17, "Vous tenez vraiment à le vendre ?"},
                   {18, "Je ne peux pas acheter ça."},
                   {20, "Vous n'avez rien à vendre."},
                   {21, "Qui va l'équiper ?"},
                   {24, "Merci ! Autre chose ?"},
                   {28, "Votre bourse est pleine."}};
  const Texts inn{{0, "Dormir"},
                  {1, "Se reposer"},
                  {2, "Partir"},
                  {1000, "Bienvenue à l'auberge ! 10 pièces d'or par personne."},
                  {1001, "Bonsoir ! 10 pièces d'or par personne."},
                  {1010, "Bonne nuit !"},
                  {1011, "Bonjour ! Bien dormi ?"},
                  {1020, "Vous n'avez pas assez d'or."},
                  {1090, "À bientôt !"},
                  {10000, std::to_string(SAMPLE_INN_PRICE)}};
  const Texts church{{0, "Se confesser"},
                     {2, "Ressusciter"},
                     {3, "Soigner le poison"},
                     {4, "Lever une malédiction"},
                     {5, "Partir"},
                     {13, "mort"},
                     {14, "empoisonné"},
                     {15, "maudit"},
                     {1000, "Bienvenue, mon enfant."},
                     {1001, "Bonsoir, mon enfant."},
                     {1010, "Dites-moi ce que vous avez accompli."},
                     {1011, "Votre aventure est inscrite au journal."},
                     {1013, "Voulez-vous poursuivre votre aventure ?"},
                     {1014, "Reposez-vous bien, mon enfant."},
                     {1030, "Qui faut-il ressusciter ?"},
                     {1031, "<TARGET> revient à la vie !"},
                     {1032, "<TARGET> n'a pas besoin de mes prières."},
                     {1040, "Qui faut-il soigner ?"},
                     {1041, "<TARGET> est guéri du poison."},
                     {1042, "<TARGET> n'est pas empoisonné."},
                     {1050, "Qui faut-il délivrer ?"},
                     {1051, "<TARGET> est délivré de la malédiction."},
                     {1052, "<TARGET> ne porte aucune malédiction."},
                     {1061, "Il faudra <VAL_1> pièces d'or. D'accord ?"},
                     {1062, "Comme vous voudrez."},
                     {1063, "Il vous manque de l'or."},
                     {1070, "Puis-je faire autre chose ?"},
                     {1090, "Que la lumière vous guide."}};
  Gpc2Writer shops, inns, churches;
  for (const std::string_view lang : LANGS) {
    shops.file(fmt::format("str_s01_{}.nat", lang), numbered_text_file(game_texts(shop)));
    inns.file(fmt::format("str_in1_{}.nat", lang), numbered_text_file(game_texts(inn)));
    churches.file(fmt::format("str_ch1_{}.nat", lang), numbered_text_file(game_texts(church)));
  }
  rom.file("data/bin/menu/str_s01.gp2", shops.build());
  rom.file("data/scenario/str_in1.gp2", inns.build());
  rom.file("data/scenario/str_ch1.gp2", churches.build());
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

// F02, the field south of the village: its floor, the way back, a ring of
// paths where bats and wolves roam, and a gathering point of seeds.
void add_field(RomWriter& rom) {
  MapWriter map("F02");
  add_floor(map, "F02M01F0", 8.0F);
  map.spawn(0, 0, -5, 0);
  map.exit({0, 0, -7.3F}, {4, 2, 1}, 0, false, "M01");
  add_landmarks(map, {.half = 8.0F,
                      .fences = {{Side::North, {-6, 6}},
                                 {Side::South, {-6, -2, 2, 6}},
                                 {Side::West, {-6, -2, 2, 6}},
                                 {Side::East, {-6, -2, 2, 6}}},
                      .gates = {{{0, 0, -7.2F}, true}}});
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

// The encounter tables: M01's rats, F02's bats and wolves and the grotto
// floors' gluants and rats. The key-only play-through's wolf is still timed on
// the draws that the village's rats take first.
void add_encounters(RomWriter& rom) {
  for (auto& [path, bytes] : sample_encounter_files(true)) rom.file(path, std::move(bytes));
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
                           // The first floors of the grottoes of look 1 and rank 1: gluants and rats.
                           entry(105, {i(SAMPLE_GROTTO_FOES)}), entry(104, {i(42)}), entry(103, {i(1), f(2)}),
                           entry(103, {i(0x0005), f(1)}), entry(102, {i(3)}), entry(105, {i(0)})})
    zones.push_back(std::move(e));
  std::vector<formats::Entry> battles;
  if (village_rats) battles = {entry(104, {i(40)}), entry(102, {i(1), i(2)}), entry(103, {i(5)})};
  for (formats::Entry e : {entry(104, {i(41)}), entry(102, {i(1), i(2)}), entry(103, {i(SAMPLE_BAT)}),
                           entry(104, {i(42)}), entry(102, {i(1), i(2)}), entry(103, {i(1)})})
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
  add_service_texts(rom);
  add_house(rom);
  add_field(rom);
  add_encounters(rom);
}

}  // namespace lumo::test
