// The field menu on the sample cartridge's map M01: Menu opens it, keys move
// it, and each command changes the party's records only as it says, moving
// items without creating or losing any.
#include "runtime/field/menu/field_menu_host.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/file.hpp"
#include "runtime/grotto/map_pages.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/town/book.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/fake_party_tables.hpp"
#include "support/game_text.hpp"
#include "support/map_writer.hpp"
#include "support/menu_fixture.hpp"
#include "support/sample_field.hpp"

namespace lumo::field {
namespace {

using party::command::Discard;
using party::command::Equip;
using party::command::Transfer;
using party::command::Unequip;

// The hero's starting weapon (slot 4 of the weapon block), and another.
constexpr std::uint32_t OLD_SWORD = 20004;
constexpr std::uint32_t NEW_SWORD = 20050;
constexpr std::uint32_t HERB = 22001;
constexpr std::uint32_t KEY = 22900;

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The treasure-map page's texts and the map commands' messages, laid over the sample.
test::Files menu_texts() {
  const auto table = [](std::vector<std::pair<std::uint32_t, std::string>> texts) {
    std::vector<formats::Entry> entries;
    for (const auto& [id, text] : texts) entries.push_back(test::entry(1, {test::i(id), test::s(text)}));
    return test::table_bytes(entries);
  };
  return {{"data/bin/menu/tm_st.gp2/tm_st_fr.bin", table({{4, "Cartes"},
                                                          {5, "Par etat"},
                                                          {6, "Par niveau"},
                                                          {17, "Legendes"},
                                                          {7, "Suivre"},
                                                          {8, "Ne plus suivre"},
                                                          {9, "Jeter"},
                                                          {10, "Details"},
                                                          {16, "Annuler"},
                                                          {69, "Carte"}})},
          {"data/bin/menu/tm_12.gp2/tm_12_fr.bin",
           table({{5, "Tu suis <tmap_sec1>."},
                  {14, "Laisser <tmap_sec1> ?<YESNO><YES>Tu laisses <NAME>.<NO>Non"},
                  {7, "Jeter <tmap_sec1> ?<YESNO><YES>Tu jettes <NAME>.<NO>Non"},
                  {15, "Pas pendant <tmap_sec1>."}})}};
}

class FieldMenuHost : public ::testing::Test {
 protected:
  void SetUp() override {
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    tables_.add(OLD_SWORD, 0).add(NEW_SWORD, 0).add(HERB, 8).add(KEY, 9);
    tables_.records[HERB].resale = 1;
    tables_.records[KEY].resale = 0;
    ASSERT_TRUE(s_.start(menu_texts()));
    field_ = &s_.field();
    assets_ = &s_.assets();
    Saved& s = field_->saved();
    s.bag.clear();
    s.pocket = {};
    s.party.clear();
  }

  std::optional<std::string> run(const party::Command& c, std::optional<std::size_t> source = std::nullopt) {
    return menu_command(*field_, kit_, source, c);
  }
  // Every copy the party holds of an item: bag, pockets and worn.
  std::uint32_t held(std::uint32_t id) const {
    const Saved& s = field_->saved();
    std::uint32_t n = party::Bag::from_pairs(s.bag).count(id);
    for (const std::uint32_t p : s.pocket) n += p == id ? 1 : 0;
    for (const std::uint32_t w : party::worn(s.look)) n += w == id ? 1 : 0;
    return n;
  }

  // A file laid over the cartridge's at `path`.
  void put_mod(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const auto at = assets_->mods() / path;
    std::filesystem::create_directories(at.parent_path());
    ASSERT_TRUE(core::write_file(at, bytes));
  }

  test::FakePartyTables tables_;
  test::SampleField s_;
  // The started sample's field and assets.
  Field* field_ = nullptr;
  Assets* assets_ = nullptr;
  map::treasure::Rng rng_ = map::treasure::Rng::seeded(7);
  std::vector<std::size_t> written_;
  bool refuse_ = false;
  JournalWriter writer_ = [this](const save::SaveData&) -> core::Result<void> {
    written_.push_back(written_.size());
    if (refuse_) return std::unexpected(core::Error("disque plein").context("saves/journal1.json"));
    return {};
  };
  MenuKit kit_{tables_, rng_, writer_};
};

TEST_F(FieldMenuHost, MenuOpensWithTheFieldsRecordsAndKeysReachItsCommands) {
  Saved& s = field_->saved();
  s.gold = 1234;
  s.bag = {{HERB, 3}};
  MenuHost host;
  EXPECT_FALSE(update_menu(host, *field_, kit_, test::frame("."))) << "nothing open, nothing pressed";
  field_->outbox().sounds.clear();
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(host.data);
  EXPECT_EQ(field_->outbox().sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 1}})) << "the menu sound";
  EXPECT_EQ(host.data->gold, 1234U);
  ASSERT_EQ(host.data->bag.size(), 1U);
  EXPECT_EQ(host.data->bag[0].id, HERB);
  EXPECT_EQ(host.data->bag[0].count, 3U);
  EXPECT_EQ(host.data->members.size(), 1U) << "the hero alone";
  EXPECT_EQ(host.data->entries.size(), 6U);

  // Misc's last row saves; the note tells how it went, failure included.
  for (const bool refuse : {false, true}) {
    refuse_ = refuse;
    field_->outbox().sounds.clear();
    for (const char key : std::string_view("UUCUC"))
      EXPECT_TRUE(update_menu(host, *field_, kit_, test::frame({&key, 1})));
    const auto& heard = field_->outbox().sounds;
    EXPECT_EQ(std::count(heard.begin(), heard.end(), scene::Sound{scene::sound::Se{100, 5}}), refuse ? 0 : 1)
        << "the journal's sound, once it is written";
    ASSERT_TRUE(host.menu);
    ASSERT_TRUE(host.menu->note) << refuse;
    if (refuse)
      EXPECT_EQ(*host.menu->note, "Journal non enregistré : saves/journal1.json") << "the outermost words only";
    else
      EXPECT_EQ(*host.menu->note, "Journal enregistré.");
    // Back to the main page.
    for (int i = 0; i < 3; ++i) update_menu(host, *field_, kit_, test::frame("X"));
    if (!host.open()) {
      ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
    }
  }
  EXPECT_EQ(written_.size(), 2U);

  // Start closes it from anywhere, and the field has it back.
  EXPECT_TRUE(update_menu(host, *field_, kit_, test::frame("S")));
  EXPECT_FALSE(host.open());
  EXPECT_FALSE(host.data);
  EXPECT_FALSE(update_menu(host, *field_, kit_, test::frame(".")));
}

// Enter presses Confirm and Start together: the field holds Start back
// while it asks Confirm first, then opens the menu itself when Confirm found
// nothing to do. Menu alone still opens it at once.
TEST_F(FieldMenuHost, StartWaitsWhileTheFieldAsksConfirmFirst) {
  MenuHost host;
  EXPECT_FALSE(update_menu(host, *field_, kit_, test::frame("CS"), true));
  EXPECT_FALSE(host.open());
  EXPECT_TRUE(update_menu(host, *field_, kit_, test::frame("M"), true));
  EXPECT_TRUE(host.open());

  MenuHost later;
  field_->outbox().sounds.clear();
  open_main_menu(later, *field_, kit_);
  ASSERT_TRUE(later.open());
  ASSERT_TRUE(later.data);
  EXPECT_EQ(field_->outbox().sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 1}})) << "the menu sound";
  EXPECT_TRUE(update_menu(later, *field_, kit_, test::frame("."))) << "the open menu takes the next frame";
}

TEST_F(FieldMenuHost, ItemsMoveWithoutBeingCreatedOrLost) {
  Saved& s = field_->saved();
  const struct {
    const char* name;
    Pairs bag;
    party::Pocket pocket;
    party::Command command;
    std::optional<std::size_t> source;
    Pairs bag_after;
    party::Pocket pocket_after;
  } rows[] = {
      {"bag to pocket", {{HERB, 2}}, {}, Transfer{HERB, 0}, std::nullopt, {{HERB, 1}}, {HERB}},
      {"pocket to bag", {}, {HERB}, Transfer{HERB, std::nullopt}, 0, {{HERB, 1}}, {}},
      {"a full pocket keeps the bag as it was",
       {{HERB, 1}},
       {KEY, KEY, KEY, KEY, KEY, KEY, KEY, KEY},
       Transfer{HERB, 0},
       std::nullopt,
       {{HERB, 1}},
       {KEY, KEY, KEY, KEY, KEY, KEY, KEY, KEY}},
      {"a full bag kind keeps the pocket as it was",
       {{HERB, 99}},
       {HERB},
       Transfer{HERB, std::nullopt},
       0,
       {{HERB, 99}},
       {HERB}},
      {"an important item is kept", {{KEY, 1}}, {}, Discard{KEY}, std::nullopt, {{KEY, 1}}, {}},
      {"a herb is thrown away", {{HERB, 2}}, {}, Discard{HERB}, std::nullopt, {{HERB, 1}}, {}},
  };
  for (const auto& r : rows) {
    s.bag = r.bag;
    s.pocket = r.pocket;
    run(r.command, r.source);
    EXPECT_EQ(s.bag, r.bag_after) << r.name;
    EXPECT_EQ(s.pocket, r.pocket_after) << r.name;
  }
}

TEST_F(FieldMenuHost, EquipmentChangesRefuseBeforeAPieceWouldBeLost) {
  Saved& s = field_->saved();
  ASSERT_EQ(party::worn_in(tables_, s.look, 0), OLD_SWORD);

  // Room in the bag: the old sword comes off into it.
  s.bag = {{NEW_SWORD, 1}};
  const std::uint32_t before = held(OLD_SWORD) + held(NEW_SWORD);
  run(Equip{0, NEW_SWORD});
  EXPECT_EQ(party::worn_in(tables_, s.look, 0), NEW_SWORD);
  EXPECT_EQ(s.bag, (Pairs{{OLD_SWORD, 1}}));
  EXPECT_EQ(held(OLD_SWORD) + held(NEW_SWORD), before);

  // The bag already holds 99 of the piece that would come off: nothing changes.
  const Pairs full{{NEW_SWORD, 99}, {OLD_SWORD, 1}};
  s.bag = full;
  const Appearance look = s.look;
  run(Equip{0, OLD_SWORD});
  EXPECT_EQ(s.look, look) << "equip refused";
  EXPECT_EQ(s.bag, full);
  run(Unequip{0, 0});
  EXPECT_EQ(s.look, look) << "unequip refused";
  EXPECT_EQ(s.bag, full);

  // With room, unequipping gives the piece back whole.
  s.bag = {};
  run(Unequip{0, 0});
  EXPECT_FALSE(party::worn_in(tables_, s.look, 0));
  EXPECT_EQ(s.bag, (Pairs{{NEW_SWORD, 1}}));

  // A cursed piece stays on.
  s.bag = {{NEW_SWORD, 1}};
  run(Equip{0, NEW_SWORD});
  tables_.cursed_ids.insert(NEW_SWORD);
  s.bag = {{OLD_SWORD, 1}};
  run(Unequip{0, 0});
  EXPECT_EQ(party::worn_in(tables_, s.look, 0), NEW_SWORD);
  run(Equip{0, OLD_SWORD});
  EXPECT_EQ(party::worn_in(tables_, s.look, 0), NEW_SWORD);
  EXPECT_EQ(s.bag, (Pairs{{OLD_SWORD, 1}}));
}

TEST_F(FieldMenuHost, SortSwapAndQuitChangeOnlyWhatTheySay) {
  Saved& s = field_->saved();
  s.bag = {{KEY, 1}, {HERB, 5}};
  run(party::command::Swap{KEY, HERB});
  EXPECT_EQ(s.bag, (Pairs{{HERB, 5}, {KEY, 1}}));
  run(party::command::Swap{KEY, 12345});
  EXPECT_EQ(s.bag, (Pairs{{HERB, 5}, {KEY, 1}})) << "a missing item swaps nothing";
  run(party::command::Sort{false});
  EXPECT_EQ(s.bag.size(), 2U);
  EXPECT_EQ(party::Bag::from_pairs(s.bag).count(HERB), 5U);
  EXPECT_EQ(party::Bag::from_pairs(s.bag).count(KEY), 1U);
  EXPECT_FALSE(field_->outbox().quit);
  run(party::command::Quit{});
  EXPECT_TRUE(field_->outbox().quit);
}

TEST_F(FieldMenuHost, TravelIsRefusedWithoutUsingAnything) {
  Saved& s = field_->saved();
  s.bag = {{party::CHIMAERA_WING, 1}};
  const auto said = run(party::command::Zoom{std::nullopt, std::nullopt});
  EXPECT_TRUE(said);
  EXPECT_EQ(s.bag, (Pairs{{party::CHIMAERA_WING, 1}}));
  EXPECT_FALSE(field_->outbox().pending);
  run(party::command::UseNow{party::EVAC_BELL});
  EXPECT_FALSE(field_->outbox().pending);
}

TEST_F(FieldMenuHost, HealingSpendsWhatItSaysAndNoMore) {
  // The hero (vocation 0 before his fall): 60 HP, 20 MP, mending 50.
  tables_.level_rows[0] = {battle::data::LevelRow{0, 10, 10, 10, 10, 10, 10, 50, 60, 20, 0}};
  Saved& s = field_->saved();
  ASSERT_EQ(member_fighter(*field_, tables_, 0).max_hp, 60);
  // The sample cartridge's spell 12 heals hit points for 3 MP.
  const struct {
    const char* name;
    std::int32_t hp, mp;
    std::int32_t mp_after;
    bool healed;
  } rows[] = {
      {"hurt", 10, 20, 17, true},
      {"full: the spell is cast for nothing", 60, 20, 17, false},
      {"too few MP: nothing happens", 10, 2, 2, false},
  };
  for (const auto& r : rows) {
    s.hp = r.hp;
    s.mp = r.mp;
    const auto said = run(party::command::Cast{0, 12, 0});
    EXPECT_TRUE(said) << r.name;
    const battle::Fighter f = member_fighter(*field_, tables_, 0);
    EXPECT_EQ(f.mp, r.mp_after) << r.name;
    EXPECT_EQ(f.hp > r.hp, r.healed) << r.name;
    EXPECT_LE(f.hp, 60) << r.name;
  }

  // The herb is used up only when it heals.
  for (const std::int32_t hp : {10, 60}) {
    s.hp = hp;
    s.bag = {{1, 2}};
    run(party::command::Use{1, 0});
    const bool healed = member_fighter(*field_, tables_, 0).hp > hp;
    EXPECT_EQ(party::Bag::from_pairs(s.bag).count(1), healed ? 1U : 2U) << hp;
    if (hp == 60) {
      EXPECT_FALSE(healed);
    }
  }
}

TEST_F(FieldMenuHost, TheSkillSeedNeverLowersThePool) {
  constexpr std::uint32_t SKILL_SEED = 22053;
  tables_.add(SKILL_SEED, 8);
  const struct { std::uint32_t pool, after; } rows[] = {{10, 12}, {2599, 2600}, {2600, 2600}, {3000, 3000}};
  Saved& s = field_->saved();
  for (const auto& r : rows) {
    s.skills.pool = r.pool;
    s.bag = {{SKILL_SEED, 2}};
    run(party::command::Use{SKILL_SEED, 0});
    EXPECT_EQ(s.skills.pool, r.after) << r.pool;
    EXPECT_EQ(party::Bag::from_pairs(s.bag).count(SKILL_SEED), 1U) << r.pool << ": the seed is eaten all the same";
  }
}

TEST_F(FieldMenuHost, TheBagsDetailsPanelHoldsTheItemsLines) {
  constexpr std::uint32_t BLADE = 20060, BUCKLER = 20061, SALVE = 22060, NAMELESS = 22777;
  constexpr std::uint32_t RESALE = 1U << 12;
  test::ItemTablesWriter items;
  // The equipment word: attack in bits 0-9, defense in 10-19, the sheet's letter in 20-27.
  items.item({.id = BLADE, .bits = 0 | RESALE, .equipment = 12U | (std::uint32_t{'w'} << 20), .sell = 75})
      .item({.id = BUCKLER, .bits = 1, .equipment = (4U << 10) | (std::uint32_t{'s'} << 20), .sell = 30})
      .item({.id = SALVE, .bits = 8 | RESALE, .sell = 4});
  const auto put = [&](const std::string& path, const std::vector<std::uint8_t>& bytes) { put_mod(path, bytes); };
  for (const auto& [path, bytes] : items.files("fr")) put(path, bytes);
  put("data/prm/itemexpl.gp2/itemexpl_fr.nat",
      test::numbered_text_file(test::game_texts({{BLADE, "Une lame\nfine"}, {SALVE, "Soigne\\nun peu"}})));
  put("data/bin/menu/str_tm.gp2/str_tm_fr.nat",
      test::numbered_text_file(test::game_texts({{4352, "Attaque"}, {4353, "Défense"}})));
  tables_.add(BLADE, 0).add(BUCKLER, 1).add(SALVE, 8);
  tables_.records[BLADE].resale = 1;
  tables_.records[BLADE].sell = 75;
  tables_.records[BUCKLER].sell = 30;  // resale 0: never sold back
  tables_.records[SALVE].resale = 1;
  tables_.records[SALVE].sell = 4;
  battle::data::ItemLook look{};
  look[5] = 999U | (7U << 10);  // no man's model: the second number
  tables_.looks[BLADE] = look;

  Saved& s = field_->saved();
  s.party.push_back(party::Member::make("Ina", true, 0, Appearance::initial()));
  s.bag = {{BLADE, 1}, {BUCKLER, 2}, {SALVE, 3}, {NAMELESS, 1}};
  const party::MenuData d = menu_data(*field_, tables_);
  ASSERT_EQ(d.bag.size(), 4U);
  const std::string wearers = "Peut s'en équiper : " + s.hero_name + ", Ina";
  const struct {
    const char* name;
    std::vector<std::string> about;
    std::optional<party::ItemIcon> icon;
  } rows[] = {
      {"a weapon with its description, attack, wearers and price",
       {"Une lame fine", "", "Attaque +12", wearers, "Revente : 75 G"},
       party::ItemIcon{"w", 7}},
      {"a shield without description that never sells", {"", "Défense +4", wearers}, std::nullopt},
      {"a common item: its description on one line and its price", {"Soigne un peu", "Revente : 4 G"}, std::nullopt},
      {"an item the tables do not know", {}, std::nullopt},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    EXPECT_EQ(d.bag[k].about, rows[k].about) << rows[k].name;
    EXPECT_EQ(d.bag[k].icon, rows[k].icon) << rows[k].name;
  }
  EXPECT_EQ(d.bag[1].count, 2U);
  EXPECT_EQ(d.bag[3].name, "objet 22777");
  EXPECT_EQ(d.bag[3].category, 8U);
}

// The Map key on the hero's row of the items page opens the hero's card in
// two panes: its eight worn pieces with their icons, the level in the footer.
TEST_F(FieldMenuHost, TheMembersCardShowsItsPiecesIconsAndLevel) {
  constexpr std::uint32_t BLADE = 20060;
  test::ItemTablesWriter items;
  items.item({.id = BLADE, .bits = 0, .equipment = 12U | (std::uint32_t{'w'} << 20), .sell = 75});
  for (const auto& [path, bytes] : items.files("fr")) put_mod(path, bytes);
  tables_.add(BLADE, 0);
  battle::data::ItemLook look{};
  look[5] = 7U;
  tables_.looks[BLADE] = look;
  tables_.names[BLADE] = "Lame";
  Saved& s = field_->saved();
  s.look.weapon = 0;  // the old sword put away
  s.look.worn = {BLADE};
  MenuHost host;
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
  update_menu(host, *field_, kit_, test::frame("C"));  // the items page, on the hero
  update_menu(host, *field_, kit_, test::frame("P"));
  const party::MenuView v = menu_view_of(host);
  ASSERT_TRUE(v.details);
  const party::Details& card = *v.details;
  EXPECT_EQ(card.title, s.hero_name);
  ASSERT_EQ(card.rows.size(), 8U);
  EXPECT_EQ(card.rows[0], (party::DetailRow{"Lame", party::ItemIcon{"w", 7}})) << "the weapon, with its icon";
  EXPECT_EQ(card.rows[1], (party::DetailRow{"—", std::nullopt})) << "no shield";
  EXPECT_EQ(card.footer, "Niveau");
  ASSERT_TRUE(host.data);
  EXPECT_EQ(card.footer_number, host.data->members[0].level);
  EXPECT_GT(card.footer_number, 0U);
}

TEST_F(FieldMenuHost, TheMemberSheetHoldsItsStatusTopScreenAndSpellLines) {
  put_mod("data/bin/menu/str_tm.gp2/str_tm_fr.nat",
          test::numbered_text_file(
              test::game_texts({{2100, "Aventurier"}, {4352, "Attaque"}, {4353, "Défense"}, {4354, "Agilité"}})));
  put_mod("data/prm/actexp.gp2/actexp_fr.nat", test::numbered_text_file(test::game_texts({{12, "Soigne\nun allié"}})));
  tables_.spell_rows[0] = {{1, 12}};
  Saved& s = field_->saved();
  s.look.skyborn = true;  // the hero before the fall: vocation 0
  const battle::data::LevelRow first{0, 10, 10, 10, 10, 10, 10, 50, 60, 20, 0};
  battle::data::LevelRow second = first;
  second[0] = 25;
  const struct {
    const char* name;
    std::vector<battle::data::LevelRow> levels;
    bool next;  // the next level, at 25 experience points
  } rows[] = {
      {"a level ahead", {first, second}, true},
      {"at the last level", {first}, false},
  };
  for (const auto& r : rows) {
    tables_.level_rows[0] = r.levels;
    const battle::Fighter f = member_fighter(*field_, tables_, 0);
    const party::MenuMember m = menu_data(*field_, tables_).members.at(0);
    const std::vector<std::string> stats{f.name,
                                         fmt::format("Niv. {}", f.level),
                                         fmt::format("PV {} / {}", f.hp, f.max_hp),
                                         fmt::format("PM {} / {}", f.mp, f.max_mp),
                                         fmt::format("Attaque {}", f.attack),
                                         fmt::format("Défense {}", f.defense),
                                         fmt::format("Agilité {}", f.agility),
                                         fmt::format("Adresse {}", f.deftness),
                                         fmt::format("Puiss. magique {}", f.might),
                                         fmt::format("Soins magiques {}", f.mending),
                                         fmt::format("Exp. {}", f.exp)};
    EXPECT_EQ(m.stats, stats) << r.name;
    std::vector<std::string> details{"Aventurier", stats[2], stats[3], stats[10]};
    if (r.next) details.push_back(fmt::format("Niveau suivant : {}", 25 - f.exp));
    details.insert(details.end(), {"", stats[4], stats[5], stats[6], stats[7], stats[8], stats[9]});
    EXPECT_EQ(m.details, details) << r.name;
    ASSERT_EQ(m.spells.size(), m.spell_about.size()) << r.name;
    const auto heal = std::ranges::find(m.spells, 12U, &party::MenuSpell::number);
    ASSERT_NE(heal, m.spells.end()) << r.name;
    EXPECT_EQ(m.spell_about[static_cast<std::size_t>(heal - m.spells.begin())],
              (std::vector<std::string>{"Soigne un allié"}))
        << r.name;
  }
}

// The spells a sheet lists: the fighter's own, then what the story taught
// the hero (place 1 of the sample's spell list teaches Soin, 12), then the
// field actions of the skill panels learned; only actions usable outside
// battle that heal or are field spells, each once.
TEST_F(FieldMenuHost, TheSheetListsTheSpellsTheStoryTaughtAndTheSkillPanelsGive) {
  constexpr std::uint32_t SOIN = 12, STRIKE = 40, INVISIBILITY = 217;
  const auto panel = [](std::uint8_t tree, std::uint32_t points, std::uint32_t action) {
    party::SkillPanel p;
    p.tree = tree;
    p.points = points;
    p.field_action = action;
    return p;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::int32_t, std::int32_t>> spell_rows;  // the hero's vocation 0
    std::set<std::int32_t> learned;
    std::vector<party::SkillPanel> panels;
    std::vector<std::uint32_t> hero;
  };
  const std::vector<Case> cases{
      {"taught by the story", {}, {1}, {}, {SOIN}},
      {"taught and known", {{1, SOIN}}, {1}, {}, {SOIN}},
      {"a place that teaches nothing", {}, {7}, {}, {}},
      {"from the panels",
       {},
       {1},
       {panel(15, 5, INVISIBILITY), panel(15, 5, STRIKE), panel(15, 50, 0)},
       {SOIN, INVISIBILITY}},
      {"a panel not reached", {}, {}, {panel(15, 11, INVISIBILITY)}, {}},
      {"a panel's spell already known", {}, {1}, {panel(15, 1, SOIN)}, {SOIN}},
  };
  Saved& s = field_->saved();
  s.look.skyborn = true;
  s.skills.trees[15] = 10;
  s.party.push_back(party::Member::make("Lia", true, 1, Appearance::initial()));
  for (const Case& c : cases) {
    tables_.spell_rows[0] = c.spell_rows;
    tables_.spell_rows[1] = {};
    tables_.panel_list = c.panels;
    field_->progress().learned = c.learned;
    const auto members = menu_data(*field_, tables_).members;
    ASSERT_EQ(members.size(), 2U);
    std::vector<std::uint32_t> listed;
    for (const party::MenuSpell& m : members[0].spells) listed.push_back(m.number);
    EXPECT_EQ(listed, c.hero) << c.what;
    EXPECT_EQ(members[0].spells.size(), members[0].spell_about.size()) << c.what;
    for (const party::MenuSpell& m : members[1].spells)
      EXPECT_NE(m.number, SOIN) << c.what << ": the story teaches the hero alone";
  }
}

TEST_F(FieldMenuHost, TheMenuShowsTheCartridgesWordsTitlesAndQuests) {
  Saved& s = field_->saved();
  s.accolades.earned = {1, 2, 9};
  // Quest 30 is written as quest 3 in the texts; quest 99 has none.
  field_->progress().quest_log = {{30, 1, 0, {2, 150, 0, 0, 0, 0}}, {99, 0, 0, {}}};
  field_->progress().global.insert(3076);
  MenuHost host;
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
  const party::MenuData& d = *host.data;
  EXPECT_EQ(d.entries, (std::vector<std::string>{"Objets", "Équipement", "Statut", "Sorts", "Livres", "Divers"}));
  EXPECT_EQ(d.slots[0], "Arme");
  EXPECT_EQ(d.slots[4], "Tête");
  EXPECT_EQ(d.labels.bag, "Sac");
  EXPECT_EQ(d.labels.equip, "Équiper");
  EXPECT_EQ(d.misc[0], "Compétences");
  // The wearable titles follow the hero's sex; none is worn.
  const bool female = s_.look.female();
  const std::vector<std::string> worn_names =
      female ? std::vector<std::string>{"Vaillante", "Reine des prés"} : std::vector<std::string>{"Vaillant"};
  ASSERT_EQ(d.titles.size(), 1 + worn_names.size());
  EXPECT_EQ(std::vector<std::string>(d.titles.begin() + 1, d.titles.end()), worn_names);
  EXPECT_EQ(d.worn_title, 0U);
  // The monster book first; the titles book counts the titles with a name
  // and opens on their description; no recipe is known: no alchemy book.
  ASSERT_EQ(host.menu->books.size(), 2U);
  EXPECT_FALSE(host.menu->books[0].entries.empty()) << "the sample's monsters";
  const party::MenuBook& book = host.menu->books[1];
  EXPECT_EQ(book.title, "Titres");
  EXPECT_EQ(book.lead, (std::vector<std::string>{fmt::format("Titres : {}", worn_names.size())}));
  ASSERT_FALSE(book.entries.empty());
  ASSERT_EQ(book.entries[0].lines.size(), 1U);
  EXPECT_EQ(book.entries[0].lines[0].text, "Pour Ayla, qui ne recule pas.");
  // The journal: progress 1's text, its untracked counters as the first two, 150 shown as 99.
  ASSERT_EQ(d.quests.size(), 1U);
  EXPECT_EQ(d.quests[0].name, "Les rats du cellier");
  EXPECT_EQ(d.quests[0].progress, "2 rats chassés sur 99.");
  // A guest in another player's world reads neither the journal nor the story page.
  field_->home_world = KeptWorld{};
  field_->progress().summary = 0;
  const party::MenuData guest = menu_data(*field_, tables_, &host.titles);
  EXPECT_TRUE(guest.quests.empty());
  EXPECT_TRUE(guest.story.summary.empty());
  EXPECT_TRUE(guest.story.place.empty());
  EXPECT_FALSE(guest.titles.empty()) << "the other pages are filled";
  field_->home_world.reset();
  // Flag 3076 teaches attitude 1.
  EXPECT_NE(d.attitudes.known & 1U, 0U);
  EXPECT_EQ(known_attitudes({}) & 1U, 0U);

  // Wearing the first earned title, then the vocation's again.
  MenuKit kit = kit_;
  kit.titles = &host.titles;
  menu_command(*field_, kit, std::nullopt, party::command::WearTitle{1});
  EXPECT_EQ(s.accolades.worn, 1);
  EXPECT_EQ(menu_data(*field_, tables_, &host.titles).worn_title, 1U);
  menu_command(*field_, kit, std::nullopt, party::command::WearTitle{7});
  EXPECT_EQ(s.accolades.worn, 1) << "past the list: nothing changes";
  menu_command(*field_, kit, std::nullopt, party::command::WearTitle{0});
  EXPECT_FALSE(s.accolades.worn);
}

TEST_F(FieldMenuHost, TitleNewsWaitsForAFreeFieldAndShowsOnePageALine) {
  MenuHost host;
  Talk talk;
  EXPECT_FALSE(show_title_news(host, talk, "Ayla")) << "no news";
  host.title_news = {"Une nouvelle.", "Une autre."};
  talk.dialogue = Dialogue::make("Bonjour.", "Ayla");
  EXPECT_FALSE(show_title_news(host, talk, "Ayla")) << "a window is open";
  talk.dialogue.reset();
  ASSERT_TRUE(show_title_news(host, talk, "Ayla"));
  ASSERT_TRUE(talk.dialogue);
  EXPECT_EQ(talk.dialogue->pages.size(), 2U);
  EXPECT_TRUE(host.title_news.empty());

  // Items held count as discovered when the titles are judged.
  field_->saved().bag = {{HERB, 2}};
  title_facts(*field_, tables_);
  EXPECT_TRUE(field_->saved().accolades.records.discovered.contains(HERB));
}

TEST_F(FieldMenuHost, TheOnlineCommandAsksForThePortalCounter) {
  field_->saved().online_unlocked = true;
  MenuHost host;
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
  // The system row (the last), then its second row.
  for (const char key : std::string_view("UCDC")) update_menu(host, *field_, kit_, test::frame({&key, 1}));
  EXPECT_FALSE(host.open());
  EXPECT_TRUE(host.portal_asked);
}

TEST_F(FieldMenuHost, TheSkillScreenOpensFromMiscAndHandsTheSkillsBack) {
  Saved& s = field_->saved();
  s.skills.pool = 12;
  MenuHost host;
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
  // Main row 5 (Misc), then its row 0.
  for (const char key : std::string_view("UUCC")) update_menu(host, *field_, kit_, test::frame({&key, 1}));
  ASSERT_TRUE(host.skills);
  const party::MenuView v = menu_view_of(host);
  EXPECT_EQ(v.rubric, 5U);
  EXPECT_FALSE(v.entries.empty());
  EXPECT_EQ(v.entries[0].text.find(s.hero_name), 0U) << v.entries[0].text;
  // Leaving the member list closes the screen; the menu stays.
  update_menu(host, *field_, kit_, test::frame("X"));
  EXPECT_FALSE(host.skills);
  EXPECT_TRUE(host.open());
  EXPECT_EQ(s.skills.pool, 12U);
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

grotto::TreasureMap treasure(std::uint8_t state, std::string discoverer) {
  grotto::TreasureMap m;
  m.state = state;
  m.quality = 30;
  m.seed = 77;
  m.location = 1;
  m.discoverer = std::move(discoverer);
  return m;
}

// The discoverers of the list, in order, and the chosen maps' indexes.
std::vector<std::string> finders(const Saved& s) {
  std::vector<std::string> out;
  for (const grotto::TreasureMap& m : s.treasure_maps.maps) out.push_back(m.discoverer);
  return out;
}
std::vector<std::size_t> chosen(const Saved& s) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.treasure_maps.maps.size(); ++i)
    if (s.treasure_maps.maps[i].chosen) out.push_back(i);
  return out;
}

TEST_F(FieldMenuHost, TreasureMapCommandsKeepTheListAndTheRunInStep) {
  Saved& s = field_->saved();
  s.treasure_maps.maps = {treasure(3, "A"), treasure(1, "B"), treasure(2, "C"), treasure(1, "D")};
  MenuRecords records;
  grotto::GrottoField grotto;
  records.grotto = &grotto;
  kit_.records = &records;
  // The maps are alike: one name for all, from the sample's grotto tables.
  const std::string name =
      grotto::treasure_map_name(grotto::map_texts(*assets_, nullptr, "fr"), s.treasure_maps.maps[0]);
  ASSERT_FALSE(name.empty());
  using party::command::ChooseMap;
  using party::command::DiscardMap;
  using party::command::SortMaps;
  using party::command::StopMap;
  const struct {
    party::Command command;
    std::optional<std::size_t> run;  // a grotto run on this map index, before the command
    std::optional<std::string> line;
    std::vector<std::string> list;
    std::vector<std::size_t> chosen;
    std::optional<std::size_t> run_after;
  } rows[] = {
      {ChooseMap{1}, {}, "Tu suis " + name + ".", {"A", "B", "C", "D"}, {1}, {}},
      {ChooseMap{2}, {}, "Tu suis " + name + ".", {"A", "B", "C", "D"}, {2}, {}},
      {ChooseMap{4}, {}, {}, {"A", "B", "C", "D"}, {2}, {}},
      {DiscardMap{2}, {}, {}, {"A", "B", "C", "D"}, {2}, {}},
      {DiscardMap{9}, {}, {}, {"A", "B", "C", "D"}, {2}, {}},
      // During a run: no other map is followed; stopping is allowed.
      {ChooseMap{0}, 2, {}, {"A", "B", "C", "D"}, {2}, 2},
      {StopMap{}, 2, "Tu laisses " + name + ".", {"A", "B", "C", "D"}, {}, 2},
      {StopMap{}, 2, {}, {"A", "B", "C", "D"}, {}, 2},
      // The run's own map is never thrown away, followed or not; an earlier
      // one is, and the run keeps its map.
      {DiscardMap{2}, 2, {}, {"A", "B", "C", "D"}, {}, 2},
      {DiscardMap{0}, 2, "Tu jettes " + name + ".", {"B", "C", "D"}, {}, 1},
      {DiscardMap{2}, 1, "Tu jettes " + name + ".", {"B", "C"}, {}, 1},
  };
  for (const auto& r : rows) {
    if (r.run) {
      grotto.run.emplace();
      grotto.run->map_index = *r.run;
    } else {
      grotto.run.reset();
    }
    SCOPED_TRACE(::testing::PrintToString(r.list));
    EXPECT_EQ(run(r.command), r.line);
    EXPECT_EQ(finders(s), r.list);
    EXPECT_EQ(chosen(s), r.chosen);
    if (r.run_after) {
      ASSERT_TRUE(grotto.run);
      EXPECT_EQ(grotto.run->map_index, *r.run_after);
    }
  }

  // A received map waiting for room enters the list when one is thrown away.
  grotto.run.reset();
  records.pending_map = treasure(1, "E");
  EXPECT_TRUE(run(DiscardMap{0}));
  EXPECT_EQ(finders(s), (std::vector<std::string>{"C", "E"}));
  EXPECT_FALSE(records.pending_map);

  // The sort cycles 0, 1, 2, 0 with the menu sound; order 2 and 0 put the
  // maps by state (legendary ones first for 2); during a run nothing moves.
  s.treasure_maps.maps = {treasure(3, "A"), treasure(1, "B"), treasure(2, "C")};
  const struct {
    std::uint8_t order;
    std::vector<std::string> list;
  } sorts[] = {{1, {"A", "B", "C"}}, {2, {"B", "C", "A"}}, {0, {"B", "C", "A"}}};
  for (const auto& r : sorts) {
    field_->outbox().sounds.clear();
    EXPECT_FALSE(run(SortMaps{}));
    EXPECT_EQ(records.map_sort, r.order);
    EXPECT_EQ(finders(s), r.list);
    EXPECT_EQ(field_->outbox().sounds, (std::vector<scene::Sound>{scene::sound::Se{100, 1}}));
  }
  grotto.run.emplace();
  field_->outbox().sounds.clear();
  s.treasure_maps.maps = {treasure(3, "A"), treasure(1, "B")};
  run(SortMaps{});
  EXPECT_EQ(records.map_sort, 0);
  EXPECT_EQ(finders(s), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(field_->outbox().sounds.empty());
}

TEST_F(FieldMenuHost, TheMapPageIsFollowedFromTheMenuAndShowsItsCard) {
  Saved& s = field_->saved();
  s.treasure_maps.maps = {treasure(2, "Ana"), treasure(1, "Bo")};
  s.treasure_maps.maps[1].conqueror = "Cy";
  MenuHost host;
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
  ASSERT_TRUE(host.data);
  const party::MenuData& d = *host.data;
  ASSERT_EQ(d.maps.size(), 2U);
  EXPECT_EQ(d.map_texts.title, "Cartes");
  EXPECT_EQ(d.map_texts.count, "Par etat") << "the sort order's label";
  EXPECT_EQ(d.map_texts.follow, "Suivre");
  EXPECT_EQ(d.map_texts.stop, "Ne plus suivre");
  EXPECT_EQ(d.map_texts.discard, "Jeter");
  EXPECT_EQ(d.map_texts.details, "Details");
  EXPECT_EQ(d.map_texts.cancel, "Annuler");
  EXPECT_FALSE(d.map_texts.refusal) << "no run under way";
  // The menu sorted the list by state as it opened: the new map first.
  EXPECT_EQ(finders(s), (std::vector<std::string>{"Bo", "Ana"}));
  EXPECT_EQ(d.maps[0].card.texts, (std::array<std::string, 2>{"Bo", "Cy"}));
  const grotto::MapTexts texts = grotto::map_texts(*assets_, nullptr, "fr");
  const grotto::MapTitle title = grotto::treasure_map_title(texts, s.treasure_maps.maps[1]);
  EXPECT_EQ(d.maps[1].card.name, title.name);
  EXPECT_EQ(d.maps[1].card.second, title.level_text);
  EXPECT_EQ(d.maps[1].name, title.name + "  " + title.level_text);
  const std::string name = grotto::treasure_map_name(texts, s.treasure_maps.maps[1]);
  EXPECT_FALSE(d.maps[1].card.number) << "a grotto map shows no turns";
  EXPECT_FALSE(d.maps[1].followed);
  EXPECT_NE(d.maps[0].mark, d.maps[1].mark) << "new and discovered maps are told apart";
  EXPECT_EQ(d.maps[1].discard_question, "Jeter " + name + " ?");

  // Items, the bag, the map row (the fourth), the second map, Follow.
  for (const char key : std::string_view("CDCDDDCDCC")) update_menu(host, *field_, kit_, test::frame({&key, 1}));
  ASSERT_TRUE(host.menu);
  ASSERT_TRUE(host.menu->note);
  EXPECT_EQ(*host.menu->note, "Tu suis " + name + ".");
  EXPECT_EQ(chosen(s), (std::vector<std::size_t>{1}));
  ASSERT_TRUE(host.data);
  EXPECT_TRUE(host.data->maps[1].followed) << "the snapshot was rebuilt";
  // The note dismissed, the Map key opens the card of the map under the cursor.
  update_menu(host, *field_, kit_, test::frame("C"));
  host.menu->pages.back().cursor = 1;
  update_menu(host, *field_, kit_, test::frame("P"));
  const party::MenuView v = menu_view_of(host);
  ASSERT_TRUE(v.details);
  ASSERT_TRUE(v.details->map);
  EXPECT_EQ(v.details->map->texts[0], "Ana");
}

TEST_F(FieldMenuHost, TheBooksPageHoldsTheTownsCatalogues) {
  // A catalogue's pages become entries, its rows lines, an unseen row disabled.
  town::BookCatalogue c{
      "Monstres", {"Vaincus : 1"}, {{"Tous", {{"001 gluant", {"PV 12"}, true}, {"002 ???", {}, false}}}}};
  const party::MenuBook b = menu_book(c);
  EXPECT_EQ(b.title, "Monstres");
  EXPECT_EQ(b.lead, (std::vector<std::string>{"Vaincus : 1"}));
  ASSERT_EQ(b.entries.size(), 1U);
  EXPECT_EQ(b.entries[0].text, "Tous");
  ASSERT_EQ(b.entries[0].lines.size(), 2U);
  EXPECT_EQ(b.entries[0].lines[0].help, (std::vector<std::string>{"PV 12"}));
  EXPECT_TRUE(b.entries[0].lines[0].enabled);
  EXPECT_FALSE(b.entries[0].lines[1].enabled);

  // Opening: the monster book always; the alchemy book once a recipe is known.
  for (const bool recipe : {false, true}) {
    field_->progress().recipes.clear();
    if (recipe) field_->progress().recipes.insert(1);
    MenuHost host;
    ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
    ASSERT_TRUE(host.menu);
    EXPECT_EQ(host.menu->books.size(), recipe ? 2U : 1U) << "no title earned";
    EXPECT_TRUE(host.bestiary) << "the entries are kept";
  }
}

TEST_F(FieldMenuHost, ProfileOpensTheEditorOnTheOwnCardElseTheDefault) {
  Saved& s = field_->saved();
  MenuRecords records;
  kit_.records = &records;
  const struct {
    std::uint8_t face;
    std::optional<std::vector<std::uint8_t>> own;
    std::array<std::uint8_t, 8> head;
    bool female;
  } rows[] = {
      {3, {}, DEFAULT_CARD_MALE, false},
      {12, {}, DEFAULT_CARD_FEMALE, true},
      {3, std::vector<std::uint8_t>(123, 7), DEFAULT_CARD_MALE, false},  // too short: the default
      {12, std::vector<std::uint8_t>(130, 9), {9, 9, 9, 9, 9, 9, 9, 9}, true},
  };
  for (const auto& r : rows) {
    s.look.face = r.face;
    s.rencontre.card.reset();
    if (r.own) s.rencontre.card = core::json::Hex{*r.own};
    records.profile.reset();
    EXPECT_FALSE(run(party::command::Profile{}));
    ASSERT_TRUE(records.profile);
    EXPECT_EQ(records.profile->female, r.female);
    EXPECT_TRUE(std::equal(r.head.begin(), r.head.end(), records.profile->card.begin()));
    const bool rest_zero = std::all_of(records.profile->card.begin() + 8, records.profile->card.end(),
                                       [](std::uint8_t b) { return b == 0; });
    EXPECT_EQ(rest_zero, !r.own || r.own->size() < 124) << "a default card is zero past its head";
  }
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

// The menu's Profile command opens the card editor over the menu at the next
// frame; cancelled, it closes and the player's card stays as it was.
TEST_F(FieldMenuHost, TheProfileCommandOpensTheCardEditorOverTheMenu) {
  MenuHost host;
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame("M")));
  const auto card = field_->saved().rencontre.card;
  MenuKit kit = kit_;
  kit.records = &host.records;
  EXPECT_FALSE(menu_command(*field_, kit, std::nullopt, party::command::Profile{}));
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame(".")));
  ASSERT_TRUE(host.profile) << "the editor runs over the menu";
  for (int k = 0; k < 20 && host.profile; ++k) update_menu(host, *field_, kit_, test::frame("X"));
  EXPECT_FALSE(host.profile);
  EXPECT_TRUE(host.open()) << "the menu is still there under it";
  EXPECT_EQ(field_->saved().rencontre.card, card);
}

// The guest-room keeper's editor: over a menu of its own, which closes with it.
TEST_F(FieldMenuHost, TheKeepersCardEditorClosesWithItsMenu) {
  MenuHost host;
  open_card_editor(host, *field_, kit_);
  ASSERT_TRUE(host.open());
  ASSERT_TRUE(update_menu(host, *field_, kit_, test::frame(".")));
  ASSERT_TRUE(host.profile) << "the editor runs at once";
  for (int k = 0; k < 20 && host.profile; ++k) update_menu(host, *field_, kit_, test::frame("X"));
  EXPECT_FALSE(host.profile);
  EXPECT_FALSE(host.open()) << "no menu is left behind";
}

}  // namespace
}  // namespace lumo::field

namespace lumo::field {
namespace {

// Invisibility and the holy water make the party unseen for 300 s, except on
// the maps where stealth cannot hold: there the MP stay and the water is kept.
TEST_F(FieldMenuHost, InvisibilityAndHolyWaterHideThePartyWhereStealthHolds) {
  tables_.level_rows[0] = {battle::data::LevelRow{0, 10, 10, 10, 10, 10, 10, 50, 60, 20, 0}};
  Saved& s = field_->saved();
  const struct {
    const char* name;
    std::int32_t map;
    bool hidden;
  } rows[] = {{"on the village", 2, true}, {"on the ocean", 10000, false}, {"in the express car", 6401, false}};
  for (const auto& r : rows) {
    field_->per_map().map_id = r.map;
    field_->stealth.reset();
    s.mp = 20;
    EXPECT_TRUE(run(party::command::Cast{0, 217, std::nullopt})) << r.name;
    EXPECT_EQ(member_fighter(*field_, tables_, 0).mp, r.hidden ? 18 : 20) << r.name;
    EXPECT_EQ(field_->stealth.has_value(), r.hidden) << r.name;
    if (field_->stealth) {
      EXPECT_EQ(field_->stealth->left, STEALTH_TIME) << r.name;
      EXPECT_FALSE(field_->stealth->holy_water) << r.name;
    }

    field_->stealth.reset();
    s.bag = {{party::HOLY_WATER, 1}};
    EXPECT_TRUE(run(party::command::UseNow{party::HOLY_WATER})) << r.name;
    EXPECT_EQ(held(party::HOLY_WATER), r.hidden ? 0U : 1U) << r.name;
    ASSERT_EQ(field_->stealth.has_value(), r.hidden) << r.name;
    if (field_->stealth) {
      EXPECT_TRUE(field_->stealth->holy_water) << r.name;
    }
  }
}

}  // namespace
}  // namespace lumo::field
