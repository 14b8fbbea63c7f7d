/*
 * Limits countdown stages and buff levels to their allowed ranges in place, and gives the debug
 * texts of the status types.
 */
#include "runtime/battle/state/status.hpp"

#include <algorithm>

#include "core/json_write.hpp"

namespace lumo::battle {

namespace {

void clamp_stage(std::optional<Countdown>& c) {
  if (c) c->second = std::min(c->second, MAX_STAGE);
}

}  // namespace

void clamp_countdowns(Buffs& buffs) {
  for (Level& l : buffs) {
    // A level of 5 becomes 2 and a stage of 9 becomes 4; `count` stays as received.
    l.level = std::clamp(l.level, MIN_LEVEL, MAX_LEVEL);
    l.second = std::min(l.second, MAX_STAGE);
  }
}

// An absent ailment stays absent, since clamping never creates a countdown.
void clamp_countdowns(Ailments& ailments) {
  clamp_stage(ailments.sleep);
  clamp_stage(ailments.paralysis);
  clamp_stage(ailments.confusion);
}

std::string debug_text(const Level& level) { return core::json::debug_form(level); }
std::string debug_text(const Ward& ward) { return core::json::debug_form(ward); }
std::string debug_text(const Wards& wards) { return core::json::debug_form(wards); }
std::string debug_text(const Ailments& ailments) { return core::json::debug_form(ailments); }

}  // namespace lumo::battle
