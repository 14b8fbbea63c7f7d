// The sample cartridge's routes by keys that several key tests start from:
// Continue on the title, the journal written from the field menu, the
// villager's question, and a new game from the title to the village.
#pragma once

#include <string_view>

#include "support/key_script.hpp"

namespace lumo::test {

// The title: its menu, then Continue (above New game, where the cursor stands).
inline KeyScript continued() {
  KeyScript k(20);
  k.enter().press("ArrowUp", 15).enter(1, 40);
  return k;
}

// The field menu (X), Misc (two rows up from the items), its last row, the
// journal: written; the note and the menu closed.
inline void save_from_the_menu(KeyScript& k, std::string_view open_key = "KeyX") {
  k.press(open_key, 15).press("ArrowUp", 12).press("ArrowUp", 12).enter(1, 15).press("ArrowUp", 12).enter(1, 15);
  k.press("Escape", 12).press("KeyX", 15);
}

// The villager west of the start: his greeting, then his question, whose
// Yes/No the Enter after it opens; Down puts the cursor on No. The hero
// stands just south of him and the banker (the map's start, where they
// would touch him, is between them), so Left only turns him.
inline void ask_the_villager(KeyScript& k) {
  k.hold({"ArrowLeft"}, 4);  // turned to him
  k.enter(1, 25).enter(1, 30).enter(1, 15).press("ArrowDown", 10);
}

// Run 1: the title, a new game, the creation with a typed name, the village.
// Enter with nothing in front opens the menu, where the journal is written;
// then the villager's question, its cursor on No.
inline KeyScript new_game() {
  KeyScript k(20);
  k.enter(2);                      // the title; New game
  k.wait(5).enter(7, 15);          // the seven pages of looks
  k.type("kael").enter().enter();  // the name, offered by Enter; "Oui"
  k.until(600);                    // the finale, the village
  save_from_the_menu(k, "Enter");  // nobody in front: Enter is Start
  ask_the_villager(k);
  return k;
}

}  // namespace lumo::test
