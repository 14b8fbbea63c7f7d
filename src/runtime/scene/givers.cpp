#include "runtime/scene/givers.hpp"

#include <algorithm>

#include "core/checked.hpp"
#include "runtime/assets.hpp"

namespace lumo::scene {

namespace cfg = formats::cfgbin;

namespace {

constexpr std::uint16_t GIVER_ID = 0x66;

// A value read as an integer: floats truncated toward zero, strings as -1.
std::int32_t int_of(const cfg::Value& v) {
  if (const auto* i = std::get_if<cfg::Int>(&v)) return static_cast<std::int32_t>(i->value);
  if (const auto* f = std::get_if<cfg::Float>(&v)) return core::saturating_cast<std::int32_t>(f->value);
  return -1;
}

}  // namespace

Givers Givers::from_table(const formats::CfgBin& table) {
  Givers out;
  for (const formats::Entry& e : table.entries) {
    if (e.id != GIVER_ID || e.values.size() < 11) continue;
    const auto at = [&](std::size_t k) { return int_of(e.values[k]); };
    Giver g;
    g.quest = at(0);
    g.map = at(1);
    g.character = at(2);
    g.from = stage(at(3), at(4));
    g.before = at(6);
    g.delivered_only = at(8) != 0;
    g.tracked = at(10) != 0;
    g.ops = parse_ops(std::span(e.values).subspan(11));
    out.givers.push_back(std::move(g));
  }
  return out;
}

Givers Givers::load(const Assets& assets) {
  const auto bytes = assets.read("data/scenario/questorder3.bin");
  if (!bytes) return {};
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return {};
  return from_table(*table);
}

void Givers::offer(const Context& ctx, Progress& progress) const {
  // Every floor of the rest house uses the givers of its first map.
  const std::int32_t map = ctx.map >= 50101 && ctx.map <= 50405 ? 50101 : ctx.map;
  const std::int64_t now = stage(progress.story.major, progress.story.minor);
  for (const Giver& g : givers) {
    if (g.map != map || g.character != ctx.character || g.from > now) continue;
    if (g.delivered_only && !progress.delivered(g.quest)) continue;
    const std::uint8_t state = progress.quest_state(g.quest);
    const bool ok = (g.before < 0 || progress.quest_state(g.before) == 3) &&
                    std::ranges::all_of(g.ops, [&](const Op& op) { return holds(op, ctx, progress); });
    if (ok && state <= 1) {
      progress.set_quest_state(g.quest, 1);
      return;
    }
    // Not offered (any more), which makes its entry when it has none; taken
    // and done quests are left as they are.
    if (state <= 1) progress.set_quest_state(g.quest, 0);
  }
}

}  // namespace lumo::scene
