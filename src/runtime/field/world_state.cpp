#include "runtime/field/world_state.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace lumo::field {
namespace {

template <typename T>
std::set<std::int64_t> id_set(const std::vector<T>& ids) {
  std::set<std::int64_t> out;
  for (const T id : ids) out.insert(static_cast<std::int64_t>(id));
  return out;
}

std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> node_index(const std::vector<NodeRecord>& nodes) {
  std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> out;
  for (const NodeRecord& n : nodes) out.insert_or_assign({n.map, n.node}, n.state);
  return out;
}

std::map<std::string, double> pick_index(const std::vector<std::pair<std::string, double>>& picks) {
  std::map<std::string, double> out;
  for (const auto& [key, at] : picks) out.insert_or_assign(key, at);
  return out;
}

}  // namespace

WorldState world_state(const save::SaveData& s) {
  WorldState w;
  w.story = s.story;
  w.night = s.night;
  w.flags = s.flags;
  w.marks = s.marks;
  w.global = s.global;
  for (const auto& [map, node, on] : s.nodes) w.nodes.push_back({map, node, static_cast<std::uint8_t>(on ? 1 : 0)});
  w.threads = s.threads;
  w.live = s.live;
  w.quests = s.quests;
  w.opened = s.opened;
  w.gathered = s.gathered;
  w.clock = s.clock;
  w.companion = s.companion;
  w.express_stop = s.express_stop;
  w.ship = s.ship;
  w.realm_visit = s.realm_visit;
  w.guests = s.guests;
  w.royal_guests = s.royal_guests;
  w.quest_news = s.quest_news;
  return w;
}

WorldState rest_of(const WorldState& state) {
  WorldState r = state;
  r.flags.clear();
  r.marks.clear();
  r.global.clear();
  r.nodes.clear();
  r.opened.clear();
  r.gathered.clear();
  r.clock.reset();
  return r;
}

bool same_rest(const WorldState& a, const WorldState& b) {
  return a.night == b.night && a.express_stop == b.express_stop && a.realm_visit == b.realm_visit &&
         a.guests == b.guests && a.royal_guests == b.royal_guests && a.quest_news == b.quest_news &&
         a.story == b.story && a.flags == b.flags && a.marks == b.marks && a.global == b.global && a.nodes == b.nodes &&
         a.threads == b.threads && a.live == b.live && a.quests == b.quests && a.opened == b.opened &&
         a.gathered == b.gathered && a.clock == b.clock && a.companion == b.companion && a.ship == b.ship;
}

std::optional<Change> state_difference(const WorldState& last, const WorldState& now, double playtime, bool with_rest) {
  Change c;
  const std::array<std::pair<std::set<std::int64_t>, std::set<std::int64_t>>, 4> sets{{
      {id_set(last.flags), id_set(now.flags)},
      {id_set(last.marks), id_set(now.marks)},
      {id_set(last.global), id_set(now.global)},
      {id_set(last.opened), id_set(now.opened)},
  }};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const auto kind = static_cast<Marker>(k);
    const auto& [before, after] = sets[k];
    for (const std::int64_t id : after)
      if (!before.contains(id)) c.on.emplace_back(kind, id);
    for (const std::int64_t id : before)
      if (!after.contains(id)) c.off.emplace_back(kind, id);
  }

  const auto nodes_before = node_index(last.nodes), nodes_after = node_index(now.nodes);
  for (const auto& [at, state] : nodes_after) {
    const auto it = nodes_before.find(at);
    if (it == nodes_before.end() || it->second != state) c.nodes.push_back({at.first, at.second, state});
  }
  for (const auto& [at, state] : nodes_before)
    if (!nodes_after.contains(at)) c.nodes.push_back({at.first, at.second, 2});

  const auto picks_before = pick_index(last.gathered), picks_after = pick_index(now.gathered);
  for (const auto& [key, at] : picks_after) {
    const auto it = picks_before.find(key);
    if (it != picks_before.end() && it->second == at) continue;
    // An age that is no number travels as 0, so that no peer reads a null.
    const double age = playtime - at;
    c.gathered.emplace_back(key, std::isfinite(age) ? age : 0.0);
  }
  for (const auto& [key, at] : picks_before)
    if (!picks_after.contains(key)) c.gathered.emplace_back(key, std::nullopt);

  if (with_rest) {
    WorldState reduced = rest_of(now);
    if (!same_rest(rest_of(last), reduced)) c.rest = std::move(reduced);
  }
  if (c.on.empty() && c.off.empty() && c.nodes.empty() && c.gathered.empty() && !c.rest) return std::nullopt;
  return c;
}

std::optional<Change> SharedState::step(float dt, const std::function<WorldState()>& snapshot, double playtime,
                                        bool host) {
  if (std::isfinite(dt) && dt > 0.0F) timer += dt;
  if (last && timer < STATE_PERIOD) return std::nullopt;
  timer = 0.0F;
  WorldState now = snapshot();
  if (!last) {
    last = std::move(now);
    return std::nullopt;
  }
  auto change = state_difference(*last, now, playtime, host);
  last = std::move(now);
  return change;
}

}  // namespace lumo::field
