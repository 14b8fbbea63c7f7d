/*
 * Finds what changed between two snapshots of the shared world, and writes changes or whole worlds
 * back. SharedState::step takes snapshots on a timer and hands the previous and the new one to
 * state_difference, which compares sorted copies of the lists. Switches, nodes and picks travel as
 * single entries, while the other members travel together as one rest. On the way back,
 * apply_change works a change into a world, and apply_world puts a world into the field's own
 * records.
 */
#include "runtime/field/walk/world_state.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "runtime/field/game/arrival_rules.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/map_list.hpp"

namespace lumo::field {
namespace {

// The identifiers of a list, ascending, each once.
template <typename T>
std::vector<std::int64_t> id_set(const std::vector<T>& ids) {
  // Widening to 64 bits lets lists of different number types be compared by the same code. The
  // test below looks for a neighbour that is not strictly larger, so {1, 3, 5} returns at once
  // while {1, 3, 3} goes on to be sorted and thinned.
  std::vector<std::int64_t> out(ids.begin(), ids.end());
  // Snapshots list their sets ascending already; only other lists need the sort.
  if (std::ranges::adjacent_find(out, std::ranges::greater_equal{}) == out.end()) return out;
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

using NodeKey = std::pair<std::int32_t, std::int32_t>;

// The nodes by (map, node), the last record of a key winning, sorted.
std::vector<std::pair<NodeKey, bool>> node_index(
    const std::vector<std::tuple<std::int32_t, std::int32_t, bool>>& nodes) {
  std::vector<std::pair<NodeKey, bool>> out;
  out.reserve(nodes.size());
  for (const auto& [map, node, shown] : nodes) out.push_back({{map, node}, shown});
  // The sort must be stable: equal keys then keep their order in the list, and the last of a run
  // is the latest record. Two records of node (1, 2), first shown and then hidden, end as hidden.
  std::ranges::stable_sort(out, {}, &std::pair<NodeKey, bool>::first);
  // Keep the last of equal keys.
  std::vector<std::pair<NodeKey, bool>> unique;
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
  // The keys are views into the strings of `picks`, so the index must not outlive that list or see
  // it change.
  std::vector<std::pair<std::string_view, double>> out;
  out.reserve(picks.size());
  for (const auto& [key, at] : picks) out.emplace_back(key, at);
  const auto by_key = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::ranges::adjacent_find(out, [](const auto& a, const auto& b) { return a.first >= b.first; }) == out.end()) {
    return out;
  }
  // Stable again, so that the last record of a key stays last in its run.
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
  // The binary search relies on the index being sorted by key, as node_index and pick_index leave
  // it. A miss gives the end of the same index, which is what callers compare with.
  const auto it = std::ranges::lower_bound(index, key, {}, &Index::value_type::first);
  return it != index.end() && it->first == key ? it : index.end();
}

}  // namespace

// A member added to the world has to be copied here. If it belongs to the rest, rest_of and
// same_rest need it too, or a change to it alone goes unnoticed.
WorldState world_state(const save::SaveData& s) {
  WorldState w;
  w.story = s.story;
  w.night = s.night;
  w.flags = s.flags;
  w.marks = s.marks;
  w.global = s.global;
  w.nodes = s.nodes;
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

// The members left out keep their default values. Two reduced states therefore compare equal when
// just the switches, nodes, picks or clock differ, and those differences do not cause a rest to be
// sent.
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

bool same_rest(const WorldState& a, const WorldState& b) {
  return a.night == b.night && a.express_stop == b.express_stop && a.realm_visit == b.realm_visit &&
         a.guests == b.guests && a.royal_guests == b.royal_guests && a.quest_news == b.quest_news &&
         a.story == b.story && a.flags == b.flags && a.marks == b.marks && a.global == b.global && a.nodes == b.nodes &&
         a.threads == b.threads && a.live == b.live && a.quests == b.quests && a.opened == b.opened &&
         a.gathered == b.gathered && a.clock == b.clock && a.companion == b.companion && a.ship == b.ship;
}

std::optional<Change> state_difference(const WorldState& last, const WorldState& now, double playtime, bool with_rest) {
  Change c;
  // The position in this array becomes the kind of the entries through the cast below, so the
  // order has to match the numbering of the marker kinds.
  const std::array<std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>, 4> sets{{
      {id_set(last.flags), id_set(now.flags)},
      {id_set(last.marks), id_set(now.marks)},
      {id_set(last.global), id_set(now.global)},
      {id_set(last.opened), id_set(now.opened)},
  }};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const auto kind = static_cast<Marker>(k);
    const auto& [before, after] = sets[k];
    std::vector<std::int64_t> diff;
    // Both sides must be sorted for set_difference, which id_set sees to. From {1, 2, 4} to {2, 4,
    // 7}, this pass gives 7 as switched on and the one below gives 1 as switched off.
    std::ranges::set_difference(after, before, std::back_inserter(diff));
    for (const std::int64_t id : diff) c.on.emplace_back(kind, id);
    diff.clear();
    // The inserter appends, so without the clear above the numbers switched on would be listed as
    // switched off too.
    std::ranges::set_difference(before, after, std::back_inserter(diff));
    for (const std::int64_t id : diff) c.off.emplace_back(kind, id);
  }

  const auto nodes_before = node_index(last.nodes), nodes_after = node_index(now.nodes);
  for (const auto& [at, state] : nodes_after) {
    const auto it = find_in(nodes_before, at);
    if (it == nodes_before.end() || it->second != state)
      c.nodes.emplace_back(at.first, at.second, state ? net::node_state::SHOWN : net::node_state::HIDDEN);
  }
  // The first pass sees just the nodes that are still listed; this one reports those that have
  // dropped out.
  for (const auto& [at, state] : nodes_before)
    if (find_in(nodes_after, at) == nodes_after.end()) c.nodes.emplace_back(at.first, at.second, net::node_state::GONE);

  const auto picks_before = pick_index(last.gathered), picks_after = pick_index(now.gathered);
  for (const auto& [key, at] : picks_after) {
    const auto it = find_in(picks_before, key);
    // The instants are compared exactly: an untouched pick sends nothing, and one with a new
    // instant is sent again.
    if (it != picks_before.end() && it->second == at) continue;
    // An age that is no number travels as 0, so that no peer reads a null.
    const double age = playtime - at;
    c.gathered.emplace_back(std::string(key), std::isfinite(age) ? age : 0.0);
  }
  // An entry without an age tells the receiver to remove the pick.
  for (const auto& [key, at] : picks_before)
    if (find_in(picks_after, key) == picks_after.end()) c.gathered.emplace_back(std::string(key), std::nullopt);

  if (with_rest) {
    // One differing member is enough to send the whole reduced state.
    WorldState reduced = rest_of(now);
    if (!same_rest(rest_of(last), reduced)) c.rest = std::move(reduced);
  }
  if (c.on.empty() && c.off.empty() && c.nodes.empty() && c.gathered.empty() && !c.rest) return std::nullopt;
  return c;
}

namespace {

// The list of a switch kind, as numbers of its own type.
template <typename T>
void switch_on(std::vector<T>& list, std::int64_t id) {
  // A plain cast would wrap a number that does not fit onto another one: in a list of 16-bit
  // numbers, 70000 would switch 4464.
  if (!std::in_range<T>(id)) return;
  const auto v = static_cast<T>(id);
  // A new number goes to the end, so the list may no longer be ascending; id_set sorts it when it
  // is next compared.
  if (std::ranges::find(list, v) == list.end()) list.push_back(v);
}
template <typename T>
void switch_off(std::vector<T>& list, std::int64_t id) {
  if (!std::in_range<T>(id)) return;
  std::erase(list, static_cast<T>(id));
}

template <typename F>
void with_list(WorldState& w, Marker kind, F&& f) {
  switch (kind) {
    case marker::FLAG: f(w.flags); break;
    case marker::MARK: f(w.marks); break;
    case marker::GLOBAL: f(w.global); break;
    case marker::OPENED: f(w.opened); break;
    default: break;  // a kind of no list
  }
}

}  // namespace

void apply_change(const Change& c, WorldState& w, double now) {
  for (const auto& [kind, id] : c.on) with_list(w, kind, [id](auto& list) { switch_on(list, id); });
  for (const auto& [kind, id] : c.off) with_list(w, kind, [id](auto& list) { switch_off(list, id); });
  for (const auto& [map, node, state] : c.nodes) {
    // An unknown state is skipped before the erase, so the node keeps the record it had.
    if (state != net::node_state::HIDDEN && state != net::node_state::SHOWN && state != net::node_state::GONE) continue;
    // Removing first leaves at most one record per node, and for a node that is gone this is the
    // whole work.
    std::erase_if(w.nodes, [&](const auto& n) { return std::get<0>(n) == map && std::get<1>(n) == node; });
    if (state != net::node_state::GONE) w.nodes.emplace_back(map, node, state == net::node_state::SHOWN);
  }
  for (const auto& [key, ago] : c.gathered) {
    std::erase_if(w.gathered, [&](const auto& g) { return g.first == key; });
    // Ages are turned back into instants on the receiver's own play time: a pick made at 100 and
    // sent at 130 has age 30, and a receiver at 500 stores 470. The old record is already erased,
    // so an entry without a usable age leaves the pick removed.
    if (ago && std::isfinite(now - *ago)) w.gathered.emplace_back(key, now - *ago);
  }
  if (c.rest) {
    // This comes after the loops above because the lists moved over from `w` must already hold
    // their changes.
    WorldState rebuilt = *c.rest;
    rebuilt.flags = std::move(w.flags);
    rebuilt.marks = std::move(w.marks);
    rebuilt.global = std::move(w.global);
    rebuilt.opened = std::move(w.opened);
    rebuilt.nodes = std::move(w.nodes);
    rebuilt.gathered = std::move(w.gathered);
    w = std::move(rebuilt);
  }
}

WorldChecks world_checks(const Field& f) {
  // The express's stops: 0 before the first journey, then 1 to 4 and the realm's, 5.
  constexpr std::int32_t last_express_stop = 5;
  WorldChecks checks;
  // The check keeps a reference to the field's assets, so it must not be called after they are
  // gone.
  checks.ship_map = [&assets = f.assets()](std::int32_t map) { return map_code(assets, map).has_value(); };
  checks.express_stop = [](std::int32_t stop) { return stop >= 0 && stop <= last_express_stop; };
  checks.companion = [](std::int32_t companion) { return companion >= 0; };
  return checks;
}

void apply_world(Saved& s, Progress& p, const WorldState& w, const WorldChecks& checks) {
  // An empty check accepts every number, which is what the default WorldChecks relies on.
  const auto valid = [](const std::function<bool(std::int32_t)>& check, std::int32_t v) { return !check || check(v); };
  p.story = {.major = w.story[0], .minor = w.story[1], .step = w.story[2], .night = w.night};
  p.flags = {w.flags.begin(), w.flags.end()};
  p.marks = {w.marks.begin(), w.marks.end()};
  p.global = {w.global.begin(), w.global.end()};
  p.nodes.clear();
  for (const auto& [map, node, shown] : w.nodes) p.nodes[{map, node}] = shown;
  // Clearing first resets the threads that a shorter incoming list does not reach.
  p.threads = {};
  for (std::size_t k = 0; k < THREADS && k < w.threads.size(); ++k) {
    const auto& [stage, flags, marks] = w.threads[k];
    p.threads[k] = {.stage = stage, .flags = {flags.begin(), flags.end()}, .marks = {marks.begin(), marks.end()}};
  }
  // The limit is applied before the narrowing cast; the other way round, 256 would wrap to 0
  // instead of ending at LAST_THREAD.
  p.live = static_cast<std::uint8_t>(std::min<std::uint64_t>(w.live, LAST_THREAD));
  p.quests.clear();
  for (const auto& [quest, state] : w.quests) p.quests[quest] = state;
  // An absent companion is copied without a check, so the host can also clear the guest's.
  if (!w.companion || valid(checks.companion, *w.companion)) p.companion = w.companion;
  if (valid(checks.express_stop, w.express_stop)) p.express_stop = w.express_stop;
  p.guests = w.guests;
  p.royal_guests = w.royal_guests;
  p.realm_visit = w.realm_visit;
  p.quest_news = w.quest_news;
  s.opened = {w.opened.begin(), w.opened.end()};
  s.gathered.clear();
  for (const auto& [key, at] : w.gathered) s.gathered[key] = at;
  const Ship ship = w.ship.value_or(Ship{});
  // The default ship used for an absent one goes through the same check, and a refused map leaves
  // the whole ship as it was.
  if (valid(checks.ship_map, ship.map)) s.ship = ship;
  s.clock = saved_clock(w.clock, w.night);
}

std::optional<Change> SharedState::step(float dt, const std::function<WorldState()>& snapshot, double playtime,
                                        bool host) {
  // A NaN would make the comparison below false and let a snapshot through early, and a negative
  // step would delay the next one.
  if (std::isfinite(dt) && dt > 0.0F) timer += dt;
  if (last && timer < STATE_PERIOD) return std::nullopt;
  // The timer restarts from zero rather than carrying the excess over, so a long frame gives one
  // snapshot, not a burst. With frames of 0.1 s the snapshot falls on every third.
  timer = 0.0F;
  WorldState now = snapshot();
  if (!last) {
    last = std::move(now);
    return std::nullopt;
  }
  auto change = state_difference(*last, now, playtime, host);
  // The new snapshot becomes the base even if nothing changed. A returned change is not reported a
  // second time, so the caller has to deliver it.
  last = std::move(now);
  return change;
}

}  // namespace lumo::field
