/*
 * Gathers from the field and its saved state the facts that story conditions are tested against.
 * story_context builds a new context, leaving the figures that need the party's tables at their
 * defaults when it gets none. talk_context adds charms and worn gear to a context the caller
 * already has, and cannot do without the tables.
 */
#include "runtime/field/talk/story_context.hpp"

#include <algorithm>
#include <limits>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/scene/progress.hpp"

namespace lumo::field {
namespace {

constexpr std::uint32_t MASTER_LEVEL = 99;
constexpr std::uint32_t LAST_VOCATION = 12;
constexpr std::int64_t DAY = 24 * 60 * 60;

// The hero's vocation as the story sees it: none while skyborn.
std::uint32_t hero_vocation(const Saved& s) { return s.look.skyborn ? 0 : s.hero_vocation; }

// Larger counts stop at 2147483647 instead of turning negative.
std::int32_t narrow(std::uint64_t n) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// The hero's vocations 1 to 12 whose experience reaches level 99.
std::int32_t mastered(const party::PartyTables& tables, const Saved& s) {
  // The current vocation's experience is read from `exp`, the others' from `hero_exps`. While
  // skyborn this is 0, which matches no vocation of the loop, so `hero_exps` serves them all.
  const std::uint32_t now = hero_vocation(s);
  std::int32_t count = 0;
  for (std::uint32_t v = 1; v <= LAST_VOCATION; ++v) {
    std::uint32_t exp = 0;
    if (v == now) {
      exp = s.exp;
    } else if (const auto it = s.hero_exps.find(v); it != s.hero_exps.end()) {
      exp = it->second;
    }
    if (exp > 0 && party::level(tables, v, exp) >= MASTER_LEVEL) ++count;
  }
  return count;
}

}  // namespace

std::optional<bool> in_talk_box(const Field& f, std::int32_t character) {
  return in_talk_box(f.per_map().cast.npcs, character, f.place().position);
}

scene::Context story_context(const Field& f, const party::PartyTables* tables, std::int64_t now) {
  const Saved& s = f.saved();
  scene::Context c;
  c.map = f.per_map().map_id;
  // The hero is not in `party`: three companions make 4.
  c.party = narrow(s.party.size() + 1);
  const std::uint32_t vocation = hero_vocation(s);
  c.vocation = narrow(vocation);
  c.phase = day_phase(s.clock);
  // The title worn, else the vocation's own: 700 + vocation, 750 + vocation for a heroine.
  c.title = s.accolades.worn ? *s.accolades.worn : narrow(std::uint64_t{vocation} + (s.look.female() ? 750U : 700U));
  c.rank = static_cast<std::int32_t>(s.rencontre.register_.rank);
  // Whole days are counted from seconds, so 90000 gives day 1; a negative time counts as day 0.
  c.date = scene::month_day(std::max<std::int64_t>(now, 0) / DAY);
  c.in_box = in_talk_box(f, c.character);
  if (tables != nullptr) {
    c.best_level = best_level(*tables, s);
    c.mastered = mastered(*tables, s);
    const auto worn = party::worn(s.look);
    c.cursed = narrow(static_cast<std::uint64_t>(
        std::ranges::count_if(worn, [tables](std::uint32_t id) { return tables->cursed(id); })));
  }
  return c;
}

void talk_context(scene::Context& c, const Field& f, const party::PartyTables& tables) {
  const Saved& s = f.saved();
  c.charms = party::charms(tables, hero_profile(s));
  // Rows left from an earlier use of the context would otherwise mix with the new ones.
  c.worn = {};
  std::size_t row = 0;
  const auto fill = [&](std::vector<std::uint32_t> ids) {
    if (row >= c.worn.size()) return;
    for (std::size_t k = 0; k < ids.size() && k < c.worn[row].size(); ++k) c.worn[row][k] = ids[k];
    ++row;
  };
  fill(party::worn(s.look));
  for (const party::Member& m : s.party) {
    // The fallen take no row, so the next member standing moves up; a member whose hp is unset
    // still counts.
    if (m.hp == 0) continue;
    std::vector<std::uint32_t> ids = party::worn(m.look);
    // Added last, the head is the first to be cut when the row is too short.
    if (m.head) ids.push_back(*m.head);
    fill(std::move(ids));
  }
}

}  // namespace lumo::field
