// The field menu in the running field: Menu or Start opens it from free
// exploration, the field pauses while it is open and lends it a snapshot of
// the party (`MenuData`), rebuilt after every command; the commands it hands
// back are carried out here on the field's own records. Nothing a command
// moves is created or lost: a piece taken off goes to the bag or a pocket,
// and a command that would find no room for it is refused first.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/field/field.hpp"
#include "runtime/field/field_talk.hpp"
#include "runtime/input/input.hpp"
#include "runtime/map/treasure.hpp"
#include "runtime/party/field_menu.hpp"
#include "runtime/party/item_data.hpp"
#include "runtime/party/menu_data.hpp"

namespace lumo::field {

// The open menu and what it shows.
struct MenuHost {
  std::optional<party::FieldMenu> menu;
  std::optional<party::MenuData> data;
  bool open() const { return menu.has_value(); }
};

// What the commands reach besides the field: the party's tables, the
// field's one generator and where a save writes the journal.
struct MenuKit {
  const party::PartyTables& tables;
  map::treasure::Rng& rng;
  const JournalWriter& write_journal;
};

// The snapshot of the party, the bag, the gold and the menu's texts.
party::MenuData menu_data(const Field& field, const party::PartyTables& tables);

// One frame of the menu loop. Closed: Menu or Start opens it (the menu
// sound plays) and the frame is taken. Open: the frame's input moves the
// menu, its command is carried out and the snapshot rebuilt; closing gives
// the field back at the next frame. False when nothing is open and nothing
// opened: free exploration goes on.
bool update_menu(MenuHost& host, Field& field, const MenuKit& kit, const input::Input& in);

// Carries out one command for the member whose pocket holds the command's
// item (`source`; none: the bag). Gives the line the menu shows.
std::optional<std::string> menu_command(Field& field, const MenuKit& kit, std::optional<std::size_t> source,
                                        const party::Command& command);

// The hero (0) or companion k (k) as a fighter; past the party, the hero.
battle::Fighter member_fighter(const Field& field, const party::PartyTables& tables, std::size_t who);

// The spells a member may cast from the menu: those usable outside battle.
bool menu_spell(const battle::data::Action& action);

}  // namespace lumo::field
