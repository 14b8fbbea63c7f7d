/*
 * Runs the monsters that roam a map: it spawns them on the nodes of a path graph, moves them
 * through their states and reports when one meets the hero. update drives a frame, and a contact
 * it reports is remembered in met_, which blocks further contacts until battle_over or give_up
 * clears it. When mirrored, the roamers come from apply_views, which takes what views produces,
 * and update only animates them and tests contact. Random choices share one generator, so adding,
 * removing or reordering a draw changes all that follow.
 */
#include "runtime/map/roaming.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/checked.hpp"
#include "runtime/map/cfg_value.hpp"

namespace lumo::map {
namespace {

// The roamers' behaviour. No table of the cartridge gives these: they are
// this program's choices, kept together so that they can be tuned.
namespace tune {
constexpr float APPEAR_SECONDS = 0.5F;
constexpr float REST_MIN_SECONDS = 1.0F;  // rest lasts 1 to 3 s
constexpr float REST_SPREAD_SECONDS = 2.0F;
constexpr float WALK_SPEED = 1.5F;  // units per second
constexpr float CHASE_SPEED = 3.0F;
constexpr float CHARGE_SPEED = 5.0F;
constexpr float FLEE_SPEED = 3.0F;
constexpr float SIGHT = 6.0F;       // how far a roamer sees a moving hero
constexpr float SIGHT_COS = 0.5F;   // within 60° of its facing
// Larger than SIGHT, so that a chase begun at the edge of sight does not end at once.
constexpr float LOSE_SIGHT = 9.0F;  // a chase ends farther than this
constexpr float CHASE_SECONDS = 6.0F;
constexpr float CHARGE_RANGE = 2.5F;
// At CHARGE_SPEED this covers 5.0 × 0.6 = 3 units, a little more than CHARGE_RANGE, so a hero who
// stands still is reached.
constexpr float CHARGE_SECONDS = 0.6F;
constexpr float SPOTTED_SECONDS = 0.4F;  // "!" shown
constexpr float SHAKE_SECONDS = 0.3F;
constexpr float FLEE_RATIO = 2.0F;  // flees a hero this many times stronger
constexpr float FLEE_SECONDS = 2.0F;
constexpr float VANISH_DISTANCE = 12.0F;
constexpr float VANISH_SECONDS = 0.5F;
constexpr float TELEPORT_SECONDS = 0.3F;
constexpr float SPAWN_REACH = 12.0F;  // candidate nodes lie this near the random point
// The least time between two appearances, whatever the zone's own wait; the spawn clock counts in
// milliseconds.
constexpr double SPAWN_TRY_MS = 1000.0;
constexpr float MOTION_RATE = 0.5F;  // without a model's own "run" or "stand"
}  // namespace tune

// How the wait between appearances follows from a zone: k is the low 4 bits
// of its second value.
std::uint32_t spawn_k(const encounter::Zone& zone) { return zone.second & 0xFU; }

// Distance on the ground plane; height is ignored.
float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string vec(Vec3 v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }

}  // namespace

std::string_view state_name(RoamState s) {
  switch (s) {
    case RoamState::Appear: return "Appear";
    case RoamState::Rest: return "Rest";
    case RoamState::Walk: return "Walk";
    case RoamState::Teleport: return "Teleport";
    case RoamState::Chase: return "Chase";
    case RoamState::Charge: return "Charge";
    case RoamState::Flee: return "Flee";
    case RoamState::FleeVanish: return "FleeVanish";
    case RoamState::Frozen: return "Frozen";
    case RoamState::Spotted: return "Spotted";
    case RoamState::Shake: return "Shake";
  }
  return "";
}

// The fourth character becomes 'P', after a code of five bytes or fewer has been lengthened: "abc"
// gives "abcP00" and "abcd01" gives "abcP01".
std::string path_stem(std::string_view code) {
  std::string stem(code);
  if (stem.size() <= 5) stem += "P00";
  // A stem too short to hold a fourth character keeps its letters.
  if (stem.size() > 3) stem[3] = 'P';
  return stem;
}

// Nodes refer to each other by index into the graph, not by the ids of the table. Links are
// collected first and resolved after the loop, because a link row may stand before the nodes it
// names.
PathGraph read_graph(const formats::CfgBin& table) {
  PathGraph g;
  std::unordered_map<std::uint32_t, std::size_t> by_id;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
  for (const formats::Entry& e : table.entries) {
    if (e.id == 100 && e.values.size() >= 5) {
      PathNode n;
      n.id = cfg::as_bits(cfg::at(e, 1));
      n.zone = cfg::as_bits(cfg::at(e, 2));
      n.pos = {cfg::as_finite(cfg::at(e, 3)), cfg::as_finite(cfg::at(e, 4)), cfg::as_finite(cfg::at(e, 5))};
      // A later node with the same id stays in the graph but gets no links, as they resolve to the
      // first one.
      by_id.emplace(n.id, g.size());  // the first node of an id keeps it
      g.push_back(std::move(n));
    } else if (e.id == 101 && e.values.size() >= 2) {
      links.emplace_back(cfg::as_bits(cfg::at(e, 0)), cfg::as_bits(cfg::at(e, 1)));
    }
  }
  for (const auto& [a, b] : links) {
    const auto ia = by_id.find(a), ib = by_id.find(b);
    // A link with an unknown end is dropped. The others go both ways, and a link listed twice
    // makes that neighbour twice as likely in the random choice of a walk.
    if (ia == by_id.end() || ib == by_id.end()) continue;
    g[ia->second].links.push_back(ib->second);
    g[ib->second].links.push_back(ia->second);
  }
  return g;
}

PathGraph load_graph(const Assets& assets, std::string_view code) {
  const std::string stem = path_stem(code);
  const auto t = assets.table(fmt::format("data/pack_crv/path.gp2/{}.bin/{}.bin", stem, stem));
  // With an empty graph nothing spawns and pick_leader falls back to zone 0.
  if (!t) return {};
  return read_graph(*t);
}

// With scale and size 1 the radius is 133 / 2048 × 15 × 0.5 + 0.5, about 0.987. The flat test on x
// and z comes first and is written negated, so that a coordinate that is not a number counts as no
// touch.
bool Roamer::touches(Vec3 hero) const {
  const float r = scale * (133.0F / 2048.0F) * 15.0F * size * 0.5F + 0.5F;
  const float dx = hero.x - pos.x, dz = hero.z - pos.z;
  if (!(std::fabs(dx) <= r && std::fabs(dz) <= r)) return false;
  const float d = glm::length(hero - pos);
  return d > 0.0F && d <= r;
}

std::optional<Roaming> Roaming::create(const Assets& assets, std::uint32_t map_id, std::string_view code,
                                       std::uint64_t& rng) {
  auto state = encounter::field_monsters(assets, map_id, rng);
  if (!state) return std::nullopt;
  // One xorshift step moves the caller's generator on, and its upper 32 bits seed the roamers'
  // own, so later draws here leave the caller's untouched. A zero state would stay zero.
  rng ^= rng << 13;
  rng ^= rng >> 7;
  rng ^= rng << 17;
  return Roaming(std::move(*state), load_graph(assets, code), static_cast<std::uint32_t>(rng >> 32));
}

Roaming::Roaming(encounter::State state, PathGraph graph, std::uint32_t seed)
    : zones(std::move(state.zones)),
      battles(std::move(state.battles)),
      draws(state.draws),
      monsters(std::move(state.monsters)),
      scales(std::move(state.scales)),
      graph_(std::move(graph)),
      state_(seed),
      debug_(std::getenv("LUMO_DEBUG_ROAM") != nullptr) {}

// A linear congruential generator modulo 2^32, giving 0 to 32767. It returns upper bits because
// the low bits of such a generator repeat after short periods. From state 1 the first result is
// 16838.
std::uint32_t Roaming::draw() {
  state_ = state_ * 1103515245U + 12345U;
  ++drawn_;
  return (state_ >> 16) & 0x7FFFU;
}

// A missing, negative or non-finite rate falls back to MOTION_RATE; 0 is accepted and holds the
// animation still.
float Roaming::rate_of(std::uint32_t monster) const {
  const auto it = rates.find(monster);
  return it != rates.end() && std::isfinite(it->second) && it->second >= 0.0F ? it->second : tune::MOTION_RATE;
}

// Fills in what the tables know about r.monster, which must be set before the call. A value that
// is missing or unusable leaves the field as it was, except that power is taken unchecked.
void Roaming::describe(Roamer& r) const {
  if (const auto s = scales.find(r.monster); s != scales.end() && std::isfinite(s->second) && s->second > 0.0F)
    r.scale = s->second;
  if (const auto m = monsters.find(static_cast<std::int32_t>(r.monster)); m != monsters.end()) {
    r.power = static_cast<float>(m->second.value_5_6);
    // The row's size widens or narrows the contact; a size that is not a
    // positive number leaves the plain one.
    if (const float size = m->second.value_4; std::isfinite(size) && size > 0.0F) r.size = size;
  }
}

std::optional<std::uint32_t> Roaming::weighted_pick(const encounter::Zone& zone) {
  std::int64_t sum = 0;
  std::vector<std::int64_t> weights;
  for (const auto& s : zone.slots) {
    // A weight of the table may be negative or not a number: it counts 0.
    weights.push_back(std::max<std::int64_t>(0, core::saturating_cast<std::int32_t>(s.weight)));
    sum += weights.back();
  }
  // Returns before drawing, so a zone without usable weights does not advance the generator.
  if (sum <= 0) return std::nullopt;
  const double d = draw();
  // Scales the draw to a position within the sum. A draw of 0 would give a negative one, hence the
  // lower bound.
  auto l =
      std::max<std::int64_t>(0, core::saturating_cast<std::int64_t>(static_cast<double>(sum) * ((d - 1.0) / 32767.0)));
  // Walks the slots, taking each weight off l until one exceeds it: with weights 3 and 1, l from 0
  // to 2 picks the first slot and 3 the second. A slot of weight 0 cannot be picked.
  for (std::size_t k = 0; k < weights.size(); ++k) {
    if (weights[k] > l) return zone.slots[k].id;
    l -= weights[k];
  }
  return std::nullopt;
}

// Chooses a monster from the zone of the node nearest to the hero, without needing a roamer there.
// It searches the whole graph instead of using hero_node_, and does not look at barred leaders.
std::optional<std::pair<std::uint32_t, std::uint32_t>> Roaming::pick_leader(Vec3 hero) {
  std::uint32_t zone = 0;
  std::optional<std::size_t> nearest;
  for (std::size_t k = 0; k < graph_.size(); ++k) {
    if (!nearest || glm::distance(graph_[k].pos, hero) < glm::distance(graph_[*nearest].pos, hero)) nearest = k;
  }
  if (nearest) zone = graph_[*nearest].zone;
  if (zone >= zones.size()) return std::nullopt;
  const auto leader = weighted_pick(zones[zone]);
  if (!leader) return std::nullopt;
  return std::pair{*leader, zone};
}

// The first call searches the whole graph. Later ones compare just the current node with its
// linked ones, so the hero is followed by at most one link per update.
void Roaming::find_hero_node(Vec3 hero) {
  if (graph_.empty()) return;
  const auto dist = [&](std::size_t k) { return glm::distance(graph_[k].pos, hero); };
  if (!hero_node_) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < graph_.size(); ++k) {
      if (dist(k) < dist(best)) best = k;
    }
    hero_node_ = best;
    return;
  }
  std::size_t best = *hero_node_;
  for (const std::size_t l : graph_[*hero_node_].links) {
    if (dist(l) < dist(best)) best = l;
  }
  hero_node_ = best;
}

// A try that fails leaves the spawn clock running, so the next update tries again, with new draws
// if it gets that far. The clock restarts only when a roamer appears.
void Roaming::try_spawn(const encounter::Member& hero) {
  if (spawn_clock_ < tune::SPAWN_TRY_MS || setting == encounter::Setting::None) return;
  if (roamers_.size() >= MAX_ROAMERS || graph_.empty()) return;
  std::size_t near = 0;
  for (const Roamer& r : roamers_) {
    const Vec3 d = r.pos - hero.pos;
    // Counts roamers within 15 units on x and z and at about the hero's height, from 0.5 below to
    // 1.5 above. Two of them still allow a third.
    if (std::fabs(d.x) < 15.0F && std::fabs(d.z) < 15.0F && d.y >= -0.5F && d.y <= 1.5F) ++near;
  }
  if (near > 2) return;
  // An angle from 0 to 6.27 radians, close to a full turn. The point lies 10 units from the hero
  // in that direction, and nodes are sought around it.
  const float angle = static_cast<float>(draw() % 628) / 100.0F;
  const Vec3 point = hero.pos + Vec3{10.0F * std::sin(angle), 0.0F, 10.0F * std::cos(angle)};
  std::vector<std::size_t> candidates;
  for (std::size_t k = 0; k < graph_.size(); ++k) {
    if (hero_node_ == k) continue;
    // Keeps the appearance more than 10 units from the hero, beyond the 6 units a roamer can see.
    if (!(glm::distance(graph_[k].pos, hero.pos) > 10.0F)) continue;
    if (!(horizontal(graph_[k].pos, point) <= tune::SPAWN_REACH)) continue;
    candidates.push_back(k);
  }
  if (candidates.empty()) return;
  const std::size_t node = candidates[draw() % candidates.size()];
  const Vec3 at = graph_[node].pos;
  if (glm::distance(at, hero.pos) < 3.5F) return;
  for (const Roamer& r : roamers_) {
    const Vec3 d = r.pos - at;
    // The place is taken if another roamer stands within 3 units on x and z and 5 in height.
    if (std::fabs(d.x) < 3.0F && std::fabs(d.y) < 5.0F && std::fabs(d.z) < 3.0F) return;
  }
  const std::uint32_t zone_index = graph_[node].zone;
  if (zone_index >= zones.size()) return;
  const encounter::Zone& zone = zones[zone_index];
  const auto monster = weighted_pick(zone);
  // Drawn before the wait is checked, because the wait depends on the zone of the chosen node.
  // Each try during the wait therefore picks a node and a monster afresh.
  if (!monster || barred(*monster)) return;
  // Computed signed: a zone of k above 7 waits not at all rather than forever.
  double wait = static_cast<double>(std::max<std::int64_t>(0, 7000 - 1000 * std::int64_t{spawn_k(zone)}));
  // A k of 3 gives 7000 - 3000 = 4000 ms, and 12000 ms with Fewer.
  if (setting == encounter::Setting::Fewer) wait *= 3.0;
  if (spawn_clock_ < wait) return;
  spawn_clock_ = 0.0;

  Roamer r;
  r.id = next_id_++;
  r.zone = zone_index;
  r.monster = *monster;
  describe(r);
  r.pos = at;
  // Node and target start equal: the roamer is standing on its node, not on its way to another.
  r.node = r.target = node;
  r.state = RoamState::Appear;
  if (debug_) {
    fmt::print(stderr, "monstre errant {} (zone {}) au nœud {} en {} ; membre au nœud {} en {}\n", r.monster, r.zone,
               graph_[node].id, vec(at), hero_node_ ? graph_[*hero_node_].id : 0U, vec(hero.pos));
  }
  roamers_.push_back(r);
}

// Moves r straight towards the goal and returns true on arrival. The goal is set exactly rather
// than overshot, which also keeps a zero length out of the division below.
bool Roaming::move_to(Roamer& r, Vec3 goal, float speed, float dt) {
  const Vec3 d = goal - r.pos;
  const float len = glm::length(d);
  r.speed = speed;
  // A facing of 0 looks along +z. Without horizontal movement the old facing stays, since it would
  // have no direction to take.
  if (std::hypot(d.x, d.z) > 0.001F) r.facing = std::atan2(d.x, d.z);
  const float stepped = speed * dt;
  if (!(len > stepped)) {
    r.pos = goal;
    return true;
  }
  r.pos += d * (stepped / len);
  return false;
}

// Advances one roamer by dt. The timer counts seconds in the current state, so most transitions
// set it to 0; to_hero is measured before the roamer moves.
void Roaming::step(Roamer& r, const encounter::Member& hero, float dt) {
  r.timer += dt;
  const float to_hero = glm::distance(r.pos, hero.pos);
  const auto rest = [&] {
    r.state = RoamState::Rest;
    r.speed = 0.0F;
    // Resting counts up from a negative time: a draw of 0 gives -1 s and the largest draw -3 s.
    // Rest ends once the timer reaches 0.
    r.timer = -(tune::REST_MIN_SECONDS + tune::REST_SPREAD_SECONDS * static_cast<float>(draw()) / 32767.0F);
  };
  // Only a moving hero is seen. The test is the cosine between facing and the direction to the
  // hero: facing 0 with the hero at x 3, z 4 gives 4 / 5 = 0.8, which is seen; at x 4, z 2 it is
  // about 0.45, which is not. A hero straight above or below counts as seen.
  const auto sees_hero = [&] {
    if (unseen || !hero.moving || !(to_hero < tune::SIGHT)) return false;
    const Vec3 d = hero.pos - r.pos;
    const float h = std::hypot(d.x, d.z);
    if (!(h > 0.0F)) return true;
    return (std::sin(r.facing) * d.x + std::cos(r.facing) * d.z) / h >= tune::SIGHT_COS;
  };
  // The linked node of `from` that is nearest (or farthest) from the hero.
  const auto linked = [&](std::size_t from, bool farthest) {
    // Starts from `from` itself, so that node is returned when no neighbour is better.
    std::size_t best = from;
    for (const std::size_t l : graph_[from].links) {
      const float dl = glm::distance(graph_[l].pos, hero.pos), db = glm::distance(graph_[best].pos, hero.pos);
      if (farthest ? dl > db : dl < db) best = l;
    }
    return best;
  };

  switch (r.state) {
    case RoamState::Appear:
      if (r.timer >= tune::APPEAR_SECONDS) rest();
      break;
    case RoamState::Rest:
    case RoamState::Walk:
      if (sees_hero()) {
        r.timer = 0.0F;
        // A roamer of power 10 flees a hero of 21 but not one of 20. One without a positive power
        // does not flee.
        if (r.power > 0.0F && hero.power > r.power * tune::FLEE_RATIO) {
          // The target is kept: a roamer on its way first finishes that stretch, and a resting
          // one, whose target is its own node, picks its next node right away.
          r.state = RoamState::Flee;
        } else {
          r.state = RoamState::Spotted;
          ++r.spots;
          ++alerts;
          if (debug_) fmt::print(stderr, "monstre {} : « ! » (repérage {}) à {}\n", r.id, r.spots, vec(r.pos));
        }
        break;
      }
      if (r.state == RoamState::Rest) {
        if (r.timer < 0.0F) break;
        const auto& links = graph_[r.node].links;
        // A node without links has nowhere to go, and the modulo below would divide by zero.
        if (links.empty()) {
          rest();
          break;
        }
        r.target = links[draw() % links.size()];
        r.state = RoamState::Walk;
        r.timer = 0.0F;
        break;
      }
      if (move_to(r, graph_[r.target].pos, tune::WALK_SPEED, dt)) {
        r.node = r.target;
        rest();
      }
      break;
    case RoamState::Spotted:
      r.speed = 0.0F;
      if (r.timer >= tune::SPOTTED_SECONDS) {
        r.state = RoamState::Shake;
        r.timer = 0.0F;
      }
      break;
    case RoamState::Shake:
      if (r.timer >= tune::SHAKE_SECONDS) {
        r.state = RoamState::Chase;
        r.timer = 0.0F;
        // Chosen from the node it last reached, even if it was spotted between two nodes.
        r.target = linked(r.node, false);
      }
      break;
    case RoamState::Chase:
      // Tested before losing sight, so a hero who is close enough is charged even when the chase
      // has run its full time.
      if (to_hero < tune::CHARGE_RANGE) {
        r.state = RoamState::Charge;
        r.timer = 0.0F;
        break;
      }
      if (to_hero > tune::LOSE_SIGHT || r.timer > tune::CHASE_SECONDS) {
        // The target is kept, so the roamer walks on to it and rests there. The timer may stay as
        // it is, since Walk does not read it.
        r.state = RoamState::Walk;
        break;
      }
      // Chasing runs along the graph, towards the hero's side.
      if (move_to(r, graph_[r.target].pos, tune::CHASE_SPEED, dt)) {
        r.node = r.target;
        // When no neighbour is nearer to the hero, the target is the node itself. The roamer then
        // waits there until the hero comes within CHARGE_RANGE or the chase ends.
        r.target = linked(r.node, false);
      }
      break;
    case RoamState::Charge:
      // Aims at the hero's position of this frame and leaves the graph; node stays unchanged, so
      // that Teleport can bring the roamer back to it.
      move_to(r, hero.pos, tune::CHARGE_SPEED, dt);
      if (r.timer >= tune::CHARGE_SECONDS) {
        r.state = RoamState::Teleport;
        r.timer = 0.0F;
        r.moved = false;
      }
      break;
    case RoamState::Teleport:
      // Back onto the node it left, once the dash is over.
      if (!r.moved && r.timer >= tune::TELEPORT_SECONDS) {
        r.pos = graph_[r.node].pos;
        r.target = r.node;
        r.moved = true;
        rest();
      }
      break;
    case RoamState::Flee:
      if (move_to(r, graph_[r.target].pos, tune::FLEE_SPEED, dt)) {
        r.node = r.target;
        r.target = linked(r.node, true);
      }
      if (to_hero > tune::VANISH_DISTANCE || r.timer > tune::FLEE_SECONDS) {
        r.state = RoamState::FleeVanish;
        r.timer = 0.0F;
      }
      break;
    case RoamState::FleeVanish:
      r.speed = 0.0F;
      // Half a second takes fading from 0 to 1; update removes the roamer once it reaches 1.
      r.fading = std::min(1.0F, r.timer / tune::VANISH_SECONDS);
      break;
    case RoamState::Frozen: break;
  }
}

// Reports the first roamer in list order that touches the hero and marks it as met. While one is
// met, or during the grace time after a battle, there is no contact.
std::optional<Contact> Roaming::contact(const encounter::Member& hero) {
  if (invulnerable_ > 0.0F || met_) return std::nullopt;
  for (const Roamer& r : roamers_) {
    if (r.state == RoamState::Frozen || r.state == RoamState::FleeVanish || barred(r.monster)) continue;
    if (!r.touches(hero.pos)) continue;
    met_ = r.id;
    return Contact{r.monster, r.zone, r.pos, r.facing};
  }
  return std::nullopt;
}

std::optional<Contact> Roaming::update(const encounter::Member& hero, std::span<const encounter::Member> others,
                                       float hero_height, bool night, float dt) {
  (void)others;
  (void)hero_height;
  (void)night;
  // A time step that is negative or not finite counts as 0, so it cannot spoil the timers or
  // positions.
  if (!std::isfinite(dt) || dt < 0.0F) dt = 0.0F;
  // Runs down before the `off` test, so the grace time also passes while roaming is off.
  invulnerable_ = std::max(0.0F, invulnerable_ - dt);
  if (off) return std::nullopt;
  if (mirrored) {
    // Animation time is counted in units of 17 ms: 0.034 s at a rate of 0.5 is 2 × 0.5 = 1 frame.
    for (Roamer& r : roamers_) r.frame += dt * 1000.0F / 17.0F * rate_of(r.monster);
    return contact(hero);
  }
  // Comes before the spawn, which leaves out the hero's node and would otherwise use that of the
  // last frame.
  find_hero_node(hero.pos);
  spawn_clock_ += static_cast<double>(dt) * 1000.0;
  try_spawn(hero);
  for (Roamer& r : roamers_) {
    step(r, hero, dt);
    r.frame += dt * 1000.0F / 17.0F * rate_of(r.monster);
  }
  std::erase_if(roamers_, [](const Roamer& r) { return r.state == RoamState::FleeVanish && r.fading >= 1.0F; });
  return contact(hero);
}

// The places where "!" is shown. It stays through Spotted and Shake, 0.4 + 0.3 = 0.7 s in all.
std::vector<Vec3> Roaming::marks() const {
  std::vector<Vec3> out;
  for (const Roamer& r : roamers_) {
    if (r.state == RoamState::Spotted || r.state == RoamState::Shake) out.push_back(r.pos);
  }
  return out;
}

// The counterpart of contact for frozen roamers, which contact skips. It gives the roamer's id and
// does not mark it as met.
std::optional<std::uint32_t> Roaming::touched_frozen(Vec3 hero) const {
  for (const Roamer& r : roamers_) {
    if (r.state == RoamState::Frozen && r.touches(hero)) return r.id;
  }
  return std::nullopt;
}

// Meets the nearest roamer within `distance`, that distance included, without a touch. It does not
// ask for the grace time or barred leaders as contact does, but it marks the roamer as met in the
// same way.
std::optional<Contact> Roaming::meet_near(Vec3 hero, float distance) {
  if (met_) return std::nullopt;
  const Roamer* nearest = nullptr;
  float best = distance;
  for (const Roamer& r : roamers_) {
    if (r.state == RoamState::Frozen || r.state == RoamState::FleeVanish) continue;
    const float d = glm::length(r.pos - hero);
    if (d <= best) {
      best = d;
      nearest = &r;
    }
  }
  if (nearest == nullptr) return std::nullopt;
  met_ = nearest->id;
  return Contact{nearest->monster, nearest->zone, nearest->pos, nearest->facing};
}

std::optional<Contact> Roaming::fall_into(Vec3 pit, float hero_height) {
  for (auto it = roamers_.begin(); it != roamers_.end(); ++it) {
    // The limits follow the hero's height: at 1.6, less than 0.8 sideways and less than 1.6 up or
    // down.
    if (horizontal(it->pos, pit) < hero_height * 0.5F && std::fabs(it->pos.y - pit.y) < hero_height) {
      // Copied before the erase, which destroys the roamer. It is gone from here on and met_ is
      // not set, so battle_over has nothing to remove for it.
      const Contact c{it->monster, it->zone, it->pos, it->facing};
      roamers_.erase(it);
      return c;
    }
  }
  return std::nullopt;
}

// Bars a leader that cannot be fought: try_spawn and contact pass over it from then on. The met
// roamer is removed and met_ cleared, so other contacts are possible at once.
void Roaming::give_up(std::uint32_t leader) {
  barred_.insert(leader);
  if (const auto id = std::exchange(met_, std::nullopt))
    std::erase_if(roamers_, [&](const Roamer& r) { return r.id == *id; });
}

// Ends the fight with the met roamer: it goes, or after a flight stays in its state with its timer
// restarted. The grace time starts in both cases, so that a hero still touching a roamer is not
// caught again at once.
void Roaming::battle_over(bool fled) {
  if (met_) {
    const std::uint32_t id = *met_;
    if (fled) {
      for (Roamer& r : roamers_) {
        if (r.id != id) continue;
        r.timer = 0.0F;
        r.frame = 0.0F;
      }
    } else {
      std::erase_if(roamers_, [&](const Roamer& r) { return r.id == id; });
    }
  }
  met_.reset();
  invulnerable_ = INVULNERABLE_SECONDS;
}

}  // namespace lumo::map

// ---- Shared world: the holder's views and the mirrored copy ----------------

namespace lumo::map {

std::vector<RoamView> Roaming::views() const {
  std::vector<RoamView> out;
  out.reserve(roamers_.size());
  for (const Roamer& r : roamers_) {
    // What the flag says depends on the state: in Teleport that the jump back is done, in
    // FleeVanish that fading has begun, and false in the others.
    const bool flag = r.state == RoamState::Teleport ? r.moved : r.state == RoamState::FleeVanish && r.fading > 0.0F;
    // Fading travels as alpha, and apply_views turns it back: 0.25 s into vanishing, fading is
    // 0.5, alpha 0.5, and 1 - 0.5 gives 0.5 again.
    const float alpha = r.state == RoamState::FleeVanish ? 1.0F - r.fading : r.alpha;
    out.push_back({r.id, r.monster, r.zone, r.scale, r.pos, r.facing, alpha, r.state, flag, r.timer});
  }
  return out;
}

// Makes the list match the views: roamers not named go, known ones are updated, new ones are added
// if they pass the checks. The met roamer is neither removed nor changed, since its fight is still
// pending here.
void Roaming::apply_views(std::span<const RoamView> views) {
  const auto named = [&](std::uint32_t id) {
    return std::any_of(views.begin(), views.end(), [id](const RoamView& v) { return v.id == id; });
  };
  std::erase_if(roamers_, [&](const Roamer& r) { return r.id != met_ && !named(r.id); });
  // Only kinds this map's zones can bring: the holder plays the same cartridge.
  const auto known_kind = [&](std::uint32_t kind) {
    return std::any_of(zones.begin(), zones.end(), [kind](const encounter::Zone& z) {
      return std::any_of(z.slots.begin(), z.slots.end(), [kind](const encounter::Slot& s) { return s.id == kind; });
    });
  };
  std::uint32_t top = 0;
  for (const RoamView& v : views) {
    // Counts views that are then refused as well, because their ids are in use all the same.
    top = std::max(top, v.id);
    const auto same = [&](const Roamer& r) { return r.id == v.id; };
    if (const auto it = std::find_if(roamers_.begin(), roamers_.end(), same); it != roamers_.end()) {
      Roamer& r = *it;
      if (r.id == met_) continue;
      r.pos = v.pos;
      r.facing = v.facing;
      r.alpha = v.alpha;
      r.timer = v.state_seconds;
      // Worked out from the old moved and fading, so it must stay above the lines that overwrite
      // them.
      const bool flag = r.state == RoamState::Teleport ? r.moved : r.state == RoamState::FleeVanish && r.fading > 0.0F;
      if (r.state != v.state || flag != v.flag) {
        r.previous = r.state;
        r.state = v.state;
      }
      r.moved = v.state == RoamState::Teleport && v.flag;
      r.fading = v.state == RoamState::FleeVanish ? std::clamp(1.0F - v.alpha, 0.0F, 1.0F) : 0.0F;
      continue;
    }
    if (roamers_.size() >= MAX_ROAMERS || !known_kind(v.monster) || !has_model(v.monster)) continue;
    Roamer r;
    r.id = v.id;
    r.monster = v.monster;
    r.zone = v.zone;
    describe(r);
    // After describe, so that the scale of the view wins over the one from the table; power and
    // size come from the tables here.
    r.scale = v.scale;
    r.pos = v.pos;
    r.facing = v.facing;
    r.alpha = v.alpha;
    r.timer = v.state_seconds;
    r.state = r.previous = v.state;
    r.moved = v.state == RoamState::Teleport && v.flag;
    r.fading = v.state == RoamState::FleeVanish ? std::clamp(1.0F - v.alpha, 0.0F, 1.0F) : 0.0F;
    // Starts each roamer at a different frame, so that several of a kind do not move in step.
    r.frame = static_cast<float>(v.id % 30);
    roamers_.push_back(r);
  }
  // Stops at the largest id instead of wrapping to 0. next_id_ ends up past the ids seen, as far
  // as the type allows, so a later spawn here does not reuse one.
  const std::uint32_t after = top == std::numeric_limits<std::uint32_t>::max() ? top : top + 1;
  next_id_ = std::max({next_id_, after, 1U});
}

// Asks kind_model once per kind and keeps the answer, a no included. Without that function every
// kind passes, and nothing is stored.
bool Roaming::has_model(std::uint32_t kind) {
  if (!kind_model) return true;
  const auto it = kind_models_.find(kind);
  if (it != kind_models_.end()) return it->second;
  const bool found = kind_model(kind);
  kind_models_.emplace(kind, found);
  return found;
}

// Ends a fight by roamer id, leaving met_ and the grace time alone, unlike battle_over.
void Roaming::fight_ended(std::uint32_t id, bool fled) {
  if (!fled) {
    std::erase_if(roamers_, [id](const Roamer& r) { return r.id == id; });
    return;
  }
  for (Roamer& r : roamers_) {
    if (r.id != id) continue;
    r.previous = r.state;
    r.state = RoamState::Rest;
    // Rest ends at 0, so after a flight the roamer can move on at its next step.
    r.timer = 0.0F;
    return;
  }
}

}  // namespace lumo::map
