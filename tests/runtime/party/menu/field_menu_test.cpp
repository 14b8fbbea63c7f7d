#include "runtime/party/menu/field_menu.hpp"

#include <gtest/gtest.h>

#include "config/language.hpp"
#include "support/menu_fixture.hpp"

namespace lumo::party {
namespace {

using test::drive;
using test::menu_fixture;

class FieldMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
  MenuData data = menu_fixture();
};

// The last answer of a key script from a fresh menu (or `start`).
MenuUpdate last(const MenuData& data, std::string_view keys, FieldMenu start = FieldMenu::make()) {
  FieldMenu menu = std::move(start);
  const auto answers = drive(menu, data, keys);
  return answers.back();
}

// Scripts whose last frame returns a command (or closes the menu).
TEST_F(FieldMenuTest, KeyScriptsReachTheirCommands) {
  struct Case {
    std::string_view name;
    std::string_view keys;
    bool open;
    std::optional<Command> command;
  };
  const std::vector<Case> cases{
      {"cancel on the main page closes", "X", false, std::nullopt},
      {"menu closes from a deep page", "CDDCS", false, std::nullopt},
      {"holy water is used at once", "CDDCCDDCC", true, command::UseNow{HOLY_WATER}},
      {"the wing without places flies at once", "CDDCCDCC", true, command::Zoom{}},
      {"a herb goes to a member", "CDDCCCCDC", true, command::Use{test::HERB, 1}},
      {"a pocket herb is given to the bag", "CCCDCDDC", true, command::Transfer{test::HERB, std::nullopt}},
      {"discard from the bag", "CDDCCCDDC", true, command::Discard{test::HERB}},
      {"sort by name",
       "CDDCUC"
       "DC",
       true, command::Sort{true}},
      {"zoom cast without a place", "DDDCCC", true, command::Zoom{0, std::nullopt}},
      {"a one-member spell asks whom", "DDDCCDCDC", true, command::Cast{0, 1, 1}},
      {"the vocation spell needs no target", "DDDCCDDC", true, command::Cast{0, 215, std::nullopt}},
      {"skills from misc", "UUCC", true, command::Skills{}},
      {"save is misc's last row", "UUCUC", true, command::Save{}},
      {"profile", "UUCDDDDDDC", true, command::Profile{}},
      {"wear a title", "UUCDDDDCDC", true, command::WearTitle{1}},
      {"follow the first map", "CDDCDDDCCC", true, command::ChooseMap{0}},
      {"stop following asks first", "CDDCDDDCDCCC", true, command::StopMap{}},
      {"quit after the question", "UCDCC", false, command::Quit{}},
      {"cheat up", "UCCDC", true, command::Cheat{1, 1}},
      {"cheat left", "UCCDDL", true, command::Cheat{2, -1}},
      {"sort the maps", "CDDCDDDCN", true, command::SortMaps{}},
  };
  for (const Case& c : cases) {
    const MenuUpdate u = last(data, c.keys);
    EXPECT_EQ(u.open, c.open) << c.name;
    EXPECT_EQ(u.command, c.command) << c.name;
  }
}

TEST_F(FieldMenuTest, GiveWindowAlwaysAnswers) {
  struct Case {
    std::string_view keys;
    std::optional<std::uint32_t> item;
  };
  // Pocket items first (the hero's herb, Mia's eight herbs), then the bag's.
  for (const Case& c : std::vector<Case>{
           {"X", std::nullopt}, {"S", std::nullopt}, {"M", std::nullopt}, {"C", test::HERB}, {"UC", test::AMULET}}) {
    const MenuUpdate u = last(data, c.keys, FieldMenu::giving());
    EXPECT_FALSE(u.open) << c.keys;
    EXPECT_EQ(u.command, Command{command::Give{c.item}}) << c.keys;
  }
}

TEST_F(FieldMenuTest, UsedEquipmentLeavesANoteThatTakesTheKeysFirst) {
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "CDDCDCCC");
  ASSERT_TRUE(menu.note);
  EXPECT_EQ(*menu.note, "épée : par « Équipement ».");
  EXPECT_EQ(menu.view(data).panel, (std::vector<std::string>{*menu.note}));
  EXPECT_EQ(menu.pages.back().kind, PageKind::BagGroup);
  // Start does not close the menu while the note is shown.
  EXPECT_TRUE(drive(menu, data, "S").back().open);
  EXPECT_TRUE(drive(menu, data, "C").back().open);
  EXPECT_FALSE(menu.note);
  EXPECT_FALSE(drive(menu, data, "S").back().open);
}

TEST_F(FieldMenuTest, EnterChoosesWhereConfirmAndStartShareIt) {
  // Enter is bound to both actions: its press brings Confirm and Start in the
  // same frame, and the hint bar shows it as Choose.
  FieldMenu menu = FieldMenu::make();
  const MenuUpdate chose = menu.update(test::frame("CS"), data);
  EXPECT_TRUE(chose.open);
  ASSERT_FALSE(menu.pages.empty());
  EXPECT_NE(menu.pages.back().kind, PageKind::Main) << "the first entry opened";
  EXPECT_FALSE(drive(menu, data, "S").back().open) << "Start alone still closes";
}

TEST_F(FieldMenuTest, CardsTakeEveryKeyUntilClosed) {
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "CDDCCP");  // the herb's card
  ASSERT_TRUE(menu.details);
  EXPECT_EQ(menu.details->title, "Herbe");
  EXPECT_EQ(menu.details->count, 3U);
  EXPECT_TRUE(menu.view(data).details);
  for (const char k : std::string_view("SMDX")) {
    const auto u = drive(menu, data, std::string_view(&k, 1)).back();
    EXPECT_TRUE(u.open) << k;
    if (k == 'X') {
      EXPECT_FALSE(menu.details);
    }
  }
  EXPECT_EQ(menu.pages.back().kind, PageKind::BagGroup);
  EXPECT_EQ(menu.pages.back().cursor, 0U);  // Down went to the card
  EXPECT_TRUE(menu.view(data).can_detail);
  drive(menu, data, "X");
  EXPECT_FALSE(menu.view(data).can_detail);  // the groups page has no cards
}

TEST_F(FieldMenuTest, WingWithPlacesOpensThePlaceList) {
  data.zoom = {"Ville", "Port"};
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "CDDCCDCC");
  EXPECT_EQ(menu.pages.back().kind, PageKind::ZoomPlaces);
  EXPECT_EQ(menu.view(data).title, "Destination");
  EXPECT_EQ(drive(menu, data, "DC").back().command, (Command{command::Zoom{std::nullopt, 1}}));
}

TEST_F(FieldMenuTest, ItemActionAndTransferFlags) {
  struct Case {
    std::string_view keys;  // reaching the page
    std::vector<bool> enabled;
  };
  const std::vector<Case> cases{
      // The bag's herb: use, transfer, discard, details, cancel.
      {"CDDCC"
       "C",
       {true, true, true, true, true}},
      // The amulet: details and cancel only.
      {"CDDCDDC"
       "C",
       {false, false, false, true, true}},
      // A bag piece: use (answered with a note), discard.
      {"CDDCDC"
       "C",
       {true, false, true, true, true}},
      // Transferring the bag's herb: Mia's pocket is full, the bag row is off for a bag item.
      {"CDDCC"
       "CDC",
       {true, false, false}},
      // Transferring the hero's herb: the source is off, Mia is full, the bag takes it.
      {"CCC"
       "DC",
       {false, false, true}},
  };
  for (const Case& c : cases) {
    FieldMenu menu = FieldMenu::make();
    drive(menu, data, c.keys);
    std::vector<bool> got;
    for (const MenuRow& r : menu.rows(data)) got.push_back(r.enabled);
    EXPECT_EQ(got, c.enabled) << c.keys;
  }
  // A bag already holding 99 refuses the herb from a pocket.
  data.bag[0].count = 99;
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "CCCDC");
  EXPECT_FALSE(menu.rows(data).back().enabled);
}

TEST_F(FieldMenuTest, BagGroupsCountTheirRowsAndEmptyGroupsRefuse) {
  data.bag.erase(data.bag.begin() + 6);  // no important item left
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "CDDC");
  const auto rows = menu.rows(data);
  ASSERT_EQ(rows.size(), 5U);
  EXPECT_EQ(rows[0], (MenuRow{"Objets  (3)", true}));
  EXPECT_EQ(rows[2], (MenuRow{"Précieux  (0)", false}));
  EXPECT_EQ(rows[3], (MenuRow{"Cartes  (2)", true}));
  drive(menu, data, "DDC");
  EXPECT_EQ(menu.pages.back().kind, PageKind::BagGroups);
  data.bag.clear();
  EXPECT_FALSE(menu.rows(data)[4].enabled);
}

// The equipment screen: Eliot's weapons are the worn staff, the sword and
// (not his to wear) the dagger.
TEST_F(FieldMenuTest, EquipmentScreenKeys) {
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "DCC");
  ASSERT_EQ(menu.pages.back().kind, PageKind::Equipment);
  EXPECT_EQ(menu.rows(data), (std::vector<MenuRow>{{"Bâton", true}, {"épée", true}, {"Dague", false}}));
  drive(menu, data, "L");
  EXPECT_EQ(menu.slot, 7U);  // wraps to the accessory
  EXPECT_EQ(menu.rows(data), (std::vector<MenuRow>{{"(rien)", false}}));
  drive(menu, data, "DC");  // nothing to enter
  EXPECT_TRUE(menu.on_slots);
  drive(menu, data, "R");
  EXPECT_EQ(menu.slot, 0U);
  drive(menu, data, "DR");
  EXPECT_FALSE(menu.on_slots);
  EXPECT_EQ(menu.pages.back().cursor, 1U);
  EXPECT_EQ(menu.equip_preview(data), (std::pair<std::size_t, std::optional<std::uint32_t>>{0, test::SWORD}));
  drive(menu, data, "U");  // the first grid row goes back to the slots
  EXPECT_TRUE(menu.on_slots);
  drive(menu, data, "DX");  // Cancel in the grid too
  EXPECT_TRUE(menu.on_slots);
  EXPECT_EQ(menu.pages.back().kind, PageKind::Equipment);
  drive(menu, data, "X");  // Cancel on the slots leaves
  EXPECT_EQ(menu.pages.back().kind, PageKind::EquipMembers);
  EXPECT_EQ(menu.equip_preview(data), std::nullopt);
}

TEST_F(FieldMenuTest, EquipmentCommands) {
  struct Case {
    std::string_view keys;
    std::optional<Command> command;
  };
  const std::vector<Case> cases{
      {"DCC"
       "DC"
       "C",
       command::Unequip{0, 0}},
      {"DCC"
       "DRC"
       "C",
       command::Equip{0, test::SWORD}},
      {"DCC"
       "DRC"
       "DDDC",
       command::Discard{test::SWORD}},
      // Mia moves the sword onto the dagger, or onto itself; Eliot onto his worn piece.
      {"DCDC"
       "DC"
       "DC"
       "RC",
       command::Swap{test::SWORD, test::DAGGER}},
      {"DCDC"
       "DC"
       "DC"
       "C",
       std::nullopt},
      {"DCC"
       "DRC"
       "DC"
       "LC",
       std::nullopt},
      // Mia equips the sword through the transfer row.
      {"DCC"
       "DRC"
       "DDC"
       "DC",
       command::Equip{1, test::SWORD}},
  };
  for (const Case& c : cases) {
    FieldMenu menu = FieldMenu::make();
    EXPECT_EQ(drive(menu, data, c.keys).back().command, c.command) << c.keys;
    EXPECT_FALSE(menu.moving) << c.keys;
  }
  FieldMenu menu = FieldMenu::make();
  drive(menu, data,
        "DCC"
        "DRC");
  const auto rows = menu.rows(data);
  EXPECT_TRUE(rows[1].enabled);  // move: two weapons in the bag, bag order
  EXPECT_TRUE(rows[2].enabled);  // Mia may wear it too
  drive(menu, data, "X");
  drive(menu, data, "N");  // order by id: no moving
  drive(menu, data, "C");
  EXPECT_FALSE(menu.rows(data)[1].enabled);
  // A shield alone in the bag cannot move, and nobody else wears it.
  FieldMenu shield = FieldMenu::make();
  drive(shield, data,
        "DCC"
        "R"
        "DC");
  EXPECT_EQ(shield.pages.back().kind, PageKind::PieceActions);
  EXPECT_FALSE(shield.rows(data)[1].enabled);
  EXPECT_FALSE(shield.rows(data)[2].enabled);
}

TEST_F(FieldMenuTest, CandidateOrdersAreStable) {
  data.bag = {test::menu_fixture().bag[3], test::menu_fixture().bag[4]};
  data.bag.push_back(data.bag[0]);
  data.bag.back().id = 90;
  data.bag.back().name = "Arc";
  data.bag.back().wear = 0;
  const auto ids = [&](std::uint32_t order) {
    std::vector<std::uint32_t> out;
    for (const Candidate& c : equipment_candidates(data, 0, 0, order)) out.push_back(c.item);
    return out;
  };
  EXPECT_EQ(ids(0), (std::vector<std::uint32_t>{test::STAFF, test::SWORD, test::DAGGER, 90}));
  EXPECT_EQ(ids(1), (std::vector<std::uint32_t>{test::STAFF, 90, test::SWORD, test::DAGGER}));
  EXPECT_EQ(ids(2), (std::vector<std::uint32_t>{test::STAFF, 90, test::DAGGER, test::SWORD}));
  EXPECT_EQ(ids(3), (std::vector<std::uint32_t>{test::STAFF, test::SWORD, test::DAGGER, 90}));
  EXPECT_TRUE(equipment_candidates(data, 5, 0, 0).empty());
}

TEST_F(FieldMenuTest, EquipViewPagesAndComparisons) {
  MenuData big = test::menu_fixture_sized(2, 20, 17);
  big.members[0].worn[0].reset();
  FieldMenu menu = FieldMenu::make();
  drive(menu, big,
        "DCC"
        "D"
        "DDDD");
  auto v = menu.view(big);
  ASSERT_TRUE(v.equip);
  EXPECT_EQ(v.equip->pages, 2U);
  EXPECT_EQ(v.equip->page, 1U);
  EXPECT_EQ(v.equip->place, 0U);
  EXPECT_EQ(v.equip->candidates.size(), 17U);

  struct Case {
    std::int32_t attack;
    std::string line;
  };
  // The hero (attack 30) wears the staff (attack 5); the sword gives 10.
  for (const Case& c :
       std::vector<Case>{{10, "Attaque  30 > 35  (+5)"}, {5, "Attaque  30 > 30  (0)"}, {2, "Attaque  30 > 27  (-3)"}}) {
    MenuData d = menu_fixture();
    d.bag[3].attack = c.attack;
    FieldMenu m = FieldMenu::make();
    drive(m, d,
          "DCC"
          "DR");
    const auto e = m.view(d).equip;
    ASSERT_TRUE(e);
    ASSERT_EQ(e->comparison.size(), 2U);
    EXPECT_EQ(e->comparison[0], c.line);
    EXPECT_EQ(e->comparison[1], "Défense  20 > 20  (0)");
  }
  // Without a worn piece the difference is the piece's own power.
  MenuData bare = menu_fixture();
  bare.members[0].worn[0].reset();
  FieldMenu m = FieldMenu::make();
  drive(m, bare,
        "DCC"
        "D");
  EXPECT_EQ(m.view(bare).equip->comparison[0], "Attaque  30 > 40  (+10)");
  // The card of a piece Eliot may not wear says so.
  drive(m, bare, "RP");
  ASSERT_TRUE(m.details);
  EXPECT_EQ(m.details->lines.back(), "Eliot ne peut pas s'en équiper.");
}

TEST_F(FieldMenuTest, SpellRowsAndCards) {
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "DDDCC");
  const auto rows = menu.rows(data);
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[1], (MenuRow{"Soin  3 PM", true}));
  EXPECT_EQ(rows[3], (MenuRow{"Grand  99 PM", false}));
  // The row is an interface text: in English the points are "MP".
  config::apply_language(config::Language::builtin(config::Lang::En));
  EXPECT_EQ(menu.rows(data)[1], (MenuRow{"Soin  3 MP", true}));
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  drive(menu, data, "UC");  // not enough MP: nothing
  EXPECT_EQ(menu.pages.back().kind, PageKind::Spells);
  drive(menu, data, "P");
  ASSERT_TRUE(menu.details);
  EXPECT_EQ(menu.details->lines, std::vector<std::string>{"grand"});
  drive(menu, data, "P");
  EXPECT_FALSE(menu.details);
  FieldMenu mia = FieldMenu::make();
  drive(mia, data, "DDDCDC");
  EXPECT_EQ(mia.rows(data), (std::vector<MenuRow>{{"(aucun sort hors combat)", false}}));
}

TEST_F(FieldMenuTest, AttitudesChoiceGrid) {
  FieldMenu menu = FieldMenu::make();
  drive(menu, data, "UUCDDC");
  ASSERT_EQ(menu.pages.back().kind, PageKind::Attitudes);
  const auto rows = menu.rows(data);
  ASSERT_EQ(rows.size(), 8U);
  EXPECT_EQ(rows[0].text, "Haut : att3");
  EXPECT_EQ(rows[1].text, "Droite : att0");  // slot 2
  EXPECT_EQ(rows[2].text, "Gauche : att1");  // slot 1
  drive(menu, data, "C");                    // slot 0 holds attitude 3: row 0
  ASSERT_EQ(menu.pages.back().kind, PageKind::AttitudeChoice);
  EXPECT_EQ(menu.pages.back().cursor, 0U);
  const auto choice = menu.rows(data);
  ASSERT_EQ(choice.size(), 32U);
  EXPECT_EQ(choice[0], (MenuRow{"att3", true}));
  EXPECT_EQ(choice[1], (MenuRow{"???", false}));  // attitude 2 unknown
  EXPECT_EQ(choice[18], (MenuRow{"att1", true}));
  EXPECT_EQ(choice[31], (MenuRow{"att0", true}));  // attitude 0 is always there
  drive(menu, data, "U");
  EXPECT_EQ(menu.pages.back().cursor, 30U);
  drive(menu, data, "R");
  EXPECT_EQ(menu.pages.back().cursor, 31U);
  drive(menu, data, "R");
  EXPECT_EQ(menu.pages.back().cursor, 31U);
  drive(menu, data, "C");
  EXPECT_EQ(menu.edited_slots[0], 0U);
  EXPECT_EQ(menu.view(data).attitudes->slots[0], (std::pair<std::string, std::string>{"Haut", "att0"}));
  const auto done = drive(menu, data, "UC").back();
  EXPECT_EQ(done.command, (Command{command::Attitudes{{0, 1, 0, 0, 0, 0, 0}}}));
  // The slots of the snapshot are untouched: the field applies the command.
  EXPECT_EQ(data.attitudes.slots[0], 3U);
}

TEST_F(FieldMenuTest, MapsAndSystemRows) {
  // Discarding the last map leaves the cursor on the new last one.
  FieldMenu menu = FieldMenu::make();
  const auto u = drive(menu, data,
                       "CDDCDDDC"
                       "D"
                       "CDC"
                       "C")
                     .back();
  EXPECT_EQ(u.command, Command{command::DiscardMap{1}});
  EXPECT_EQ(menu.pages.back().kind, PageKind::Maps);
  EXPECT_EQ(menu.pages.back().cursor, 0U);
  data.map_texts.refusal = "Pas de place.";
  FieldMenu refused = FieldMenu::make();
  drive(refused, data, "CDDCDDDCCC");
  EXPECT_EQ(refused.note, "Pas de place.");

  FieldMenu system = FieldMenu::make();
  drive(system, data, "UC");
  const std::vector<MenuRow> offline{{"Cheats", true}, {"Retour au lanceur", true}};
  EXPECT_EQ(system.rows(data), offline);
  drive(system, data, "D");
  EXPECT_EQ(system.view(data).panel->front().substr(0, 19), "Revient au lanceur ");
  data.online = true;
  EXPECT_EQ(system.rows(data)[1].text, "Multijoueur");
  EXPECT_EQ(system.view(data).panel->front().substr(0, 13), "Ouvre le menu");
  const auto online = drive(system, data, "C").back();
  EXPECT_FALSE(online.open);
  EXPECT_EQ(online.command, Command{command::Online{}});
}

TEST_F(FieldMenuTest, ViewTitlesRubricsAndStory) {
  FieldMenu menu = FieldMenu::make();
  auto v = menu.view(data);
  EXPECT_EQ(v.title, std::nullopt);
  EXPECT_EQ(v.rubric, std::nullopt);
  ASSERT_EQ(v.rubrics.size(), 7U);
  EXPECT_FALSE(v.rubrics[4].enabled);  // no book
  drive(menu, data, "DDC");
  v = menu.view(data);
  EXPECT_EQ(v.title, "Statut");
  EXPECT_EQ(v.rubric, 2U);
  drive(menu, data, "C");
  EXPECT_EQ(menu.view(data).panel, std::vector<std::string>{"Force 12"});
  menu.books.push_back({"Bestiaire", {"lead"}, {{"Gluant", "3", {{"ligne", true, {"aide"}}}}}});
  EXPECT_TRUE(menu.view(data).rubrics[4].enabled);

  // The Misc list is titled by its rubric, as the other lists are.
  FieldMenu misc = FieldMenu::make();
  drive(misc, data, "UUC");
  EXPECT_EQ(misc.view(data).title, "Divers");

  FieldMenu story = FieldMenu::story();
  data.story = {"résumé", "Village"};
  EXPECT_EQ(story.view(data).story->place, "Village");
  EXPECT_FALSE(drive(story, data, "X").back().open);
  FieldMenu from_misc = FieldMenu::make();
  drive(from_misc, data, "UUCUUUC");
  EXPECT_EQ(from_misc.pages.back().kind, PageKind::Story);
  EXPECT_TRUE(drive(from_misc, data, "X").back().open);
}

TEST_F(FieldMenuTest, BooksAndQuests) {
  FieldMenu menu = FieldMenu::make();
  menu.books.push_back({"Bestiaire", {"lead"}, {{"Gluant", "3", {{"ligne", true, {"aide"}}, {"off", false, {"x"}}}}}});
  drive(menu, data, "DDDDCC");
  EXPECT_EQ(menu.rows(data), (std::vector<MenuRow>{{"Gluant  (3)", true}}));
  EXPECT_EQ(menu.view(data).panel, std::vector<std::string>{"lead"});
  drive(menu, data, "C");
  EXPECT_EQ(menu.view(data).panel, std::vector<std::string>{"aide"});
  drive(menu, data, "D");
  EXPECT_EQ(menu.view(data).panel, std::nullopt);
  menu.books[0].entries[0].lines.clear();
  EXPECT_EQ(menu.rows(data), (std::vector<MenuRow>{{"—", false}}));
  data.quests.clear();
  FieldMenu quests = FieldMenu::make();
  drive(quests, data, "UUCDDDC");
  EXPECT_EQ(quests.rows(data), (std::vector<MenuRow>{{"(aucune quête)", false}}));
}

TEST(FieldMenuPreview, RectangleStaysInsideTheWindow) {
  EXPECT_EQ(equip_preview_rect(1200, 800), (Rect{800, 100, 400, 620}));
  EXPECT_EQ(equip_preview_rect(0, 0), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(equip_preview_rect(-5, -5), (Rect{0, 0, 0, 0}));
}

}  // namespace
}  // namespace lumo::party
