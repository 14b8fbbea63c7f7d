/*
 * Reduces the open field members to the one mode that owns the frame; pure lookups then tell from
 * that mode whether the standing hero is posed afterwards and how the mode is named.
 */
#include "runtime/field/walk/field_modes.hpp"

#include <array>
#include <utility>

namespace lumo::field {

Mode choose_mode(const OpenModes& o) {
  const std::array<std::pair<bool, Mode>, 15> rows{{
      {o.battle, Mode::Battle},
      {o.scene, Mode::Scene},
      {o.recruiter, Mode::Recruiter},
      {o.church, Mode::Church},
      {o.inn, Mode::Inn},
      {o.bank, Mode::Bank},
      {o.medals, Mode::Medals},
      {o.mail_order, Mode::MailOrder},
      {o.portal_counter, Mode::PortalCounter},
      {o.receptionist, Mode::Receptionist},
      {o.express, Mode::Express},
      {o.lift, Mode::Lift},
      {o.alchemy, Mode::Alchemy},
      {o.abbey, Mode::Abbey},
      {o.shop, Mode::Shop},
  }};
  // Row order is the precedence: with a scene and the shop both open, the scene row is met first
  // and wins.
  for (const auto& [open, mode] : rows)
    if (open) return mode;
  return Mode::Free;
}

bool poses_hero_after(Mode mode) {
  return mode != Mode::Battle && mode != Mode::Scene && mode != Mode::Recruiter && mode != Mode::Free;
}

std::string_view mode_name(Mode mode) {
  constexpr std::array<std::string_view, 16> names{
      "battle", "scene",        "recruiter", "church", "inn",     "bank",  "medals", "mail_order",
      "portal", "receptionist", "express",   "lift",   "alchemy", "abbey", "shop",   "free"};
  // Indexed by the enum's value, so the names must stay in Mode's order.
  return names[static_cast<std::size_t>(mode)];
}

}  // namespace lumo::field
