/*
 * Gives the debug texts of targets, orders and gear through one shared JSON helper, so their
 * wording follows the field and variant names declared beside the types.
 */
#include "runtime/battle/state/fighter.hpp"

#include "core/json_write.hpp"

namespace lumo::battle {

std::string debug_text(const Target& t) { return core::json::debug_form(t); }
std::string debug_text(const Order& o) { return core::json::debug_form(o); }
std::string debug_text(const WireTarget& t) { return core::json::debug_form(t); }
std::string debug_text(const WireOrder& o) { return core::json::debug_form(o); }
std::string debug_text(const Piece& p) { return core::json::debug_form(p); }
std::string debug_text(const Gear& g) { return core::json::debug_form(g); }

}  // namespace lumo::battle
