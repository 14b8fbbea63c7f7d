/*
 * Raises the running records and takes the first-clear snapshot, holding numbers at their limits
 * instead of letting them wrap. Sums and products that could pass 32 bits are formed in 64 bits
 * and cut before they are narrowed. The functions work on the records passed in and keep no state
 * of their own.
 */
#include "runtime/party/menu/accolade_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/checked.hpp"

namespace lumo::party {
namespace {

std::uint32_t at_most(std::uint64_t v, std::uint32_t cap) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, cap));
}

}  // namespace

// A value already above `cap` comes back as `cap`, and 4294967295 does not wrap to 0.
std::uint32_t bump(std::uint32_t value, std::uint32_t cap) { return at_most(std::uint64_t{value} + 1, cap); }

void record_victory(Records& r) { r.victories = bump(r.victories, VICTORIES_MAX); }
void record_wipeout(Records& r) { r.wipeouts = bump(r.wipeouts, WIPEOUTS_MAX); }
void record_herb(Records& r) { r.herbs = bump(r.herbs, HERBS_MAX); }
void record_discovered(Records& r, std::uint32_t item) { r.discovered.insert(item); }

void record_grotto(Records& r, std::uint32_t level, bool legend) {
  if (legend) {
    r.legend_level = std::max(r.legend_level, level);
    return;
  }
  // Reached by ordinary grottos alone; a legend grotto has returned without touching the count.
  r.grottos = bump(r.grottos, GROTTOS_MAX);
  r.grotto_level = std::max(r.grotto_level, level);
}

FirstClear first_clear_of(const ClearFigures& f) {
  // Play time in whole seconds within 0..4294967295; a NaN counts as 0.
  const double seconds = std::isnan(f.play_seconds) ? 0.0 : std::trunc(f.play_seconds);
  const auto whole = core::saturating_cast<std::uint32_t>(seconds);
  FirstClear c;
  // 3725 seconds give 1 hour here and 2 minutes below. The limit on the hours leaves the minutes
  // running.
  c.hours = at_most(whole / 3600, 9'999);
  c.minutes = whole / 60 % 60;
  c.victories = at_most(f.victories, 131'071);
  // The division rounds down: 306 of 307 gives 99, and 100 needs all 307.
  c.monsters_pct = static_cast<std::uint32_t>(std::uint64_t{f.monsters} * 100 / 307);
  c.almanac_pct = static_cast<std::uint32_t>(std::uint64_t{f.recipes} * 100 / 448);
  c.alchemies = at_most(f.alchemies, 131'071);
  c.items_pct = at_most(f.items_pct, 100);
  c.wardrobe_pct = at_most(f.wardrobe_pct, 100);
  c.titles = at_most(f.titles, 511);
  c.grottos = at_most(f.grottos, 16'383);
  c.quests = at_most(f.quests, 255);
  c.hero_max_hp = at_most(f.hero_max_hp, 1'023);
  c.wipeouts = at_most(f.wipeouts, 16'777'215);
  c.gold = at_most(f.gold, std::numeric_limits<std::uint32_t>::max());
  return c;
}

bool set_first_clear(Accolades& a, const FirstClear& clear) {
  if (a.first_clear) return false;
  a.first_clear = clear;
  return true;
}

std::optional<std::uint16_t> vocation_title(std::uint32_t vocation, bool female) {
  if (vocation < 1 || vocation > 12) return std::nullopt;
  return static_cast<std::uint16_t>((female ? 750U : 700U) + vocation);
}

std::optional<std::uint16_t> worn_title(const Accolades& a, std::uint32_t vocation, bool female) {
  if (a.worn) return a.worn;
  return vocation_title(vocation, female);
}

void add_revocation(std::map<std::uint32_t, std::uint8_t>& revocations, std::uint32_t vocation) {
  std::uint8_t& n = revocations[vocation];
  // One more step from 255 would wrap the byte to 0.
  if (n < std::numeric_limits<std::uint8_t>::max()) ++n;
}

}  // namespace lumo::party
