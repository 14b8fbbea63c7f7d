/*
 * Turns targets, orders, worn pieces and gear into one-line debug text. The texts nest: an order
 * prints its target through the overload for targets, and gear prints its pieces through the one
 * for pieces.
 */
#include "runtime/battle/fighter.hpp"

#include <fmt/format.h>

#include "runtime/battle/debug_text.hpp"

namespace lumo::battle {

std::string debug_text(const Target& t) {
  // An alternative without a case of its own falls to the default and prints as "Myself", so a new
  // one needs a case here.
  switch (t.index()) {
    case target::FOE: return fmt::format("Foe({})", std::get<target::FOE>(t));
    case target::FOES: {
      const auto& n = std::get<target::FOES>(t);
      return n ? fmt::format("Foes(Some({}))", *n) : std::string("Foes(None)");
    }
    case target::FRIEND: return fmt::format("Friend({})", std::get<target::FRIEND>(t));
    case target::FRIENDS: return "Friends";
    default: return "Myself";
  }
}

std::string debug_text(const Order& o) {
  switch (o.index()) {
    case order::ATTACK: return fmt::format("Attack({})", debug_text(std::get<order::ATTACK>(o)));
    case order::SPELL:
    case order::ABILITY: {
      // Both alternatives unpack into a number and an aim, which lets them share the case: spell 5
      // on foe 2 gives "Spell(5, Foe(2))".
      const auto& [number, aim] = o.index() == order::SPELL ? std::get<order::SPELL>(o) : std::get<order::ABILITY>(o);
      return fmt::format("{}({}, {})", o.index() == order::SPELL ? "Spell" : "Ability", number, debug_text(aim));
    }
    case order::DEFEND: return "Defend";
    case order::ITEM: {
      const ItemOrder& i = std::get<order::ITEM>(o);
      // Doubled braces are fmt's escape for a single printed one.
      return fmt::format("Item {{ owner: {}, id: {}, to: {} }}", i.owner, i.id, i.to);
    }
    default: return "Flee";
  }
}

std::string debug_text(const Piece& p) {
  return fmt::format("Piece {{ id: {}, flags: {}, riders: {}, kin: {}, motion: {} }}", p.id, p.flags, p.riders,
                     debug_list(p.kin), p.motion);
}

std::string debug_text(const Gear& g) {
  // The separator goes before each piece but the first, so no pieces at all give "[]".
  std::string pieces = "[";
  for (std::size_t i = 0; i < g.pieces.size(); ++i) {
    if (i > 0) pieces += ", ";
    pieces += debug_text(g.pieces[i]);
  }
  pieces += "]";
  return fmt::format("Gear {{ weapon: {}, weapon_noun: {}, pieces: {}, parry: {}, shield: {} }}",
                     g.weapon ? "Some(" + debug_text(*g.weapon) + ")" : std::string("None"),
                     g.weapon_noun ? "Some(" + debug_text(*g.weapon_noun) + ")" : std::string("None"), pieces,
                     debug_float(g.parry), g.shield);
}

}  // namespace lumo::battle
