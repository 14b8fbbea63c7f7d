// Roaming monsters: the monsters that walk a map's path graph, spot, chase or
// flee the hero, and start a battle when they touch him.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/map/cell_grid.hpp"
#include "runtime/map/encounter.hpp"

namespace lumo::map {

struct PathNode {
  std::vector<std::size_t> links;
  std::uint32_t id = 0;
  std::uint32_t zone = 0;
  Vec3 pos{0.0F};
  bool taken = false;
};

using PathGraph = std::vector<PathNode>;

// The stem of a map's path file: the code (with "P00" appended when it has 5
// characters or fewer), its fourth character replaced by "P" when it has one.
std::string path_stem(std::string_view code);
// The graph of a parsed path file. Links naming an unknown id are dropped; a
// repeated node id binds its links to the first node of that id.
PathGraph read_graph(const formats::CfgBin& table);
// data/pack_crv/path.gp2/{stem}.bin/{stem}.bin; an empty graph when missing.
PathGraph load_graph(const Assets& assets, std::string_view code);

namespace encounter {

// The hero as the roamers see him.
struct Member {
  Vec3 pos{0.0F};
  float facing = 0.0F;
  bool moving = false;
  float power = 0.0F;
};

// The `encounters` cheat setting.
enum class Setting { Normal, Fewer, None };

}  // namespace encounter

enum class RoamState { Appear, Rest, Walk, Teleport, Chase, Charge, Flee, FleeVanish, Frozen, Spotted, Shake };
std::string_view state_name(RoamState s);

struct Roamer {
  std::uint32_t id = 0;
  std::uint32_t zone = 0;
  std::uint32_t monster = 0;  // the leader of its battle group
  float scale = 1.0F;         // model scale against the map
  float size = 1.0F;          // of its contact: its field row's value 4, else 1
  float power = 0.0F;
  Vec3 pos{0.0F};
  float facing = 0.0F;
  float speed = 0.0F;
  std::size_t node = 0;
  std::size_t target = 0;
  RoamState state = RoamState::Appear;
  float timer = 0.0F;
  bool moved = false;   // Teleport: put back on the graph
  float fading = 0.0F;  // FleeVanish: 0 to 1
  float frame = 0.0F;   // motion frame
  std::uint32_t spots = 0;
  // Shared world: the state before the last one a holder's view gave, and
  // the opacity the holder shows.
  RoamState previous = RoamState::Appear;
  float alpha = 1.0F;

  // Whether the roamer's contact radius covers `hero`.
  bool touches(Vec3 hero) const;
};

struct Contact {
  std::uint32_t leader = 0;
  std::uint32_t zone = 0;
  Vec3 pos{0.0F};
  float facing = 0.0F;
};

// One roamer as the player who holds the map's roamers shows it to the
// others: its state with the flag of Teleport (moved) or FleeVanish (fading).
struct RoamView {
  std::uint32_t id = 0;
  std::uint32_t monster = 0;
  std::uint32_t zone = 0;
  float scale = 1.0F;
  Vec3 pos{0.0F};
  float facing = 0.0F;
  float alpha = 1.0F;
  RoamState state = RoamState::Appear;
  bool flag = false;
  float state_seconds = 0.0F;
};

class Roaming {
 public:
  static constexpr std::size_t MAX_ROAMERS = 12;
  static constexpr float INVULNERABLE_SECONDS = 2.5F;

  // None when the map has no zone with a monster.
  static std::optional<Roaming> create(const Assets& assets, std::uint32_t map_id, std::string_view code,
                                       std::uint64_t& rng);
  // From tables already read; the roamers' own generator starts at `seed`.
  Roaming(encounter::State state, PathGraph graph, std::uint32_t seed);

  // One frame; the contact of this frame, if any.
  std::optional<Contact> update(const encounter::Member& hero, std::span<const encounter::Member> others,
                                float hero_height, bool night, float dt);

  std::optional<std::uint32_t> met() const { return met_; }
  // Where the "!" marks of roamers spotting the hero stand.
  std::vector<Vec3> marks() const;
  std::optional<std::uint32_t> touched_frozen(Vec3 hero) const;
  // The first roamer standing on the pit falls in: removed, its group fought.
  std::optional<Contact> fall_into(Vec3 pit, float hero_height);
  void battle_over(bool fled);
  void release() { met_.reset(); }
  // The battle of a meeting with `leader` could not be built: the met roamer
  // goes, and on this visit no roamer of that kind appears or touches the
  // hero again, so that the failure is met once.
  void give_up(std::uint32_t leader);
  bool barred(std::uint32_t monster) const { return barred_.contains(monster); }
  // The nearest roamer within `distance` of the hero that is neither frozen
  // nor vanishing is met as by a touch; none while a roamer is met.
  std::optional<Contact> meet_near(Vec3 hero, float distance);
  // The lead monster and zone of a whistle at `hero`.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pick_leader(Vec3 hero);

  const std::vector<Roamer>& roamers() const { return roamers_; }
  std::vector<Roamer>& roamers() { return roamers_; }
  const PathGraph& graph() const { return graph_; }
  std::optional<std::size_t> hero_node() const { return hero_node_; }
  std::uint32_t draws_made() const { return drawn_; }

  // Shared world. The holder's views of its roamers, and a mirrored copy
  // set from them: a roamer named in no view goes (except the one met), a
  // known one takes the view's place, opacity, state time and state, a new
  // one is made when its kind is one this map's zones name. Ids drawn later
  // come after every id seen.
  std::vector<RoamView> views() const;
  void apply_views(std::span<const RoamView> views);
  // A battle against a roamer of this player ended in another player's game:
  // fled, the first of that id rests; else every roamer of that id goes.
  // Unlike `battle_over`, `met` stays and no invulnerability starts.
  void fight_ended(std::uint32_t id, bool fled);

  std::vector<encounter::Zone> zones;
  encounter::Battles battles;
  encounter::Draws draws;
  std::unordered_map<std::int32_t, encounter::FieldMonster> monsters;
  std::unordered_map<std::uint32_t, float> scales;
  // The rate of each kind's motion, in frames per 17 ms tick, as its model
  // gives it: its "run" motion's, else its "stand" motion's. The field sets
  // it once the kind's model is loaded; a kind without one plays at 0.5.
  std::unordered_map<std::uint32_t, float> rates;
  std::uint32_t alerts = 0;
  bool mirrored = false;
  // Whether a monster kind has a model to show; asked once a kind for the
  // life of the roaming, a failure included. A mirrored copy makes no roamer
  // of a kind without one. None: every kind has one.
  std::function<bool(std::uint32_t kind)> kind_model;
  bool unseen = false;
  bool off = false;
  encounter::Setting setting = encounter::Setting::Normal;

 private:
  std::uint32_t draw();
  bool has_model(std::uint32_t kind);
  float rate_of(std::uint32_t monster) const;
  // A new roamer of kind `monster`: its scale, size and power from the tables.
  void describe(Roamer& r) const;
  void find_hero_node(Vec3 hero);
  void try_spawn(const encounter::Member& hero);
  void step(Roamer& r, const encounter::Member& hero, float dt);
  // Moves towards a point; true on arrival.
  static bool move_to(Roamer& r, Vec3 goal, float speed, float dt);
  std::optional<std::uint32_t> weighted_pick(const encounter::Zone& zone);
  std::optional<Contact> contact(const encounter::Member& hero);

  PathGraph graph_;
  std::vector<Roamer> roamers_;
  std::uint32_t state_ = 0;
  std::uint32_t drawn_ = 0;
  double spawn_clock_ = 0.0;  // ms since the last appearance
  std::optional<std::size_t> hero_node_;
  std::optional<std::uint32_t> met_;
  float invulnerable_ = 0.0F;
  std::uint32_t next_id_ = 1;
  std::unordered_map<std::uint32_t, bool> kind_models_;
  bool debug_ = false;
  std::set<std::uint32_t> barred_;  // kinds whose battle could not be built
};

}  // namespace lumo::map
