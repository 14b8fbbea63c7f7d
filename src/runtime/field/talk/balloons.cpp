/*
 * Chooses and draws the field's balloons from a World filled in by the caller, keeping nothing
 * between frames. talk_request offers each kind of thing near the hero to a Pick, in a fixed order
 * that settles ties, and draw_talk_hint draws the monsters' marks and then the winner. A scene's
 * balloon takes its own path through draw_scene_balloon.
 */
#include "runtime/field/talk/balloons.hpp"

#include <cmath>
#include <numbers>

#include "core/checked.hpp"

namespace lumo::field::balloon {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
const Vec3 HERO_LIFT{0.0F, 1.5F, 0.0F};

float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

void Pick::offer(float priority, std::uint32_t i, Vec3 at) {
  // Written as a negation so that a NaN priority is refused. On equal priorities the later offer
  // wins, so the order of the offers in talk_request matters.
  if (!(priority <= best)) return;
  best = priority;
  icon = i;
  anchor = at;
}

std::optional<std::pair<std::uint32_t, bool>> for_character(std::uint32_t bubble, std::int32_t kind, bool guest) {
  switch (bubble) {
    case 0: return kind == 1 ? std::pair{AT_HERO, false} : std::pair{OVER_CHARACTER, true};
    case 1: return std::pair{AT_HERO, false};
    case 2: return std::pair{FOUND, false};
    case 3: return guest ? std::pair{OVER_CHARACTER, true} : std::pair{OVER_CHARACTER_ALT, true};
    case SILENT_BUBBLE: return std::nullopt;
    default: return std::pair{OVER_CHARACTER, true};
  }
}

float aim_angle(Vec3 hero, float facing, Vec3 p) {
  const float a = std::atan2(p.x - hero.x, p.z - hero.z) - facing;
  // The remainder keeps the sign of a, so it is shifted into one full turn and then folded to the
  // shorter side. With facing 3 and a thing straight along +x, a is 1.57 - 3 = -1.43, r becomes
  // 4.85, and the result is 1.43.
  float r = std::fmod(a, 2.0F * PI);
  if (r < 0.0F) r += 2.0F * PI;
  // A position or facing that is not finite counts as straight ahead, the strongest priority.
  if (!std::isfinite(r)) return 0.0F;
  return std::min(r, 2.0F * PI - r);
}

Pick talk_request(const World& w) {
  Pick pick;
  const Vec3 p = w.position;
  const Vec3 at_hero = p + HERO_LIFT;
  const auto aim = [&](Vec3 q) { return aim_angle(p, w.facing, q); };

  if (w.hint && w.hint->speaks && w.hint->index < w.npcs.size()) {
    const Placement& npc = w.npcs[w.hint->index];
    const std::uint32_t bubble = (w.bubbles ? bubble_of(npc, *w.bubbles) : npc.walk.bubble()).value_or(0);
    if (const auto icon = for_character(bubble, npc.kind, w.guest)) {
      const Vec3 over = npc.position + HERO_LIFT + Vec3{0.0F, npc.walk.bubble_height(), 0.0F};
      pick.offer(aim(npc.position), icon->first, icon->second ? over : at_hero);
    }
  }
  for (const Pot& pot : w.pots) {
    if (!pot.whole || horizontal(pot.position, p) >= 1.25F || std::abs(pot.position.y - p.y) >= 1.0F) continue;
    const float a = aim(pot.position);
    if (a < NEAR_ANGLE) pick.offer(a, FOUND, at_hero);
  }
  {
    // The nearest chest by angle is found first and offered once; between equal angles the first
    // one stays. The reach is a squared distance, so 1.5 means about 1.22 units.
    std::optional<float> best;
    for (const Chest& c : w.chests) {
      const float dx = c.position.x - p.x;
      const float dz = c.position.z - p.z;
      if (c.opened || std::abs(c.position.y - p.y) > 1.0F || dx * dx + dz * dz > 1.5F) continue;
      const float a = aim(c.position);
      if (!best || a < *best) best = a;
    }
    if (best && *best < NEAR_ANGLE) pick.offer(*best, FOUND, at_hero);
  }
  {
    // Up to two closed doors around the hero are aimed at as one, by the middle of their centers:
    // centers at x 1 and 3 give 2.
    Vec3 sum{0.0F};
    int n = 0;
    for (const DoorSpot& d : w.doors) {
      if (n == 2) break;
      if (!d.closed || !d.zone.contains(p, 0.0F)) continue;
      sum += d.center;
      ++n;
    }
    if (n > 0) {
      const float a = aim(sum / static_cast<float>(n));
      if (a < PI / 2.0F) pick.offer(a, AT_HERO, at_hero);
    }
  }
  for (const map::Zone& z : w.furniture) {
    if (!z.contains(p, 0.0F)) continue;
    pick.offer(aim(z.center), FOUND, at_hero);
    break;
  }
  // NO_PRIORITY lies just above π, so a shelf, the mooring or a sparkle wins only when nothing was
  // offered with an angle. Among these three the last one offered wins.
  for (const map::Shelf& s : w.shelves) {
    if (!s.zone.contains(p, 0.0F) || !(std::abs(facing_gap(w.facing, s.facing)) < SHELF_TOLERANCE)) continue;
    pick.offer(NO_PRIORITY, AT_HERO, at_hero);
    break;
  }
  if (w.mooring && w.mooring->contains(p, 0.0F)) pick.offer(NO_PRIORITY, FOUND, at_hero);
  for (const Vec3& s : w.sparkles) {
    if (std::abs(s.x - p.x) < 0.7F && std::abs(s.z - p.z) < 0.7F) {
      pick.offer(NO_PRIORITY, FOUND, at_hero);
      break;
    }
  }
  for (const map::Warp& warp : w.warps) {
    if (!warp.on_confirm) continue;
    // The zone is grown on a copy, by 0.35 of the hero's height on each side: 0.7 for a height of
    // 2.
    map::Warp grown = warp;
    const float m = 0.35F * w.hero_height;
    grown.half.x += m;
    grown.half.z += m;
    if (grown.contains(p, 0.0F)) pick.offer(aim(warp.center), AT_HERO, at_hero);
  }
  return pick;
}

float mark_hop(float t_ms) {
  // Step k lands at t_k = ⌊k × 1000 / 60⌋ ms; the hop is that of the last
  // step reached, so that the mark starts on the monster at 0 ms.
  float b = 0.0F;
  // Each step adds 336 less 6 times the previous step's time, never going below 0. The steps at
  // 16, 33, 50 and 66 ms give 336, 576, 714 and 750, then the hop falls back to 0 at 133 ms; at 40
  // ms it is still 576.
  float t_prev = 0.0F;
  for (int k = 1; k < 64; ++k) {
    const float t_k = std::floor(static_cast<float>(k) * 1000.0F / 60.0F);
    if (!(t_k <= MARK_TIME_MS && t_k <= t_ms)) break;
    b = std::max(0.0F, b + 336.0F - 6.0F * t_prev);
    t_prev = t_k;
  }
  return b;
}

std::uint32_t frame_counter(double time) { return core::saturating_cast<std::uint32_t>(time * 30.0); }

void draw_talk_hint(const World& w, bool busy, Icons* icons, const Frame& frame, gfx::Extent screen,
                    std::vector<gfx::Sprite>& sprites) {
  if (busy || !icons) return;
  for (const Spotted& s : w.spotted) {
    if (!(s.since_ms <= MARK_TIME_MS)) continue;
    // With height and scale at 1 the mark sits about 1.12 above the monster, plus the hop.
    const float lift = s.mark_height * s.scale * (266.0F / 4096.0F) * 15.0F * 1.15F + mark_hop(s.since_ms) / 4096.0F;
    icons->draw_billboard(MONSTER_MARK, s.position + Vec3{0.0F, lift, 0.0F}, frame.view, frame.view_proj, screen,
                          sprites);
  }
  const Pick pick = talk_request(w);
  if (pick.icon) icons->draw_over(*pick.icon, pick.anchor, frame.view_proj, screen, frame_counter(w.time), sprites);
}

void draw_scene_balloon(const std::optional<scene::SceneBalloon>& b, std::uint32_t field_bits, Icons* icons,
                        double time, gfx::Extent screen, std::vector<gfx::Sprite>& sprites) {
  if (!icons || !b || (field_bits & ICONS_OFF) != 0) return;
  icons->draw_scene(*b, screen, frame_counter(time), sprites);
}

}  // namespace lumo::field::balloon
