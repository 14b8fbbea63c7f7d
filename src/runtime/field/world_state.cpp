/*
 * Works out what changed in the shared world between two snapshots. SharedState::step owns the
 * last snapshot and the timer, and passes each new snapshot on to state_difference, which compares
 * sorted indexes of the lists. Node states are plain numbers here: snapshots hold 1 for on and 0
 * for off, and a change adds 2 for a node that is no longer listed.
 */
#include "runtime/field/world_state.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace lumo::field {
namespace {

// The identifiers of a list, ascending, each once.
template <typename T>
std::vector<std::int64_t> id_set(const std::vector<T>& ids) {
  std::vector<std::int64_t> out(ids.begin(), ids.end());
  // Snapshots list their sets ascending already; only other lists need the sort.
  if (std::ranges::adjacent_find(out, std::ranges::greater_equal{}) == out.end()) return out;
  std::ranges::sort(out);
  // unique drops neighbouring repeats only, which is why the sort comes first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

using NodeKey = std::pair<std::int32_t, std::int32_t>;

// The nodes by (map, node), the last record of a key winning, sorted.
std::vector<std::pair<NodeKey, std::uint8_t>> node_index(const std::vector<NodeRecord>& nodes) {
  std::vector<std::pair<NodeKey, std::uint8_t>> out;
  out.reserve(nodes.size());
  for (const NodeRecord& n : nodes) out.push_back({{n.map, n.node}, n.state});
  // Being stable, the sort keeps records of one node in list order. The loop below then overwrites
  // the earlier ones, so states 1 and then 0 for the same node leave 0.
  std::ranges::stable_sort(out, {}, &std::pair<NodeKey, std::uint8_t>::first);
  // Keep the last of equal keys.
  std::vector<std::pair<NodeKey, std::uint8_t>> unique;
  unique.reserve(out.size());
  for (const auto& e : out) {
    if (!unique.empty() && unique.back().first == e.first)
      unique.back() = e;
    else
      unique.push_back(e);
  }
  return unique;
}

// The picks by key, the last of a key winning, sorted (journals keep them
// sorted already).
std::vector<std::pair<std::string_view, double>> pick_index(const std::vector<std::pair<std::string, double>>& picks) {
  // These views borrow the strings of `picks`; state_difference uses them while both snapshots are
  // still alive and copies a key before storing it in the change.
  std::vector<std::pair<std::string_view, double>> out;
  out.reserve(picks.size());
  for (const auto& [key, at] : picks) out.emplace_back(key, at);
  const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::ranges::adjacent_find(out, [](const auto& a, const auto& b) { return a.first >= b.first; }) == out.end()) {
    return out;
  }
  std::ranges::stable_sort(out, by_key);
  std::vector<std::pair<std::string_view, double>> unique;
  unique.reserve(out.size());
  for (const auto& e : out) {
    if (!unique.empty() && unique.back().first == e.first)
      unique.back() = e;
    else
      unique.push_back(e);
  }
  return unique;
}

template <typename Index, typename Key>
auto find_in(const Index& index, const Key& key) {
  // lower_bound gives the first entry not below the key, which may be a different key, so equality
  // is tested as well.
  const auto it = std::ranges::lower_bound(index, key, {}, &Index::value_type::first);
  return it != index.end() && it->first == key ? it : index.end();
}

}  // namespace

WorldState world_state(const save::SaveData& s) {
  WorldState w;
  w.story = s.story;
  w.night = s.night;
  w.flags = s.flags;
  w.marks = s.marks;
  w.global = s.global;
  // The saved switch becomes a number because a node record has room for more than two states.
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

// Switches, nodes, picks and the clock stay at their defaults, so same_rest finds them equal on
// both sides and they cannot cause a rest by themselves.
WorldState rest_of(const WorldState& state) {
  WorldState r;
  r.story = state.story;
  r.night = state.night;
  r.threads = state.threads;
  r.live = state.live;
  r.quests = state.quests;
  r.companion = state.companion;
  r.express_stop = state.express_stop;
  r.ship = state.ship;
  r.realm_visit = state.realm_visit;
  r.guests = state.guests;
  r.royal_guests = state.royal_guests;
  r.quest_news = state.quest_news;
  return r;
}

// Every member is compared, but a new one counts only once rest_of copies it as well.
bool same_rest(const WorldState& a, const WorldState& b) {
  return a.night == b.night && a.express_stop == b.express_stop && a.realm_visit == b.realm_visit &&
         a.guests == b.guests && a.royal_guests == b.royal_guests && a.quest_news == b.quest_news &&
         a.story == b.story && a.flags == b.flags && a.marks == b.marks && a.global == b.global && a.nodes == b.nodes &&
         a.threads == b.threads && a.live == b.live && a.quests == b.quests && a.opened == b.opened &&
         a.gathered == b.gathered && a.clock == b.clock && a.companion == b.companion && a.ship == b.ship;
}

std::optional<Change> state_difference(const WorldState& last, const WorldState& now, double playtime, bool with_rest) {
  Change c;
  const std::array<std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>, 4> sets{{
      {id_set(last.flags), id_set(now.flags)},
      {id_set(last.marks), id_set(now.marks)},
      {id_set(last.global), id_set(now.global)},
      {id_set(last.opened), id_set(now.opened)},
  }};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    // The kind is the index itself, so flags, marks, global and opened have to stay in the order
    // of the marker numbers.
    const auto kind = static_cast<Marker>(k);
    const auto& [before, after] = sets[k];
    std::vector<std::int64_t> diff;
    // With {5, 8} before and {8, 9} after, the first call yields 9 for `on` and the second, its
    // arguments swapped, yields 5 for `off`.
    std::ranges::set_difference(after, before, std::back_inserter(diff));
    for (const std::int64_t id : diff) c.on.emplace_back(kind, id);
    diff.clear();
    std::ranges::set_difference(before, after, std::back_inserter(diff));
    for (const std::int64_t id : diff) c.off.emplace_back(kind, id);
  }

  const auto nodes_before = node_index(last.nodes), nodes_after = node_index(now.nodes);
  for (const auto& [at, state] : nodes_after) {
    const auto it = find_in(nodes_before, at);
    // A node is sent when it is new or its state differs, and always with its new state.
    if (it == nodes_before.end() || it->second != state) c.nodes.push_back({at.first, at.second, state});
  }
  for (const auto& [at, state] : nodes_before)
    if (find_in(nodes_after, at) == nodes_after.end()) c.nodes.push_back({at.first, at.second, 2});

  const auto picks_before = pick_index(last.gathered), picks_after = pick_index(now.gathered);
  for (const auto& [key, at] : picks_after) {
    const auto it = find_in(picks_before, key);
    // A pick is skipped only when its instant is exactly the same as before.
    if (it != picks_before.end() && it->second == at) continue;
    // An age that is no number travels as 0, so that no peer reads a null.
    const double age = playtime - at;
    // What is sent is how long ago the pick was made, not its instant: at play time 130, a pick
    // made at 100 is sent as 30.
    c.gathered.emplace_back(std::string(key), std::isfinite(age) ? age : 0.0);
  }
  for (const auto& [key, at] : picks_before)
    if (find_in(picks_after, key) == picks_after.end()) c.gathered.emplace_back(std::string(key), std::nullopt);

  if (with_rest) {
    // The rest is computed for the host alone, and is sent whole when any part of it differs.
    WorldState reduced = rest_of(now);
    if (!same_rest(rest_of(last), reduced)) c.rest = std::move(reduced);
  }
  // No entry at all gives no change, so the caller can tell a quiet period from one with something
  // to send.
  if (c.on.empty() && c.off.empty() && c.nodes.empty() && c.gathered.empty() && !c.rest) return std::nullopt;
  return c;
}

std::optional<Change> SharedState::step(float dt, const std::function<WorldState()>& snapshot, double playtime,
                                        bool host) {
  if (std::isfinite(dt) && dt > 0.0F) timer += dt;
  // Without a last snapshot the timer is not waited for, so the first call takes the base at once
  // and returns nothing.
  if (last && timer < STATE_PERIOD) return std::nullopt;
  timer = 0.0F;
  WorldState now = snapshot();
  if (!last) {
    last = std::move(now);
    return std::nullopt;
  }
  // The comparison needs the old snapshot, so it must run before `last` is replaced below.
  auto change = state_difference(*last, now, playtime, host);
  last = std::move(now);
  return change;
}

}  // namespace lumo::field
