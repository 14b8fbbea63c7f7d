#include "support/sample_rom.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "formats/bytes.hpp"
#include "formats/cfgbin.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/col2_writer.hpp"
#include "support/compression_writer.hpp"
#include "support/game_text.hpp"
#include "support/grotto_set_writer.hpp"
#include "support/map_writer.hpp"
#include "support/mods_writer.hpp"
#include "support/nat_writer.hpp"
#include "support/obg_writer.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_art.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_bone_scene.hpp"
#include "support/sample_creation.hpp"
#include "support/sample_font.hpp"
#include "support/sample_landmarks.hpp"
#include "support/sample_looks.hpp"
#include "support/sample_models.hpp"
#include "support/sample_online.hpp"
#include "support/sample_pages.hpp"
#include "support/sample_pictures.hpp"
#include "support/sample_said.hpp"
#include "support/sample_scenes.hpp"
#include "support/sample_services.hpp"
#include "support/sample_sheets.hpp"
#include "support/sample_sound.hpp"
#include "support/sample_tale_scene.hpp"
#include "support/sample_village.hpp"
#include "support/sample_words.hpp"
#include "support/sample_world_features.hpp"
#include "support/sb2_writer.hpp"
#include "support/solid_writer.hpp"
#include "support/spr_writer.hpp"
#include "support/tdata_writer.hpp"

namespace lumo::test {
namespace {

using formats::compression::CorvanMethod;
using formats::compression::NintendoKind;

constexpr std::uint32_t kArm9Ram = 0x02000000;
constexpr std::size_t kParams = 0x100;  // module parameters inside the ARM9's plain start

ByteVec text(std::string_view s) { return {s.begin(), s.end()}; }

// The ARM9 executable of `size` bytes as stored: BLZ over all but its first
// KiB, with the compressed end of the module parameters pointing at the end
// of the block.
ByteVec arm9_stored(std::size_t size = 0x2000, std::uint32_t seed = 9) {
  ByteVec code = sample_binary(size, seed);
  formats::store_u32(code, kParams + 0x00, kArm9Ram + 0x1800);  // autoload list start
  formats::store_u32(code, kParams + 0x04, kArm9Ram + 0x1810);  // autoload list end
  formats::store_u32(code, kParams + 0x08, kArm9Ram + 0x1900);  // autoload start
  formats::store_u32(code, kParams + 0x0C, kArm9Ram + 0x2000);  // static bss start
  formats::store_u32(code, kParams + 0x10, kArm9Ram + 0x2400);  // static bss end
  formats::store_u32(code, kParams + 0x14, 0);                  // compressed end, set below
  formats::store_u32(code, kParams + 0x18, 0x05027531);         // SDK version
  ByteVec stored = encode_blz(code, 0x400).value();
  formats::store_u32(stored, kParams + 0x14, kArm9Ram + static_cast<std::uint32_t>(stored.size()));
  return stored;
}

ByteVec banner_bitmap() {
  ByteVec bitmap(512);
  for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 3));
  return bitmap;
}

// A cfgbin table of integer entries.
ByteVec int_table(const std::vector<std::pair<std::uint16_t, std::vector<std::uint32_t>>>& entries) {
  CfgBinWriter w;
  for (const auto& [id, values] : entries) {
    std::vector<RawValue> raw;
    for (const std::uint32_t v : values) raw.push_back(raw_int(v));
    w.entry(id, raw);
  }
  return w.build();
}

// The battle script of quest 7 (file 1): meets its objective, asks for story
// event 3 and chooses victory message 5 with the number of foes felled.
ByteVec quest_script() {
  Sb2Writer w;
  w.section(7, "q7");
  w.function("q7", 1)
      .push_int(15)
      .push_int(7)
      .engine(2)
      .push_int(45)
      .push_int(3)
      .engine(2)
      .push_int(18)
      .push_int(0)
      .push_ref(formats::sb2::SCOPE_LOCAL, 0)
      .engine(3)
      .push_int(34)
      .push_int(0)
      .push_var(formats::sb2::SCOPE_LOCAL, 0)
      .engine(3)
      .push_int(33)
      .push_int(5)
      .engine(2)
      .ret();
  return w.build();
}

// The alchemy pot's lines with the other rows of their table (the gathering's line).
std::vector<std::pair<std::uint32_t, std::string>> with_alchemy_lines(
    std::string_view lang, std::vector<std::pair<std::uint32_t, std::string>> more) {
  std::vector<std::pair<std::uint32_t, std::string>> rows = sample_alchemy_lines(lang);
  for (auto& row : more) rows.push_back(std::move(row));
  return rows;
}

// The gathering's line at a sparkle: one item with its article, more counted.
const Saids& gathering_lines() {
  static const Saids lines{
      {56, "<ACTOR> ramasse <IF_SING_FR VAL_1><INDEF_ART_I_NAME><ELSE_><VAL_1> <PLR_I_NAME><ENDIF_>.",
       "<ACTOR> picks up <IF_SING VAL_1><INDEF_ART_I_NAME><ELSE_><VAL_1> <PLR_I_NAME><ENDIF_>.",
       "<ACTOR> sammelt <IF_SING VAL_1><INDEF_ART_ACC_I_NAME><ELSE_><VAL_1> <PLR_I_NAME><ENDIF_> ein.",
       "<ACTOR> recoge <IF_SING VAL_1><INDEF_ART_I_NAME><ELSE_><VAL_1> <PLR_I_NAME><ENDIF_>.",
       "<ACTOR> raccoglie <IF_SING VAL_1><INDEF_ART_I_NAME><ELSE_><VAL_1> <PLR_I_NAME><ENDIF_>."}};
  return lines;
}

// The standard table's lines of the field.
const Saids& standard_lines() {
  static const Saids lines{
      {3, "Café", "Café", "Café", "Café", "Caffè"},
      {63, "Une grotte s'ouvre ici !", "A grotto opens here!", "Hier öffnet sich eine Grotte!",
       "¡Aquí se abre una gruta!", "Qui si apre una grotta!"},
      // The whistle's call and its silence, the ends of Invisibility and the holy water.
      {38, "<ACTOR> siffle dans ses doigts.", "<ACTOR> whistles.", "<ACTOR> pfeift auf den Fingern.",
       "<ACTOR> silba con los dedos.", "<ACTOR> fischia con le dita."},
      {39, "Rien ne répond.", "Nothing answers.", "Nichts antwortet.", "Nada responde.", "Nessuno risponde."},
      {50, "<HERO> redevient visible.", "<HERO> is visible again.", "<HERO> ist wieder sichtbar.",
       "<HERO> vuelve a ser visible.", "<HERO> torna visibile."},
      {51, "L'eau bénite n'agit plus.", "The holy water wears off.", "Das Weihwasser wirkt nicht mehr.",
       "El agua bendita ya no hace efecto.", "L'acqua santa non fa più effetto."},
      {64, "Vous recevez <str_2> !", "You receive <str_2>!", "Ihr erhaltet <str_2>!", "¡Recibes <str_2>!",
       "Ricevi <str_2>!"},
      {65, "Votre liste de cartes est pleine. Laisser <str_1> ?<YESNO>",
       "Your map list is full. Leave <str_1> behind?<YESNO>", "Eure Kartenliste ist voll. <str_1> zurücklassen?<YESNO>",
       "Tu lista de mapas está llena. ¿Dejar <str_1>?<YESNO>",
       "La tua lista di mappe è piena. Lasciare <str_1>?<YESNO>"},
      // A chest opened, and what it held.
      {43, "<ACTOR> ouvre le coffre.", "<ACTOR> opens the chest.", "<ACTOR> öffnet die Truhe.",
       "<ACTOR> abre el cofre.", "<ACTOR> apre il forziere."},
      {84, "<ACTOR> trouve <INDEF_ART_I_NAME> !", "<ACTOR> finds <INDEF_ART_I_NAME>!",
       "<ACTOR> findet <INDEF_ART_ACC_I_NAME>!", "¡<ACTOR> encuentra <INDEF_ART_I_NAME>!",
       "<ACTOR> trova <INDEF_ART_I_NAME>!"},
      {1012, "<LEADER> trouve <VAL_1> <IF_SING_FR VAL_1>pièce<ELSE_>pièces<ENDIF_> d'or.",
       "<LEADER> finds <VAL_1> <IF_SING VAL_1>gold coin<ELSE_>gold coins<ENDIF_>.",
       "<LEADER> findet <VAL_1> <IF_SING VAL_1>Goldmünze<ELSE_>Goldmünzen<ENDIF_>.",
       "<LEADER> encuentra <VAL_1> <IF_SING VAL_1>moneda<ELSE_>monedas<ENDIF_> de oro.",
       "<LEADER> trova <VAL_1> <IF_SING VAL_1>moneta<ELSE_>monete<ENDIF_> d'oro."}};
  return lines;
}

// The trap pit's lines: dug, the question before a new one, refused.
const Saids& pit_lines() {
  static const Saids lines{
      {0, "Un trou est creusé.", "A pit is dug.", "Eine Grube ist gegraben.", "Se ha cavado un hoyo.",
       "È stata scavata una buca."},
      {1, "L'ancien trou sera rebouché. Creuser ?<YESNO>", "The old pit will be filled in. Dig?<YESNO>",
       "Die alte Grube wird zugeschüttet. Graben?<YESNO>", "El hoyo anterior se tapará. ¿Cavar?<YESNO>",
       "La vecchia buca sarà richiusa. Scavare?<YESNO>"},
      {2, "Impossible de creuser ici.", "You cannot dig here.", "Hier kann man nicht graben.",
       "Aquí no se puede cavar.", "Qui non si può scavare."}};
  return lines;
}

// The battle data tables, with the same entries in every language: two items
// (a herb and a sword), a healing action, a monster, the first vocation's
// levels and spells, a scripted battle, a shop, the map list and a few texts.
void add_battle_tables(RomWriter& rom) {
  constexpr std::string_view kLangs[] = {"de", "en", "es", "fr", "it"};
  ItemTablesWriter items;
  // The herb and the sword, which the village's shop sells, it buys back (resale 1).
  items.item({.id = 1, .bits = 8 | (1U << 12), .battle_action = 12, .sell = 4, .price_code = 0xFFFF});
  // The sword: attack 12, its look's letter 'w'.
  items.item(
      {.id = 17000, .bits = 1U << 12, .equipment = 12 | (std::uint32_t{'w'} << 20), .sell = 90, .price_code = 0xFFFD});
  items.name({.id = 1,
              .name = game_text("herbe"),
              .plural = game_text("herbes"),
              .article_code = SAMPLE_ARTICLES_FEMININE_VOWEL});
  items.name({.id = 17000,
              .name = game_text("épée"),
              .plural = game_text("épées"),
              .article_code = SAMPLE_ARTICLES_FEMININE_VOWEL});
  items.look('w', 17000, {0, 0, 0, 0, 0, 7 | (8U << 10), 0, 0}, "epee");
  items.battle_params(17000, {-10, 5});
  // The Evac bell, sold by the village's merchant: rung from the bag, it
  // leads out of a grotto as the Evac spell does.
  items.item({.id = SAMPLE_EVAC_BELL, .bits = 8 | (1U << 12), .sell = 15, .price_code = 0xFFFF});
  items.name({.id = SAMPLE_EVAC_BELL,
              .name = game_text("cloche d'évasion"),
              .plural = game_text("cloches d'évasion"),
              .article_code = SAMPLE_ARTICLES_FEMININE});
  // Item 5, a seed found in a chest of M01, with the icon sheet d_b001.
  items.item({.id = 5, .bits = 8, .equipment = 1 | (std::uint32_t{'b'} << 20), .sell = 2, .price_code = 0xFFFF});
  items.name(
      {.id = 5, .name = game_text("graine"), .plural = game_text("graines"), .article_code = SAMPLE_ARTICLES_FEMININE});
  add_service_items(items);
  ActionTablesWriter actions;
  // Action 12: 3 magic points, usable outside battle, damage entry 1, heals hit points.
  actions.action('a', game_text("Soin"),
                 {0, 12, 3 | field_bits(1, 10) | field_bits(1, 14), 0, 0, 0, field_bits(2, 5), 0, 0, 0, 0, 0, 0});
  actions.damage('a', 1 | (10U << 8), 30 | (30U << 10) | (40U << 20));
  // Action 40, the skill panel's ability: a strike on one foe.
  actions.action('a', game_text("Taillade"), {0, 40, 0, 0, 0, field_bits(2, 28), field_bits(1, 5), 0, 0, 0, 0, 0, 0});
  // Action 205, Evac: 4 magic points, usable outside battle; out of a grotto
  // it leads back to where the grotto was entered.
  actions.action('a', game_text("Évasion"), {0, 205, 4 | field_bits(1, 10), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Action 217, Invisibility: 2 magic points, usable outside battle.
  actions.action('a', game_text("Invisibilité"), {0, 217, 2 | field_bits(1, 10), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  MonsterTablesWriter monsters;
  monsters.name({.id = 1,
                 .name = game_text("gluant"),
                 .plural = game_text("gluants"),
                 .extra = game_text("Un gluant bleu."),
                 .article_code = SAMPLE_ARTICLES_MASCULINE});
  // The monster's fighting values: 12 hit points, 3 experience, 2 gold, six
  // plain attacks, attack 10, defence 3, agility 5.
  std::vector<std::uint8_t> fighting(132, 0);
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    fighting[at] = static_cast<std::uint8_t>(v);
    fighting[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(4, 12);
  put16(8, 3);
  put16(12, 2);
  for (std::size_t k = 0; k < 6; ++k) put16(24 + 2 * k, 1);
  put16(92, 10);
  put16(94, 3);
  put16(96, 5);
  // Grade 3; a herb dropped once in 256 victories (class 6), no rare drop (class 7: never).
  const auto put_sevens = [](std::vector<std::uint8_t>& b, std::uint32_t grade, std::uint32_t drop,
                             std::uint32_t rare) {
    const std::uint32_t v = grade | drop << 7U | rare << 14U;
    for (std::size_t k = 0; k < 4; ++k) b[36 + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  put_sevens(fighting, 3, 6, 7);
  put16(98, 1);
  monsters.battle(1, fighting);
  // Monster 5 leads the roaming foes of the sample map: 6 hit points, 2
  // experience, 1 gold, the same blows.
  monsters.name({.id = 5,
                 .name = game_text("rat"),
                 .plural = game_text("rats"),
                 .extra = game_text("Un rat des champs."),
                 .article_code = SAMPLE_ARTICLES_MASCULINE});
  std::vector<std::uint8_t> rat = fighting;
  rat[4] = 6;
  rat[8] = 2;
  rat[12] = 1;
  // Grade 1, nothing to drop.
  put_sevens(rat, 1, 7, 7);
  rat[98] = 0;
  monsters.battle(5, rat);
  add_sample_battle_entries(items, actions, monsters);

  // Files inside ".gp2" folders are members of that archive; a table that
  // has no language is written once.
  std::map<std::string, Gpc2Writer> archives;
  std::set<std::string> added;
  const auto add = [&](const GameFiles& files) {
    for (const auto& [path, bytes] : files) {
      if (!added.insert(path).second) continue;
      const auto slash = path.rfind('/');
      const std::string folder = path.substr(0, slash);
      if (folder.ends_with(".gp2"))
        archives[folder].file(path.substr(slash + 1), bytes);
      else
        rom.file(path, bytes);
    }
  };
  for (const std::string_view lang : kLangs) {
    // The items' and monsters' names in the language, with the article codes
    // of that language's article table.
    ItemTablesWriter named_items = items;
    for (ItemName& n : named_items.name_entries()) {
      n.article_code = sample_article_code_in(n.name, n.article_code, lang);
      n.name = sample_name_in(n.name, lang);
      n.plural = sample_name_in(n.plural, lang);
    }
    MonsterTablesWriter named_monsters = monsters;
    for (MonsterName& n : named_monsters.name_entries()) {
      n.article_code = sample_article_code_in(n.name, n.article_code, lang);
      n.name = sample_name_in(n.name, lang);
      n.plural = sample_name_in(n.plural, lang);
      n.extra = sample_name_in(n.extra, lang);
    }
    add(named_items.files(lang));
    add(named_monsters.files(lang));
    GameFiles texts;
    texts[fmt::format("data/prm/article.gp2/article_{}.nat", lang)] =
        numbered_text_file(game_texts(sample_articles(lang)));
    // The gathering's message at a sparkle.
    texts[fmt::format("data/bin/menu/str_ren.gp2/str_ren_{}.nat", lang)] =
        numbered_text_file(game_texts(with_alchemy_lines(lang, rows_in(gathering_lines(), lang))));
    std::vector<std::pair<std::uint32_t, std::string>> standard = sample_words(SampleWords::Standard, lang);
    for (auto& row : rows_in(standard_lines(), lang)) standard.push_back(std::move(row));
    texts[fmt::format("data/bin/strstd.gp2/strstd_{}.nat", lang)] = numbered_text_file(game_texts(standard));
    const auto table = [&](std::string_view path, const Saids& lines) {
      CfgBinWriter w;
      for (const auto& [id, text] : rows_in(lines, lang))
        w.entry(103, {raw_int(id), raw_str(w.string(game_text(text)))});
      texts[fmt::format(fmt::runtime(path), lang)] = w.build();
    };
    table("data/bin/str_pit.gp2/str_pit_{}.bin", pit_lines());
    table("data/menu/str_mem2.gp2/str_mem2_{}.bin", {{5, "Royaume", "Kingdom", "Königreich", "Reino", "Regno"}});
    const Said defeated{5,
                        "<VAL_1> vaincus !<ME_2>",
                        "<VAL_1> defeated!<ME_2>",
                        "<VAL_1> besiegt!<ME_2>",
                        "¡<VAL_1> derrotados!<ME_2>",
                        "<VAL_1> sconfitti!<ME_2>"};
    CfgBinWriter quest_texts;
    quest_texts.entry(103, {raw_int(0), raw_int(5), raw_str(quest_texts.string(game_text(defeated.in(lang))))});
    texts[fmt::format("data/scenario/btl_qmes.gp2/btl_qmes_{}.bin", lang)] = quest_texts.build();
    // The ability names of skill tree 15.
    CfgBinWriter skill_names;
    skill_names.entry(103, {raw_int(15), raw_str(skill_names.string(sample_name_in(game_text("Taillade"), lang)))});
    texts[fmt::format("data/bin/str_sklc.gp2/str_sklc_{}.bin", lang)] = skill_names.build();
    add(texts);
    add(sample_battle_texts(lang));
  }
  for (const std::string_view lang : kLangs)
    add(actions.renamed([&](const std::string& name) { return sample_name_in(name, lang); }).files(lang));
  for (const auto& [folder, archive] : archives) rom.file(folder, archive.build());

  rom.file("data/prm/level1.bin",
           int_table({{102, {0, 15, 5, 8, 6, 4, 3, 2, 1, 0}}, {102, {10, 20, 7, 10, 8, 5, 4, 3, 2, 1, 9}}}));
  // Soin: vocation 1 learns it at level 3, vocation 2 (the priest) at level 1;
  // Évasion: the hero, celestial still (vocation 0), knows it from level 1.
  rom.file("data/prm/spelltable.bin",
           int_table({{102, {1, 12}}, {102, {2, 205}}, {103, {1, 1, 3}}, {103, {2, 1, 1}}, {103, {0, 2, 1}}}));
  rom.file("data/bin/menu/shopdata1.bin",
           int_table({{103, {1, 1, 1, 17000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      {103, {2, 4, 1, 17000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 150, 0}},
                      {103, sample_shop_row()}}));
  // The map list, each code with its folder: the sample map M01 (map 2) and
  // its neighbour M02 (map 3), the dungeon D01 (map 4), the grotto floors of
  // look 1 (maps 5 and 6), the sky S01 (map 10100) and the fields F01 (map
  // 20101), F02 (map 20102) and F03 (map 20103). The list has no map 1: a
  // journal or a handheld save on a map the cartridge lacks is refused, not
  // played. M01 plays music 12 (its slot 6), and so do F02, south of it, and F03.
  // The zoom may leave M01 (slot 17 = 2); in D01 it bumps its ceiling (1).
  // The grotto floors play music 20, and the boss floor 21.
  formats::CfgBin list = formats::CfgBin::parse(maplist({{"M01", {1, 2}},
                                                         {"M02", {1, 0}},
                                                         {"D01", {1, 1}},
                                                         {"Z01M01", {3, 0}},
                                                         {"Z01M99", {3, 0}},
                                                         {"S01", {1, 0}},
                                                         {"F01", {1, 0}},
                                                         {"F02", {1, 0}},
                                                         {"F03", {1, 0}}}))
                             .value();
  const std::uint32_t numbers[] = {SAMPLE_VILLAGE_MAP, SAMPLE_HOUSE_MAP,    4, 5, 6, 10100, 20101,
                                   SAMPLE_FIELD_MAP,   SAMPLE_FAR_FIELD_MAP};
  for (std::size_t k = 0; k < list.entries.size(); ++k) list.entries[k].values[0] = formats::cfgbin::Int{numbers[k]};
  list.entries[0].values[6] = formats::cfgbin::Int{12};
  list.entries[3].values[6] = formats::cfgbin::Int{20};
  list.entries[4].values[6] = formats::cfgbin::Int{21};
  list.entries[7].values[6] = formats::cfgbin::Int{12};
  list.entries[8].values[6] = formats::cfgbin::Int{12};
  rom.file("data/map/maplist9.bin", list.to_bytes().value());
  rom.file("data/scenario/quest_btl_1.stb", quest_script());
}

// The minimap of M01 (map 2): a 64 × 64 picture at 4 pixels a unit whose
// corner is (-4, -4) tiles, so that it spans the map from -8 to 8; grass
// around a stone floor, the counters in their services' colours, and a red
// party marker.
void add_sample_minimap(RomWriter& rom) {
  rom.file("data/pack_crv/minimap.gp2/M01.bmmp", table_bytes({entry(107, {i(2)}), entry(100, {i(-4), i(-4)}),
                                                              entry(102, {i(0), s("M01MAP")}), entry(105, {f(4.0F)})}));
  rom.file("data/pack_crv/minimap.gp2/M01MAP.obg", sample_village_minimap());
  std::array<std::uint8_t, 64> dot{};
  for (std::size_t p = 0; p < 64; ++p) {
    const std::size_t x = p % 8;
    const std::size_t y = p / 8;
    dot[p] = x >= 2 && x < 6 && y >= 2 && y < 6 ? 1 : 0;
  }
  rom.file("data/pack_crv/minimap.gp2/marker0.obg", ObgWriter(1, 1).colour(1, 0x001F).tile(dot).map({0}).build());
}

// The floor map of the old man's grotto (its piece set's map Z01M01, map
// 5): the cells of its one generated floor (seed 0x2345, floor 1), 8 × 8
// pixels each at a pixel a unit, whose corner is half a tile up and left
// so that a cell's centre (8x, 8z) falls in the middle of its tile: rock
// dark, floor stone, the arrival a pale blue square and the stairs a dark
// pit framed in yellow, as the floor draws them. The grotto's own name is
// the line above it. The boss floor Z01M99 (map 6): its hall, stone within
// dark walls.
void add_grotto_minimaps(RomWriter& rom) {
  // '#' walled (rock or divider), '.' open, 'A' the arrival, 'S' the stairs.
  static constexpr std::array<std::string_view, 10> kFloor1{
      "##########", "##########", "#...##...#", "##A.....##", "#...######",
      "#....#####", "#......###", "#..S##...#", "##..######", "##########",
  };
  std::vector<std::uint16_t> cells;
  for (const std::string_view row : kFloor1)
    for (const char c : row) cells.push_back(c == '#' ? 0 : c == '.' ? 1 : c == 'S' ? 2 : 3);
  std::array<std::uint8_t, 64> pit{}, ring{};
  for (std::size_t p = 0; p < 64; ++p) {
    const std::size_t x = p % 8, y = p / 8;
    const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
    const bool frame = x == 1 || y == 1 || x == 6 || y == 6;
    pit[p] = edge ? 2 : frame ? 3 : 4;
    ring[p] = edge ? 2 : frame ? 5 : 2;
  }
  rom.file("data/pack_crv/minimap.gp2/G01.bmmp", table_bytes({entry(107, {i(5)}), entry(100, {f(-0.5F), f(-0.5F)}),
                                                              entry(102, {i(0), s("G01MAP")}), entry(105, {f(1.0F)})}));
  rom.file("data/pack_crv/minimap.gp2/G01MAP.obg", ObgWriter(10, 10)
                                                       .colour(1, 0x0C63)  // rock
                                                       .colour(2, 0x4A52)  // stone
                                                       .colour(3, 0x03FF)  // the stairs' yellow frame
                                                       .colour(4, 0x0421)  // the pit
                                                       .colour(5, 0x7EF7)  // the arrival's pale blue
                                                       .solid_tile(1)
                                                       .solid_tile(2)
                                                       .tile(pit)
                                                       .tile(ring)
                                                       .map(cells)
                                                       .build());
  // The hall spans -7.5 to 7.5: 16 × 16 tiles at 8 pixels a unit, its
  // corner 8 tiles up and left, stone within a ring of dark wall tiles.
  std::vector<std::uint16_t> hall;
  for (std::size_t y = 0; y < 16; ++y)
    for (std::size_t x = 0; x < 16; ++x) hall.push_back(x == 0 || y == 0 || x == 15 || y == 15 ? 0 : 1);
  rom.file("data/pack_crv/minimap.gp2/G01B.bmmp",
           table_bytes({entry(107, {i(6)}), entry(100, {i(-8), i(-8)}), entry(102, {i(0), s("G01BMAP")}),
                        entry(105, {f(8.0F)})}));
  rom.file("data/pack_crv/minimap.gp2/G01BMAP.obg",
           ObgWriter(16, 16).colour(1, 0x0C63).colour(2, 0x4A52).solid_tile(1).solid_tile(2).map(hall).build());
}

// Map M01 (map number 2): a floor 16 units wide walled at its edges, a door
// with its collision (the door's alone: no wall stands where nothing is
// drawn), exits to M02 (one behind the door) and to the
// field F02 under their gates, fences along the other edges, and a path graph
// for its roamers; its people and treasures are the village's.
void add_sample_map(RomWriter& rom) {
  MapWriter map("M01");
  map.node(0, 1, -1, "M01M01F0", {0, 0, 0}).model(0, "M01M01F0", flat_model(8.0F));
  map.node(0, 2, -1, "M01M02D1", {4, 0, 0}).model(0, "M01M02D1");
  map.node(0, 3, -1, "M01A02D1", {4, 0, 0});
  Col2Triangle wall = flat_triangle({0, 0}, {4096, 0}, {0, 4096}, 0);
  wall.vertices[1][1] = 4096;
  wall.normal = {0, 0, 4096};
  map.door_collision(0, "M01A02D1", Col2Writer().grid(1, 1).triangle(wall).cell(0, {0}));
  // The ground under the whole floor, 7.8 units each way.
  constexpr std::int16_t E = 32000;
  map.collision(Col2Writer()
                    .grid(1, 1)
                    .triangle(flat_triangle({-8192, -8192}, {-8192, 8192}, {8192, 8192}, 0))
                    .triangle(flat_triangle({-E, -E}, {-E, E}, {E, E}, 0))
                    .triangle(flat_triangle({-E, -E}, {E, E}, {E, -E}, 0))
                    .cell(0, {0, 1, 2})
                    .ring_walls(E, 8192)
                    .ground(0x0443, 0));
  map.spawn(0, 0, 1, 0).exit({0, 0, -6}, {2, 2, 1}, 0, false, "M02");
  // Behind the door the house, and the south edge to the field.
  map.exit({6.5F, 0, 0}, {1, 2, 2}, 0, false, "M02").exit({0, 0, 7.3F}, {16, 2, 1}, 0, false, "F02");
  // The flying express's landing region: centre (1.5, 0, -1), facing 1, radius 2.
  map.zone_entry(entry(115, {i(11), i(0), i(0), i(0), i(0), i(0), i(0), i(0)}))
      .zone_entry(entry(116, {f(1.5F), f(0), f(-1), f(1), f(2)}));
  add_village_roofs(map, rom);
  add_service_furniture(map);
  // Fences where the village ends, gates over its three ways out.
  add_landmarks(map,
                {.half = 8.0F,
                 .fences = {{Side::North, {-6, -2, 2, 6}}, {Side::West, {-6, -2, 2, 6}}, {Side::East, {-6, -2, 2, 6}}},
                 .gates = {{{0, 0, -6}, true}, {{6.5F, 0, 0}, false}, {{0, 0, 7.2F}, true}}});
  for (const auto& [path, bytes] : map.files()) rom.file(path, bytes);
  // Its map-list rows are written with the battle tables.
  std::vector<formats::Entry> path;
  for (std::int64_t k = 0; k < 4; ++k) {
    const float x = k % 2 == 0 ? -6.0F : 6.0F, z = k < 2 ? -6.0F : 6.0F;
    path.push_back(entry(100, {i(0), i(10 + k), i(0), f(x), f(0), f(z)}));
  }
  // A spur from the ring's corner 12 onto the floor, where the roamers walk up to the hero.
  path.push_back(entry(100, {i(0), i(14), i(0), f(-1.5F), f(0), f(1.5F)}));
  for (const auto& [a, b] : {std::pair{10, 11}, {11, 13}, {13, 12}, {12, 10}, {12, 14}})
    path.push_back(entry(101, {i(a), i(b)}));
  rom.file("data/pack_crv/path.gp2/M01P00.bin/M01P00.bin", table_bytes(path));
  add_sample_minimap(rom);
  add_grotto_minimaps(rom);
}

// Travel: the dungeon D01 (map 4), a floor like M01's; the zoom place 3,
// the village M01 at (0.5, 0, -0.5); D01's evacuation exit, M01 at
// (0.5, 0, 1.5) facing 1.
void add_sample_travel(RomWriter& rom) {
  MapWriter dungeon("D01");
  dungeon.node(0, 1, -1, "D01M01F0", {0, 0, 0}).model(0, "D01M01F0");
  dungeon.collision(Col2Writer()
                        .grid(1, 1)
                        .triangle(flat_triangle({-8192, -8192}, {-8192, 8192}, {8192, 8192}, 0))
                        .cell(0, {0})
                        .ground(0x0443, 0));
  dungeon.spawn(0, 0, 1, 0);
  for (const auto& [path, bytes] : dungeon.files()) rom.file(path, bytes);
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"})
    rom.file(
        fmt::format("data/map/loola.gp2/loola_{}.bin", lang),
        table_bytes({entry(103, {i(3), i(0), s(game_text("Village")), i(0), i(2), i(0), f(0.5F), f(0.0F), f(-0.5F)})}));
  rom.file("data/map/riremito.bin", table_bytes({entry(102, {i(4), i(0), i(2), f(1.0F), f(0.5F), f(0.0F), f(1.5F)})}));
}

// The sky S01 (map 10100), a floor whose ground lets the flying express land
// and names map 20101 below it; and that map, the field F01, a floor with one
// landing region, centred on (1, 0, -1.5), facing 0.5, radius 1.
void add_sample_sky(RomWriter& rom) {
  struct Floor {
    std::string code;
    std::uint16_t first = 0;
    std::uint16_t second = 0;
  };
  // The sky's ground, word 1: 20000 + 100 x 1 + 10 x 0 + 1; word 2: landing allowed (bits 5-9).
  const Floor floors[] = {{"S01", 1 | (1U << 10), 1U << 5}, {"F01", 0x0443, 0}};
  for (const Floor& floor : floors) {
    MapWriter m(floor.code);
    const std::string node = floor.code + "M01F0";
    m.node(0, 1, -1, node, {0, 0, 0}).model(0, node);
    m.collision(Col2Writer()
                    .grid(1, 1)
                    .triangle(flat_triangle({-8192, -8192}, {-8192, 8192}, {8192, 8192}, 0))
                    .triangle(flat_triangle({-8192, -8192}, {8192, 8192}, {8192, -8192}, 0))
                    .cell(0, {0, 1})
                    .ground(floor.first, floor.second));
    m.spawn(0, 0, 0, 0);
    if (floor.code == "F01")
      m.zone_entry(entry(115, {i(11), i(0), i(0), i(0), i(0), i(0), i(0), i(0)}))
          .zone_entry(entry(116, {f(1.0F), f(0), f(-1.5F), f(0.5F), f(1.0F)}));
    for (const auto& [path, bytes] : m.files()) rom.file(path, bytes);
  }
}

// The boss floor's hall: a square of stone flags kBossHall units each way,
// walled on its four sides, with a pillar in each corner.
constexpr float kBossHall = 7.5F;

ModelDesc boss_hall_model() {
  std::vector<Solid> solids;
  constexpr int kTiles = 5;
  constexpr float kTile = 2.0F * kBossHall / kTiles;
  for (int z = 0; z < kTiles; ++z) {
    for (int x = 0; x < kTiles; ++x) {
      const float x0 = -kBossHall + kTile * static_cast<float>(x);
      const float z0 = -kBossHall + kTile * static_cast<float>(z);
      const std::array<unsigned, 3> stone =
          (x + z) % 2 == 0 ? std::array<unsigned, 3>{13, 13, 15} : std::array<unsigned, 3>{10, 10, 12};
      solids.push_back({{x0, -0.1F, z0}, {x0 + kTile, 0.0F, z0 + kTile}, stone});
    }
  }
  constexpr std::array<unsigned, 3> kWall{9, 6, 5};
  constexpr float kThick = 0.45F;  // within the 8 units a model coordinate holds
  constexpr float kHigh = 1.6F;
  solids.push_back({{-kBossHall, 0, -kBossHall - kThick}, {kBossHall, kHigh, -kBossHall}, kWall});
  solids.push_back({{-kBossHall, 0, kBossHall}, {kBossHall, kHigh, kBossHall + kThick}, kWall});
  solids.push_back({{-kBossHall - kThick, 0, -kBossHall}, {-kBossHall, kHigh, kBossHall}, kWall});
  solids.push_back({{kBossHall, 0, -kBossHall}, {kBossHall + kThick, kHigh, kBossHall}, kWall});
  for (const float x : {-kBossHall + 1.0F, kBossHall - 1.0F})
    for (const float z : {-kBossHall + 1.0F, kBossHall - 1.0F})
      solids.push_back({{x - 0.4F, 0, z - 0.4F}, {x + 0.4F, 2.4F, z + 0.4F}, {16, 12, 9}});
  return solid_model("hall", {{.solids = std::move(solids)}});
}

// Grotto tables in every language: maps of any quality lead to a grotto of
// look 1 with four floors, its spot "ab" on map M01 (map 2) at (-1, 0, -1.5),
// where leaving the grotto finds ground 1.6 further on z;
// legend 5 with its level rows (data/tmap/param.pac/p_1.dat). The base piece
// set of look 1 (data/map/Z01M01.amdj and .ambl, walled and textured) and its
// boss map Z01M99 (a walled hall and a spawn), and the chest contents table
// (randTD.bin).
void add_sample_grottoes(RomWriter& rom) {
  const auto raw = [](std::string_view v) { return grotto::RawText(v.begin(), v.end()); };
  grotto::Tables t;
  // Maps of quality 200 and more (the old man's) lead to one floor above
  // the golem's; the others to four floors and the gluants.
  t.boss_ranges = {{200, 255, 2, 2}, {0, 255, 1, 1}};
  t.bosses = {{1, 1, 1}, {2, static_cast<std::uint16_t>(SAMPLE_GOLEM), 1}};
  t.looks = {{1, 100}};
  t.rank_word_ranges = {{0, 255, 1, 1}};
  t.floor_ranges = {{200, 255, 2, 2}, {0, 255, 4, 4}};
  t.styles = {{1, 2, 50}};
  t.rank_ranges = {{0, 255, 1, 1}};
  t.spots = {{"ab", 2, {-1.0F, 0.0F, -1.5F}}};
  t.place_word_ranges = {{0, 255, 1, 1}};
  t.boss_word_ranges = {{0, 255, 1, 1}};
  t.boss_treasures = {{1, {{{1, 50}, {0, 0}, {0, 0}}}},
                      {static_cast<std::uint16_t>(SAMPLE_GOLEM), {{{SAMPLE_SURE_SPEAR, 100}, {0, 0}, {0, 0}}}}};
  grotto::LegendTreasures lt;
  lt.key = 1;
  lt.rows[0] = {{{17000, 100}, {0, 0}, {0, 0}}};
  t.legend_treasures = {lt};
  // The grottoes' names (rank, place and boss words, the place word first in
  // French, Spanish and Italian: "Grotte Sombre du Gel")
  // and the legend's texts, in each language.
  const Said rank_word{1, "Sombre ", "Dark ", "Finstere ", "Sombría ", "Oscura "};
  const Said place_word{1, "Grotte ", "Grotto ", "Grotte ", "Gruta ", "Grotta "};
  const Said boss_word{1, "du Gel", "of Frost", "des Frosts", "del Hielo", "del Gelo"};
  const Said legend{
      1, "Un antre ancien.", "An ancient lair.", "Ein uralter Bau.", "Una guarida antigua.", "Un'antica tana."};
  const Said legend_name{1, "Antre ancien", "Ancient lair", "Uralter Bau", "Guarida antigua", "Antica tana"};
  Gpc2Writer tdata;
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    t.rank_words = {{1, raw(game_text(rank_word.in(lang)))}};
    t.place_words.clear();
    for (std::uint8_t v = 1; v <= 5; ++v) t.place_words.push_back({1, v, raw(game_text(place_word.in(lang)))});
    t.boss_words = {{1, raw(game_text(boss_word.in(lang)))}};
    t.legends = {{std::string(legend.in(lang)), std::string(legend_name.in(lang)), 1, {1, 1, 1}, 5}};
    tdata.file(fmt::format("tdata_{}.pac", lang), write_tdata(t));
  }
  rom.file("data/tmap/tdata.gp2", tdata.build());
  grotto::ParamSet params;
  for (std::size_t k = 0; k < params.rows.size(); ++k) {
    params.rows[k] = {
        .a = static_cast<std::uint32_t>(100 + k), .b = 10, .c = 5, .d = 5, .e = 5, .boss_pick = 1, .loot_row = 1};
  }
  rom.file("data/tmap/param.pac", Gpc2Writer().file("p_1.dat", write_params(params)).build());

  for (const auto& [path, bytes] : GrottoSetWriter(1).walled().files()) rom.file(path, bytes);
  add_treasure_map_pictures(rom);
  MapWriter boss("Z01M99");
  boss.node(0, 1, -1, "Z01M99F0", {0, 0, 0}).model(0, "Z01M99F0", boss_hall_model());
  constexpr std::int16_t kHall = static_cast<std::int16_t>(kBossHall * 4096.0F);
  constexpr std::int16_t kLow = -kHall;
  boss.collision(Col2Writer()
                     .grid(1, 1)
                     .triangle(flat_triangle({kLow, kLow}, {kLow, kHall}, {kHall, kHall}, 0))
                     .triangle(flat_triangle({kLow, kLow}, {kHall, kHall}, {kHall, kLow}, 0))
                     .cell(0, {0, 1})
                     .ring_walls(kHall, 8192));
  // The spawn by the south wall, facing the boss across the hall.
  boss.spawn(0, 0, 5.0F, 3.1415927F);
  for (const auto& [path, bytes] : boss.files()) rom.file(path, bytes);
  // Rank-1 chests hold a herb (row kind 1, weight 100); rank-2 chests are mimics of monster 1.
  rom.file("data/scenario/treasure.nsarc/randTD.bin",
           table_bytes({entry(105, {i((1U << 26) | (1U << 23) | (1U << 7) | 100U)}),
                        entry(105, {i((2U << 26) | (3U << 23) | (1U << 7) | 100U)})}));
}

RomWriter sample_writer() {
  RomWriter rom;
  rom.title("LUMORA SAMPL").game_code("YKRP").maker_code("01").rom_version(1).arm9(arm9_stored(), kParams);
  rom.arm7(sample_binary(0x600, 7));

  const ByteVec overlay0 = sample_binary(0x300, 10);
  rom.overlay9({0, 0x02100000, static_cast<std::uint32_t>(overlay0.size()), 0x40, 0x02100010, 0x02100014, 0}, overlay0);
  const ByteVec overlay1 = sample_text(0x800, 11);
  const ByteVec packed = encode_blz(overlay1, 0x20).value();
  rom.overlay9({1, 0x02100000, static_cast<std::uint32_t>(overlay1.size()), 0, 0, 0,
                0x01000000u | static_cast<std::uint32_t>(packed.size())},
               packed);

  rom.file("data/readme.txt", text("Fichier d'exemple pour lumo.\n"));
  rom.file("data/text/story.bin", nintendo_file(NintendoKind::Lz10, sample_text(0x1400, 1)));
  rom.file("data/text/names.bin", nintendo_file(NintendoKind::Lz11, sample_text(0x900, 2)));
  rom.file("data/gfx/icons.bin", nintendo_file(NintendoKind::Huffman8, sample_binary(0x700, 3)));
  rom.file("data/gfx/fill.bin", nintendo_file(NintendoKind::Rle, ByteVec(0x500, 0x11)));

  const ByteVec inner = Gpc2Writer().file("face.bin", text("RGCN face")).file("deep/line.txt", text("ligne")).build();
  const ByteVec narc = NarcWriter()
                           .file("map/a.bin", sample_binary(0x80, 4))
                           .file("map/b.bin", nintendo_file(NintendoKind::Lz10, sample_text(0x200, 5)))
                           .file("inner.gpc", inner)
                           .build();
  rom.file("data/map/field.narc", narc);

  const ByteVec gpc1 = Gpc1Writer().file("menu.cfg", text("cfg menu")).file("help.cfg", text("cfg aide")).build();
  rom.file("data/menu/menu.gpc", corvan_file(CorvanMethod::Lz10, gpc1));
  rom.file("data/sound/sound.sdat", text("SDAT sample"));

  rom.banner({"ルモラ", "Lumora sample", "Lumora exemple", "Lumora Beispiel", "Lumora esempio", "Lumora ejemplo"},
             {0x0000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x0210, 0x4210, 0x1084, 0x2108, 0x318C, 0x39CE, 0x5294, 0x6318,
              0x739C, 0x7BDE, 0x3DEF},
             banner_bitmap());
  return rom;
}

// A nat table of two records, each an id and the offset of its text.
ByteVec nat_texts(std::string_view first, std::string_view second) {
  const std::string texts = std::string(first) + '\0' + std::string(second) + '\0';
  return nat_file(nat_header(2, static_cast<std::uint32_t>(texts.size())),
                  {1, 0, 2, static_cast<std::uint32_t>(first.size() + 1)}, texts);
}

struct SampleTexts {
  const char* code;
  const char* greeting;
  const char* farewell;
  const char* attack;
  const char* flee;
};

void add_texts(RomWriter& rom, const SampleTexts& t) {
  rom.file(fmt::format("data/msg/talk_{}.nat", t.code), nat_texts(game_text(t.greeting), game_text(t.farewell)));
  rom.file(fmt::format("data/msg/quest_{}.nat", t.code),
           nintendo_file(NintendoKind::Lz10, nat_texts(game_text(t.farewell), game_text(t.greeting))));
  CfgBinWriter menu;
  const std::uint32_t attack = menu.string(game_text(t.attack));
  const std::uint32_t flee = menu.string(game_text(t.flee));
  menu.entry(10, {raw_int(1), raw_str(attack)});
  menu.entry(11, {raw_int(2), raw_float(0.25f), raw_str(flee)});
  menu.entry(12, {raw_int(0xFFFFFFFF), raw_float(-1.5f)});
  rom.file(fmt::format("data/menu/menu_{}.bin", t.code), menu.build());
}

void add_sample_texts(RomWriter& rom) {
  const SampleTexts texts[] = {
      {"de", "Willkommen in Lumora!", "Bis bald.", "Angreifen", "Fliehen"},
      {"en", "Welcome to Lumora!", "See you soon.", "Attack", "Flee"},
      {"es", "¡Bienvenido a Lumora!", "¡Hasta pronto!", "Atacar", "Huir"},
      {"fr", "Bienvenue à Lumora !", "À bientôt.", "Attaquer", "Fuir"},
      {"it", "Benvenuto a Lumora!", "A presto.", "Attacca", "Fuggi"},
  };
  for (const SampleTexts& t : texts) add_texts(rom, t);
  CfgBinWriter numbers;
  numbers.entry(1, {raw_int(3), raw_int(4)});
  rom.file("data/menu/nums_fr.bin", numbers.build());
  add_interface_pictures(rom);
  add_title_screens(rom);
  add_sample_page_pictures(rom);
}

}  // namespace

std::vector<std::uint8_t> sample_rom() { return sample_writer().build(); }

std::vector<std::uint8_t> sample_rom_with_texts() {
  RomWriter rom = sample_writer();
  add_sample_texts(rom);
  return rom.build();
}

namespace {

// The two parts of the opening movie (number 4): 16 × 32 videos of three key
// pictures each, flat grey then a plane, and the movie list giving it track 154.
void add_movies(RomWriter& rom) {
  for (const char* part : {"morvek_OP_A", "morvek_OP_B"}) {
    ModsWriter mods;
    mods.size(16, 32);
    for (int i = 0; i < 3; ++i) {
      MobiclipWriter w;
      w.key(true, 0, 36);
      w.bit(false).ue(7).bits(3, 3).ue(0).coef(0, true, 0, 2).bits(3, 3);
      w.bit(false).ue(0).bits(2, 3).se(5 + i).bits(2, 3).se(-2).se(7);
      mods.packet(w.take());
    }
    rom.file(fmt::format("data/movie/{}.mods", part), mods.build());
  }
  CfgBinWriter list;
  list.entry(100, {raw_int(4), raw_int(0), raw_int(0), raw_int(0), raw_int(0), raw_int(154)});
  rom.file("data/movie/movielist.bin", list.build());
}

// What the party reads: skill panels and a second inn (the skills' names are
// support/sample_pages.hpp's, the bank's and the recruitment bar's texts
// support/sample_services.hpp's, the default names and the creation's
// keyboard support/sample_creation.hpp's).
void add_party_tables(RomWriter& rom) {
  constexpr std::string_view kLangs[] = {"de", "en", "es", "fr", "it"};
  std::map<std::string, Gpc2Writer> archives;
  const auto put = [&](const std::string& folder, std::string_view lang, std::string_view stem, std::string_view ext,
                       ByteVec bytes) {
    archives[folder].file(fmt::format("{}_{}.{}", stem, lang, ext), std::move(bytes));
  };
  for (const std::string_view lang : kLangs) {
    put("data/scenario/str_in0.gp2", lang, "str_in0", "nat",
        numbered_text_file(game_texts({{0, "Dormir"},
                                       {1, "Se reposer"},
                                       {2, "Partir"},
                                       {1000, "Bienvenue !"},
                                       {1001, "Bonsoir !"},
                                       {1010, "<VAL_1> pièces d'or."},
                                       {1011, "Bonjour !"},
                                       {1020, "Pas assez d'or."},
                                       {1090, "À bientôt."},
                                       {10000, "10"}})));
  }
  for (const auto& [folder, archive] : archives) rom.file(folder, archive.build());
  // Panels: id, tree, points, ability, bonus kind, bonus, field action, 7, 8.
  rom.file("data/prm/skilltable.bin",
           int_table({{102, {1, 15, 10, 0, 2, 5, 0, 0, 0}}, {102, {2, 15, 20, 40, 0, 0, 3, 0, 0}}}));
}

// What the town services read: a second shop (at 150 %) with its lines, the
// shops' labels and a second church (the village's counters' texts are
// support/sample_services.hpp's).
void add_town_tables(RomWriter& rom) {
  constexpr std::string_view kLangs[] = {"de", "en", "es", "fr", "it"};
  std::map<std::string, Gpc2Writer> archives;
  const auto put = [&](const std::string& stem, std::string_view folder, std::string_view lang, std::string_view ext,
                       ByteVec bytes) {
    archives[fmt::format("{}/{}.gp2", folder, stem)].file(fmt::format("{}_{}.{}", stem, lang, ext), std::move(bytes));
  };
  const auto menu_table = [](const std::vector<std::pair<std::uint32_t, std::string>>& rows) {
    CfgBinWriter w;
    for (const auto& [id, text] : rows) w.entry(103, {raw_int(id), raw_str(w.string(game_text(text)))});
    return w.build();
  };
  for (const std::string_view lang : kLangs) {
    put("str_s03", "data/bin/menu", lang, "nat",
        numbered_text_file(game_texts({{1, "Que voulez-vous ?"}, {2, "<VAL_1> pièces d'or ?"}, {6, "Merci !"}})));
    // The shops' commands Buy, Sell and Leave.
    const std::map<std::string_view, std::array<std::string, 3>> commands{{"de", {"Kaufen", "Verkaufen", "Gehen"}},
                                                                          {"en", {"Buy", "Sell", "Leave"}},
                                                                          {"es", {"Comprar", "Vender", "Salir"}},
                                                                          {"fr", {"Acheter", "Vendre", "Partir"}},
                                                                          {"it", {"Compra", "Vendi", "Esci"}}};
    const auto& words = commands.at(lang);
    std::vector<std::pair<std::uint32_t, std::string>> shop{{5, words[0]}, {6, words[1]}, {7, words[2]}};
    for (auto& slot : sample_words(SampleWords::Slots, lang)) shop.push_back(std::move(slot));
    put("bm_shop", "data/bin/menu", lang, "bin", menu_table(shop));
    put("str_ch0", "data/scenario", lang, "nat",
        numbered_text_file(game_texts({{0, "Se confesser"},
                                       {2, "Ressusciter"},
                                       {4, "Lever une malédiction"},
                                       {5, "Partir"},
                                       {15, "maudit"},
                                       {1000, "Bienvenue, mon enfant."},
                                       {1050, "Qui faut-il délivrer ?"},
                                       {1051, "<TARGET> est délivré de la malédiction."},
                                       {1052, "<TARGET> ne porte aucune malédiction."},
                                       {1061, "Il faudra <VAL_1> pièces d'or. D'accord ?"}})));
  }
  for (const auto& [folder, archive] : archives) rom.file(folder, archive.build());
}

// What the field menu reads: its labels, rows and help lines, the
// equipment screen's actions, and the names of the first vocations' titles.
void add_menu_texts(RomWriter& rom) {
  constexpr std::string_view kLangs[] = {"de", "en", "es", "fr", "it"};
  std::map<std::string, Gpc2Writer> archives;
  for (const std::string_view lang : kLangs) {
    std::vector<std::pair<std::uint32_t, std::string>> menu = sample_words(SampleWords::Menu, lang);
    for (auto& row : sample_menu_lines(lang)) menu.push_back(std::move(row));
    archives["data/bin/menu/str_tm.gp2"].file(fmt::format("str_tm_{}.nat", lang), numbered_text_file(game_texts(menu)));
    archives["data/bin/menu/str_eq.gp2"].file(
        fmt::format("str_eq_{}.nat", lang), numbered_text_file(game_texts(sample_words(SampleWords::Equipment, lang))));
    CfgBinWriter maps;
    for (const auto& [id, text] : sample_words(SampleWords::Maps, lang))
      maps.entry(103, {raw_int(id), raw_str(maps.string(game_text(text)))});
    archives["data/bin/menu/tm_st.gp2"].file(fmt::format("tm_st_{}.bin", lang), maps.build());
  }
  // Titles 1 and 2 (2 for a female hero only), the titles book and the news of an award.
  const Said titles[] = {{1, "Vaillant", "Brave Hero", "Tapferer Held", "Valiente", "Valoroso"},
                         {1, "Vaillante", "Brave Heroine", "Tapfere Heldin", "Valiente", "Valorosa"},
                         {2, "Reine des prés", "Meadow Queen", "Wiesenkönigin", "Reina del prado", "Regina dei prati"}};
  const Said award{1,
                   "Pour <ADDRESSEE>, qui ne recule pas.",
                   "For <ADDRESSEE>, who never backs down.",
                   "Für <ADDRESSEE>, der nie zurückweicht.",
                   "Para <ADDRESSEE>, que nunca retrocede.",
                   "Per <ADDRESSEE>, che non indietreggia mai."};
  const Saids book{{0, "Titres :", "Titles:", "Titel:", "Títulos:", "Titoli:"},
                   {100, "Aucun titre", "No title", "Kein Titel", "Ningún título", "Nessun titolo"}};
  const Saids news{
      {100, "<HERO> reçoit le titre « <STR_3> » !", "<HERO> receives the title \"<STR_3>\"!",
       "<HERO> erhält den Titel “<STR_3>”!", "¡<HERO> recibe el título «<STR_3>»!",
       "<HERO> riceve il titolo «<STR_3>»!"},
      {1000, "Porter un titre : menu Divers.", "Wear a title: the Misc. menu.",
       "Einen Titel tragen: Menü Verschiedenes.", "Llevar un título: menú Varios.", "Portare un titolo: menu Varie."}};
  // Quest 3: its name, its offer, its state before it starts and the text of progress 1.
  const Said quest[] = {{3, "Les rats du cellier", "The cellar rats", "Die Kellerratten", "Las ratas de la bodega",
                         "I ratti della cantina"},
                        {3, "Chasser les rats.", "Drive out the rats.", "Die Ratten vertreiben.", "Echar a las ratas.",
                         "Scacciare i ratti."},
                        {3, "Pas encore commencé.", "Not started yet.", "Noch nicht begonnen.", "Aún no empezada.",
                         "Non ancora iniziata."},
                        {3, "<VAL_1> rats chassés sur <VAL_5>.", "<VAL_1> of <VAL_5> rats driven out.",
                         "<VAL_1> von <VAL_5> Ratten vertrieben.", "<VAL_1> de <VAL_5> ratas echadas.",
                         "<VAL_1> ratti scacciati su <VAL_5>."}};
  for (const std::string_view lang : kLangs) {
    const auto text = [&](const Said& said) { return game_text(said.in(lang)); };
    CfgBinWriter names;
    names.entry(103, {raw_int(1), raw_str(names.string(text(titles[0]))), raw_str(names.string(text(titles[1])))});
    names.entry(103, {raw_int(2), raw_str(names.string("")), raw_str(names.string(text(titles[2])))});
    archives["data/bin/ttlname.gp2"].file(fmt::format("ttlname_{}.bin", lang), names.build());
    CfgBinWriter data;
    data.entry(103, {raw_int(1), raw_int(1), raw_int(1), raw_int(0), raw_int(0), raw_str(data.string(text(award)))});
    archives["data/bin/ttldata.gp2"].file(fmt::format("ttldata_{}.bin", lang), data.build());
    archives["data/bin/menu/str_tl.gp2"].file(fmt::format("str_tl_{}.nat", lang),
                                              numbered_text_file(game_texts(rows_in(book, lang))));
    archives["data/bin/menu/str_tg.gp2"].file(fmt::format("str_tg_{}.nat", lang),
                                              numbered_text_file(game_texts(rows_in(news, lang))));
    CfgBinWriter quests;
    quests.entry(103, {raw_int(3), raw_str(quests.string(text(quest[0]))), raw_str(quests.string(text(quest[1]))),
                       raw_str(quests.string(text(quest[2]))), raw_str(quests.string(text(quest[3])))});
    archives["data/scenario/questmsg.gp2"].file(fmt::format("questmsg_{}.bin", lang), quests.build());
  }
  for (const auto& [folder, archive] : archives) rom.file(folder, archive.build());
  CfgBinWriter quest_numbers;
  quest_numbers.entry(104, {raw_int(30), raw_int(3)});
  rom.file("data/scenario/questidtbl.bin", quest_numbers.build());
}

// The battle's number sheets: ten 8 × 16 digits per set (a bar whose height
// grows with the digit) and the tension set's frame.
void add_battle_sprites(RomWriter& rom) {
  for (const std::string_view set : {"damage", "damage_m", "recovery", "recovery_m", "tension"}) {
    SprWriter digits;
    for (std::uint8_t d = 0; d < 10; ++d) {
      std::vector<std::uint8_t> values(8 * 16, 0);
      for (std::size_t y = 15U - d; y < 16; ++y)
        for (std::size_t x = 1; x < 7; ++x) values[y * 8 + x] = 1;
      digits.frame({.width = 8, .height = 16, .parts = {{.x = -4, .y = -8, .height_code = 1, .values = values}}});
    }
    digits.colours({0, 0x7FFF});
    rom.file(fmt::format("data/bin/btarc.nsarc/{}_num.spr", set), digits.build());
  }
  SprWriter frame;
  frame.frame(
      {.width = 16,
       .height = 16,
       .parts = {
           {.x = -8, .y = -8, .width_code = 1, .height_code = 1, .values = std::vector<std::uint8_t>(16 * 16, 1)}}});
  frame.colours({0, 0x03FF});
  rom.file("data/bin/btarc.nsarc/tension_waku.spr", frame.build());
}

}  // namespace

std::vector<std::uint8_t> sample_rom_with_tables() {
  RomWriter rom = sample_writer();
  add_sample_texts(rom);
  add_battle_tables(rom);
  for (auto& [path, bytes] : sample_font_files()) rom.file(path, std::move(bytes));
  for (auto& [path, bytes] : sample_sound_files()) rom.file(path, std::move(bytes));
  for (auto& [path, bytes] : sample_creation_files()) rom.file(path, std::move(bytes));
  for (auto& [path, bytes] : sample_look_files()) rom.file(path, std::move(bytes));
  add_sample_map(rom);
  add_sample_travel(rom);
  add_sample_sky(rom);
  add_world_features(rom);
  add_sample_village(rom);
  add_sample_online_texts(rom);
  add_movies(rom);
  add_sample_grottoes(rom);
  for (auto& [path, bytes] : sample_scene_files()) rom.file(path, std::move(bytes));
  for (auto& [path, bytes] : sample_bone_scene_files()) rom.file(path, std::move(bytes));
  for (auto& [path, bytes] : sample_tale_scene_files()) rom.file(path, std::move(bytes));
  add_party_tables(rom);
  add_town_tables(rom);
  add_menu_texts(rom);
  add_sample_pages(rom);
  for (auto& [path, bytes] : sample_sheet_files()) rom.file(path, std::move(bytes));
  add_battle_sprites(rom);
  add_sample_battle_files(rom);
  for (auto& [path, bytes] : sample_model_files()) rom.file(path, std::move(bytes));
  dress_sample_maps(rom);
  return rom.build();
}

std::vector<std::uint8_t> sample_rom(std::size_t filler_bytes) {
  RomWriter rom = sample_writer();
  constexpr std::size_t kChunk = 64 * 1024;
  // Half the files plain, half LZ10-compressed like most of a real cartridge's.
  const ByteVec plain = sample_binary(kChunk, 12);
  const ByteVec packed = nintendo_file(NintendoKind::Lz10, sample_binary(4 * kChunk, 13));
  std::size_t stored = 0;
  for (std::size_t i = 0; stored < filler_bytes; ++i) {
    const ByteVec& data = i % 2 == 0 ? plain : packed;
    rom.file(fmt::format("data/fill/{:03}/{:05}.bin", i / 256, i), data);
    stored += data.size();
  }
  return rom.build();
}

std::vector<std::uint8_t> mixed_rom(std::size_t divisor) {
  divisor = std::max<std::size_t>(divisor, 1);
  RomWriter rom;
  rom.game_code("YKRP");
  std::vector<ByteVec> plain, lz10, lz11, narcs;
  for (std::uint32_t s = 0; s < 4; ++s) {
    plain.push_back(sample_binary(32 * 1024, 100 + s));
    lz10.push_back(nintendo_file(NintendoKind::Lz10, sample_binary(96 * 1024, 200 + s)));
    lz11.push_back(nintendo_file(NintendoKind::Lz11, sample_text(96 * 1024, 300 + s)));
    NarcWriter narc;
    for (std::uint32_t m = 0; m < 8; ++m)
      narc.file(fmt::format("m{}.bin", m),
                nintendo_file(NintendoKind::Lz10, sample_binary(24 * 1024, 400 + 8 * s + m)));
    narcs.push_back(narc.build());
  }
  for (std::size_t i = 0; i < 5000 / divisor; ++i)
    rom.file(fmt::format("data/plain/{:02}/{:04}.bin", i / 100, i), plain[i % 4]);
  for (std::size_t i = 0; i < 2000 / divisor; ++i)
    rom.file(fmt::format("data/lz10/{:02}/{:04}.bin", i / 100, i), lz10[i % 4]);
  for (std::size_t i = 0; i < 400 / divisor; ++i)
    rom.file(fmt::format("data/lz11/{:02}/{:03}.bin", i / 100, i), lz11[i % 4]);
  for (std::size_t i = 0; i < 300 / divisor; ++i)
    rom.file(fmt::format("data/narc/{:02}/{:03}.narc", i / 100, i), narcs[i % 4]);
  // The code of a cartridge of this size: an ARM9 of 2 MiB, BLZ-compressed
  // with its module parameters, and 120 BLZ-compressed overlays of 64 KiB,
  // every one of which the check decompresses; and a banner.
  rom.title("LUMORA MIXED").maker_code("01").arm9(arm9_stored(2 * 1024 * 1024 / divisor, 19), kParams);
  rom.arm7(sample_binary(128 * 1024 / divisor, 17));
  for (std::uint32_t id = 0; id < 120 / divisor; ++id) {
    const ByteVec code = sample_binary(64 * 1024, 500 + id % 8);
    const ByteVec packed = encode_blz(code, 0x20).value();
    rom.overlay9({id, 0x02100000, static_cast<std::uint32_t>(code.size()), 0x40, 0, 0,
                  0x01000000u | static_cast<std::uint32_t>(packed.size())},
                 packed);
  }
  rom.banner({"ルモラ", "Lumora mixed", "Lumora mixte", "Lumora gemischt", "Lumora misto", "Lumora mixto"}, {},
             banner_bitmap());
  return rom.build();
}

}  // namespace lumo::test
