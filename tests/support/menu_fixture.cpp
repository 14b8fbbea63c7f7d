/*
 * Builds field-menu data in memory and feeds a menu scripted key presses. labels sets the texts
 * and attitude state, menu_fixture adds members, bag, maps, quests and gold, and
 * menu_fixture_sized starts from that result, then changes the member count and replaces the bag.
 * frame turns letters into one input; drive calls it once per letter and hands each input to the
 * menu with the same data.
 */
#include "support/menu_fixture.hpp"

#include <fmt/format.h>

namespace lumo::test {
namespace {

using party::MenuItem;

MenuItem item(std::uint32_t id, std::string name, std::uint32_t count, std::uint32_t category, std::uint32_t wear = 0,
              std::int32_t attack = 0, std::int32_t defense = 0) {
  MenuItem i;
  i.id = id;
  i.name = std::move(name);
  i.count = count;
  i.category = category;
  i.wear = wear;
  i.attack = attack;
  i.defense = defense;
  // Reads i.name, not the parameter, whose text was moved away above.
  i.about = {fmt::format("about {}", i.name)};
  return i;
}

void labels(party::MenuData& d) {
  d.entries = {"Objets", "Équipement", "Statut", "Sorts", "Livres", "Divers"};
  d.slots = {"Arme", "Bouclier", "Corps", "Jambes", "Tête", "Bras", "Pieds", "Accessoire"};
  d.item_actions = {"Utiliser", "Donner", "Jeter", "Détails", "Annuler"};
  d.misc = {"Compétences", "Soigner", "Attitudes", "Quêtes", "Titres", "Histoire", "Profil", "Journal"};
  // Designated initialisers have to follow the declaration order of the struct's fields, so a new
  // label goes at its declared place.
  d.labels = {.bag = "Sac",
              .groups = {"Objets", "Équipement", "Précieux"},
              .maps = "Cartes",
              .organise = "Ranger",
              .by_type = "Par type",
              .by_name = "Par nom",
              .to_whom = "À qui ?",
              .items = "Objets",
              .equip = "Équiper",
              .move_to = "Déplacer",
              .discard = "Jeter",
              .remove = "Retirer",
              .cancel = "Annuler",
              .transfer = "Donner",
              .nothing = "(rien)",
              .attack = "Attaque",
              .defense = "Défense"};
  d.attitudes.title = "Attitudes";
  d.attitudes.directions = {"Haut", "Droite", "Gauche", "Bas"};
  d.attitudes.confirm = "Valider";
  for (std::size_t e = 0; e < d.attitudes.names.size(); ++e) d.attitudes.names[e] = fmt::format("att{}", e);
  d.attitudes.unknown = "???";
  // Bit n - 1 stands for attitude n. The slots below use the same numbers, and both filled ones, 3
  // and 1, are known here.
  d.attitudes.known = 0b101;  // attitudes 1 and 3
  d.attitudes.slots = {3, 1, 0, 0, 0, 0, 0};
  d.map_texts = {.title = "Cartes",
                 .count = "2/99",
                 .follow = "Suivre",
                 .stop = "Ne plus suivre",
                 .discard = "Jeter",
                 .details = "Détails",
                 .cancel = "Annuler",
                 .stop_question = "Ne plus suivre ?",
                 .discard_question = "Jeter la carte ?",
                 .refusal = std::nullopt};
  d.zoom_title = "Destination";
  d.titles = {"Titre de vocation", "Héros"};
  d.worn_title = 1;
}

}  // namespace

party::MenuData menu_fixture() {
  party::MenuData d;
  labels(d);
  party::MenuMember hero;
  hero.name = "Eliot";
  hero.hp = 50;
  hero.max_hp = 60;
  hero.mp = 5;
  hero.max_mp = 20;
  hero.level = 7;
  hero.stats = {"Force 12"};
  hero.details = {"Niv. 7"};
  hero.attack = 30;
  hero.defense = 20;
  // With 5 MP the hero can pay for any one of the first three spells (1, 3 or 2 MP), but Grand's
  // 99 is above even his maximum of 20.
  hero.spells = {{202, "Zoom", 1, 0}, {1, "Soin", 3, 2}, {215, "Vocation", 2, 2}, {9, "Grand", 99, 0}};
  // Runs parallel to spells: one text per spell, in the same order.
  hero.spell_about = {{"zoom"}, {"soin"}, {"vocation"}, {"grand"}};
  // The wear mask has one bit per member, in the order of d.members: bit 0 is the hero, bit 1 Mia.
  hero.worn[0] = item(STAFF, "Bâton", 1, 0, 0b01, 5, 0);
  hero.pocket = {item(HERB, "Herbe", 1, 8)};
  party::MenuMember mia;
  mia.name = "Mia";
  mia.hp = 40;
  mia.max_hp = 40;
  mia.attack = 12;
  mia.defense = 9;
  // Eight separate entries of one herb each, not one entry with a count of eight.
  for (std::uint32_t i = 0; i < 8; ++i) mia.pocket.push_back(item(HERB, "Herbe", 1, 8));
  d.members = {hero, mia};
  d.bag = {item(HERB, "Herbe", 3, 8),
           item(party::CHIMAERA_WING, "Aile", 1, 8),
           item(party::HOLY_WATER, "Eau bénite", 2, 8),
           item(SWORD, "épée", 1, 0, 0b11, 10, 0),
           item(DAGGER, "Dague", 1, 0, 0b10, 2, 0),
           item(SHIELD, "Bouclier", 1, 1, 0b01, 0, 4),
           item(AMULET, "Amulette", 1, 9)};
  // Two maps, which the fixed count text "2/99" set in labels has to match.
  d.maps = {{"◆", "Grotte A", false, {"niveau 1"}, {}, "", ""}, {"◆", "Grotte B", true, {"niveau 2"}, {}, "", ""}};
  d.quests = {{"Quête 1", "à moitié"}};
  d.gold = 120;
  return d;
}

party::MenuData menu_fixture_sized(std::size_t members, std::size_t pairs, std::size_t candidates) {
  party::MenuData d = menu_fixture();
  // Growing copies the last member, so 4 gives the hero and three Mias; 1 keeps the hero alone,
  // and 0 is raised to 1.
  d.members.resize(std::max<std::size_t>(members, 1), d.members.back());
  d.bag.clear();
  for (std::size_t i = 0; i < pairs; ++i) {
    // The weapons come first in the bag; with candidates at or above pairs, every entry is one.
    const bool weapon = i < candidates;
    // 7919 shares no factor with 5000, so the ids are scattered yet distinct for the first 5000
    // entries: 1000, 3919, 1838 and so on. Names count down from pairs to 1, against the bag
    // order. The weapon mask 0b0101 names members 0 and 2.
    d.bag.push_back(item(static_cast<std::uint32_t>(1000 + (i * 7919) % 5000), fmt::format("Objet {}", pairs - i),
                         static_cast<std::uint32_t>(1 + i % 99), weapon ? 0 : 8, weapon ? 0b0101U : 0U,
                         static_cast<std::int32_t>(i % 40), 0));
  }
  return d;
}

// All letters of keys are pressed together in this one frame, on a new Input, so nothing carries
// over from an earlier call.
input::Input frame(std::string_view keys) {
  input::Input in{input::Bindings{}};
  for (const char k : keys) {
    switch (k) {
      case 'U': in.press(input::Action::Up); break;
      case 'D': in.press(input::Action::Down); break;
      case 'L': in.press(input::Action::Left); break;
      case 'R': in.press(input::Action::Right); break;
      case 'C': in.press(input::Action::Confirm); break;
      case 'X': in.press(input::Action::Cancel); break;
      case 'S': in.press(input::Action::Start); break;
      case 'M': in.press(input::Action::Menu); break;
      case 'P': in.press(input::Action::Map); break;
      case 'N': in.press(input::Action::Run); break;
      // Any other character, "." included, presses nothing.
      default: break;
    }
  }
  return in;
}

// The menu keeps its state between calls, so a second drive goes on where the first ended. The
// data stays the same for every key: the answers are collected, not applied to it.
std::vector<party::MenuUpdate> drive(party::FieldMenu& menu, const party::MenuData& data, std::string_view keys) {
  std::vector<party::MenuUpdate> out;
  for (const char k : keys) out.push_back(menu.update(frame(std::string_view(&k, 1)), data));
  return out;
}

}  // namespace lumo::test
