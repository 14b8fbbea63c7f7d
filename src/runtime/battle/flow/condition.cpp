#include "runtime/battle/flow/condition.hpp"

#include <algorithm>

#include "runtime/battle/rules/effects.hpp"

namespace lumo::battle {

std::array<std::uint8_t, 16> Condition::packed() const {
  std::array<std::uint8_t, 16> out{};
  const auto put = [&](std::size_t at, std::uint32_t v, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, a, 4);
  put(4, b, 2);
  put(8, levels, 4);
  put(12, extra, 2);
  out[14] = stance;
  out[15] = tension;
  return out;
}

StatusSummary Condition::summary() const {
  const std::array<std::uint8_t, 16> bytes = packed();
  std::array<std::uint32_t, 4> words{};
  for (std::size_t i = 0; i < bytes.size(); ++i) words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
  return StatusSummary{words[0], words[1], words[2], words[3]};
}

Condition condition_of(const BattleCore& core, const Who& who) {
  Condition c;
  const auto low3 = [](auto v) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(v)) & 7U; };
  std::uint32_t extra = 0;
  std::uint32_t b = 0;
  if (const auto found = core.state.status.find(who); found != core.state.status.end()) {
    const Ailments& s = found->second;
    if (s.venom || s.poison) {
      c.a |= 0x2U;
      extra |= s.venom ? 2U : 1U;
    }
    // A paralysis count is a byte; only its presence is a flag, so that it never spills into sleep's bit.
    if (s.paralysis) c.a |= 0x8U;
    if (s.sleep) c.a |= 0x10U;
    if (s.confusion) c.a |= 0x20U;
    if (s.lost) {
      c.a += 0x80000U;
      extra |= (static_cast<std::uint32_t>(*s.lost) << 2U) & 0x3CU;
    }
    if (s.zero_zone != 0) b |= 0x200U;
    if (s.paradin != 0) b |= 0x800U;
    if (s.watched) b |= 0x1000U;
  }
  // A user of a guard ability (action kind 66) this turn; a defender shows in the stance below.
  if (std::find(core.guards.begin(), core.guards.end(), who) != core.guards.end()) b |= 0x20U;
  if (const auto found = core.state.wards.find(who); found != core.state.wards.end()) {
    const Wards& w = found->second;
    if (w.dazzle.on) {
      c.a |= 0x40U;
      extra |= low3(w.dazzle_kind) << 6U;
    }
    if (w.fizzle.on) c.a |= 0x100U;
    if (w.reflect.on) c.a |= 0x200U;
    if (w.charm.on) {
      c.a |= 0x2000U;
      c.levels |= low3(w.charm_level) << 9U;
    }
    if (w.spell_guard.on) {
      c.a |= 0x10000U;
      c.levels |= low3(w.spell_level) << 18U;
    }
    if (w.breath_guard.on) {
      c.a |= 0x20000U;
      c.levels |= low3(w.breath_level) << 21U;
    }
    if (w.heaven.on) c.a |= 1U << 22U;
    if (w.rain.on) c.a |= 1U << 31U;
    if (w.holy.on) b |= 0x8U;
    if (w.sinister.on) b |= 0x10U;
    if (w.force.on) {
      b |= 0x80U;
      extra |= low3(w.force_kind) << 9U;
    }
  }
  if (const auto found = core.state.buffs.find(who); found != core.state.buffs.end()) {
    constexpr std::array<std::uint32_t, 3> flags{0x400U, 0x800U, 0x1000U};
    for (std::size_t k = 0; k < flags.size(); ++k) {
      const std::int8_t level = found->second[k].level;
      if (level == 0) continue;
      c.a |= flags[k];
      c.levels |= low3(level) << (3U * k);
    }
  }
  if (const auto found = core.state.tension.find(who); found != core.state.tension.end()) {
    const std::uint8_t t = found->second;
    if (t > 0) c.a |= 0x800000U;
    if (t > 3) c.a |= 0x1000000U;
    c.tension = t;
  }
  c.stance = stance(core, who);
  c.b = static_cast<std::uint16_t>(b);
  c.extra = static_cast<std::uint16_t>(extra);
  return c;
}

}  // namespace lumo::battle
