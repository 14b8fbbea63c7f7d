/*
 * Cuts frame time into fixed steps and, on each step, runs the walking regain and then the hazard
 * rows over the party. The counters, the leftover time, the flash and the protected map live in
 * Steps, so the same Steps must be passed from frame to frame. HP and MP changes go back through
 * the Member entries. The whistle draw shares none of this state.
 */
#include "runtime/field/walk/hazards.hpp"

#include <algorithm>
#include <cmath>

#include "core/checked.hpp"

namespace lumo::field::hazards {
namespace {

// HP after a harm, in signed 64 bits: never below 1.
std::int32_t harmed(std::int32_t hp, std::int32_t damage) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{hp} - damage, 1));
}

// A value already above max is kept, not cut down: v 120, c 5, max 100 gives min(125, 120) = 120.
std::int32_t regained(std::int32_t v, std::int32_t c, std::int32_t max) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{v} + c, std::max(max, v)));
}

void regain(Steps& steps, std::span<Member> party) {
  for (std::size_t m = 0; m < party.size() && m < REGAIN_MEMBERS; ++m) {
    Member& member = party[m];
    if (member.down) continue;
    const std::array<std::int32_t, 2> items{member.effects.hp_items, member.effects.mp_items};
    for (std::size_t kind = 0; kind < 2; ++kind) {
      if (items[kind] == 0) continue;
      std::uint8_t& counter = steps.regen_counters[m][kind];
      if (counter != 0) {
        --counter;
        continue;
      }
      // Counting down from 40 to 0 takes 40 steps and the gain comes on the one after, so gains
      // are 41 regain steps apart.
      counter = REGAIN_PERIOD;
      if (kind == 0)
        member.hp = regained(member.hp, items[kind], member.max_hp);
      else
        member.mp = regained(member.mp, items[kind], member.max_mp);
      member.changed = true;
    }
  }
}

}  // namespace

std::uint32_t update(Steps& steps, std::span<Member> party, const Ground& ground, float dt, bool walking) {
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  if (steps.flash) {
    steps.flash->remaining -= dt;
    if (steps.flash->remaining <= 0.0F) steps.flash.reset();
  }
  if (steps.safe_map && *steps.safe_map != ground.map) steps.safe_map.reset();
  const bool protected_now = steps.safe_map.has_value();

  steps.step_clock += dt;
  if (steps.step_clock < STEP) return 0;
  std::uint32_t n = core::saturating_cast<std::uint32_t>(std::floor(steps.step_clock / STEP));
  n = std::max(n, 1U);
  steps.step_clock -= static_cast<float>(n) * STEP;
  if (n > MAX_STEPS || !(steps.step_clock >= 0.0F)) {
    n = std::min(n, MAX_STEPS);
    steps.step_clock = 0.0F;
  }

  std::uint32_t sounds = 0;
  for (std::uint32_t s = 0; s < n; ++s) {
    if (walking && ground.regain) regain(steps, party);
    for (std::size_t r = 0; r < TABLE.size(); ++r) {
      const Row& row = TABLE[r];
      std::uint32_t& counter = steps.hazard_counters[r];
      // Counters climb even while the party stands still, then wait at interval for a walking
      // step.
      if (counter < row.interval) {
        ++counter;
        continue;
      }
      if (!walking) continue;
      counter = 0;
      const bool fires = row.kind == 0 || (row.kind == ground.kind && !protected_now);
      if (!fires) continue;
      bool hit = false;
      for (Member& m : party) {
        const bool exposed = row.kind == 0 ? m.poisoned : !m.effects.floor_guard;
        // An hp below 1 must be skipped, as harmed would lift 0 to 1. A member at 1 keeps that 1
        // but still counts as hit.
        if (!exposed || m.down || m.hp < 1) continue;
        m.hp = harmed(m.hp, row.damage);
        m.changed = true;
        hit = true;
      }
      if (hit) {
        steps.flash = Flash{{row.colour[0] / 31.0F, row.colour[1] / 31.0F, row.colour[2] / 31.0F}, FLASH};
        ++sounds;
      }
    }
  }
  return sounds;
}

std::optional<std::size_t> whistle_pick(std::span<const std::int64_t> weights, map::treasure::Rng& rng) {
  std::uint64_t total = 0;
  for (const std::int64_t w : weights) total += static_cast<std::uint64_t>(std::max<std::int64_t>(w, 0));
  const std::uint64_t draw = rng.next();
  // The max avoids a division by zero when no weight is positive. Weights 2, 0, 3 with e = 2: the
  // first leaves e = 0, the zero weight cannot match, and index 2 is picked.
  std::uint64_t e = (draw >> 16) % std::max<std::uint64_t>(total, 1);
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const auto w = static_cast<std::uint64_t>(std::max<std::int64_t>(weights[i], 0));
    if (e < w) return i;
    e -= w;
  }
  return std::nullopt;
}

}  // namespace lumo::field::hazards
