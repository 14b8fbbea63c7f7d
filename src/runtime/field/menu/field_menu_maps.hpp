// The treasure-map list of the field menu and its commands, and the card the
// Profile command opens the visiting-card editor on.
//
// A map is chosen to be followed, stopped, thrown away or the list sorted;
// while a grotto run is under way only stopping and throwing away other maps
// are allowed, and the run keeps pointing at its own map however the list
// moves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/field/game/field.hpp"
#include "runtime/grotto/grotto_run.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/party/menu/field_menu.hpp"
#include "runtime/party/menu/menu_data.hpp"

namespace lumo::field {

// The card the visiting-card editor is to open on, and the hero's sex.
struct ProfileEdit {
  net::Profile card{};
  bool female = false;
  friend bool operator==(const ProfileEdit&, const ProfileEdit&) = default;
};

// What the map commands and the Profile command work on besides the saved
// list: the list's sort order (0 to 2, 0 at start), a received map waiting
// for room, the field's grotto code (none: no run can be under way) and the
// editor request the Profile command leaves.
struct MenuRecords {
  std::uint8_t map_sort = 0;
  std::optional<grotto::TreasureMap> pending_map;
  grotto::GrottoField* grotto = nullptr;
  std::optional<ProfileEdit> profile;
  // The grotto tables that name the maps when the grotto code holds none,
  // read once they are needed (`keep_map_tables`).
  std::shared_ptr<const grotto::Tables> tables;
};

// Reads the grotto tables into `records` when neither they nor the grotto
// code hold them yet.
void keep_map_tables(const Field& field, MenuRecords& records);

// The first bytes of the two default visiting cards.
inline constexpr std::array<std::uint8_t, 8> DEFAULT_CARD_MALE{0xD0, 0x17, 0x01, 0x40, 0xFF, 0x59, 0x12, 0x16};
inline constexpr std::array<std::uint8_t, 8> DEFAULT_CARD_FEMALE{0xD0, 0x17, 0x21, 0x42, 0xFF, 0x59, 0x12, 0x16};

// The card to edit: the first 124 bytes of the player's own card when it has
// them, else the default card of the hero's sex.
ProfileEdit profile_card(const Saved& saved);

// The treasure-map rows of the menu, one per saved map in list order, and the
// texts of that page.
std::pair<std::vector<party::TreasureMapRow>, party::MapTexts> map_entries(const Field& field,
                                                                           const MenuRecords& records);

// The four map commands; the line the menu shows, none when nothing changed
// (SortMaps never has one).
std::optional<std::string> choose_map(Field& field, const MenuRecords& records, std::size_t index);
std::optional<std::string> stop_map(Field& field, const MenuRecords& records);
std::optional<std::string> discard_map(Field& field, MenuRecords& records, std::size_t index);
void sort_maps(Field& field, MenuRecords& records);
// Sorts the list again by the order kept, as each opening of the menu does.
void resort_maps(Field& field, const MenuRecords& records);

}  // namespace lumo::field
