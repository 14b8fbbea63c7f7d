// The running field: a game loaded from a journal or started anew, the map
// the party stands on, its cast, and the snapshot a save writes.
//
// A map change is all or nothing: the next map is loaded and its ground found
// into locals, and only then are the map, the place, the per-map records and
// the hand-offs committed. A failed change leaves the field as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/field/field_state.hpp"
#include "runtime/field/game/cast.hpp"
#include "runtime/field/game/doors.hpp"
#include "runtime/field/game/gather.hpp"
#include "runtime/field/game/snapshot.hpp"
#include "runtime/field/game/test_vars.hpp"
#include "runtime/field/game/treasures.hpp"
#include "runtime/field/game/zoom.hpp"
#include "runtime/field/talk/express.hpp"
#include "runtime/field/talk/lift.hpp"
#include "runtime/field/walk/frame_rules.hpp"
#include "runtime/field/walk/hazards.hpp"
#include "runtime/grotto/grotto_run.hpp"
#include "runtime/map/map_data.hpp"
#include "runtime/save/save_data.hpp"
#include "runtime/scene/sound.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::field {

// The party key of the walkers during a visit, when the companions stayed behind.
inline constexpr std::string_view VISIT_KEY = "(visite)";

// The hero as the field needs him until his own model is loaded here: the
// height of his body, which sizes the map's grid cells and the ground search.
struct HeroBody {
  float height = 1.0F;
  // The speeds of the model's own stand, walk and run motions, where it has
  // them; the motions of the others play at the default speed.
  std::map<std::string, float, std::less<>> motion_speeds{};
};

class HeroLoader {
 public:
  virtual ~HeroLoader() = default;
  virtual core::Result<HeroBody> load(const Assets& assets, const Appearance& look) = 0;
};

// Where maps come from; `cell` is twice the hero's height.
class MapLoader {
 public:
  virtual ~MapLoader() = default;
  virtual core::Result<map::MapData> load(const Assets& assets, std::string_view code, float cell) = 0;
  // A map that is left gives back what it holds on the renderer.
  virtual void release(map::MapData& map) { (void)map; }
};

// What a load is given besides the game: the test variables, the clock that
// seeds the generator, and the lookup of the item table for old journals.
struct FieldEnv {
  FieldTestVars vars;
  // Where the traces the test variables ask for go, a line at a time: the error output.
  std::function<void(const std::string&)> trace = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
  };
  std::function<std::int64_t()> nanoseconds_since_1970 = [] { return std::int64_t{1}; };
  PocketItem pocket_item = [](std::uint32_t) { return false; };
};

// A re-placement of the cast asked by the story: the seconds since it began,
// and whether the cast was placed again.
struct Recasting {
  double elapsed = 0.0;
  bool done = false;
};

// The members rebuilt at each arrival.
struct PerMap {
  std::int32_t map_id = 0;
  bool sky = false;
  bool clock_runs = false;
  std::pair<std::int32_t, std::pair<float, float>> world_place{0, {0.0F, 0.0F}};
  float default_yaw = 0.0F;
  float yaw = 0.0F;
  std::optional<std::pair<float, float>> camera_bob;
  std::optional<std::size_t> ignore_warp;
  std::set<std::int32_t> blocked_doorways;
  Cast cast;
  std::vector<Sparkle> sparkles;
  std::vector<FieldTreasure> treasures;
  Doors doors;
  // The trigger areas the story added, the one the hero stands in, and a
  // re-placement of the cast under way behind a black screen.
  std::vector<scene::action::Area> areas;
  std::optional<std::int32_t> current_area;
  std::optional<Recasting> recast;
  // A scene switched the map's fog off.
  bool fog_off = false;
  // The field spells that do not follow the party: the pit the trap ability
  // dug on this map, and the treasure marks on its minimap.
  std::optional<glm::vec3> pit;
  bool treasure_marks = false;
};

// The replace-the-pit question open in the window: who casts, and the HP and
// MP that a yes writes for that member.
struct PitAsked {
  std::size_t caster = 0;
  std::int32_t hp = 0;
  std::int32_t mp = 0;
};

// What the game session reads after each frame.
struct Outbox {
  std::optional<map::Warp> pending;
  std::vector<scene::Sound> sounds;
  std::optional<std::int32_t> movie;
  bool quit = false;
  // The hero's look changed outside the menu (a counter put a piece on or
  // took one off, a vocation changed): his model is rebuilt from it.
  bool hero_reload = false;
};

// How a game starts.
// The celestial state a journal's look implies at its story stage: none when
// the stage alone gives that look, else the state the story must have set (0
// not celestial, 1 celestial; the look cannot tell the untinted state 2 from
// the tinted one).
std::optional<std::uint8_t> saved_celestial(bool skyborn, const StoryStage& story);

struct FieldStart {
  bool new_game = false;
  const Appearance* look = nullptr;
  const std::string* name = nullptr;
  const save::SaveData* saved = nullptr;
};

class Field {
 public:
  Field(Field&&) = default;
  Field& operator=(Field&&) = default;
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  static core::Result<Field> load(const Assets& assets, MapLoader& maps, HeroLoader& heroes, const FieldEnv& env,
                                  const FieldStart& start);

  // Enters the warp's destination; on an error nothing changes. The warp is
  // taken by value: it may be one of the exits of the map that this replaces.
  core::Result<void> enter(MapLoader& maps, map::Warp warp);
  save::SaveData snapshot() const;
  std::optional<std::uint32_t> map_bgm() const;
  // The hero examines the treasure in front of him at field time `time`;
  // none when no treasure answers. Its sounds join the outbox.
  std::optional<Examined> examine(double time, const ExamineStory& story = {}, const PocketGive& pocket = {});

  const Assets& assets() const { return assets_; }
  const map::MapData& map() const { return map_; }
  map::MapData& map() { return map_; }
  const Place& place() const { return place_; }
  Place& place() { return place_; }
  // The place the last arrival asked for, before the ground search moved it.
  glm::vec3 arrival_wanted() const { return arrival_wanted_; }
  const Saved& saved() const { return saved_; }
  Saved& saved() { return saved_; }
  const Progress& progress() const { return progress_; }
  Progress& progress() { return progress_; }
  const PerMap& per_map() const { return per_map_; }
  PerMap& per_map() { return per_map_; }
  Outbox& outbox() { return outbox_; }
  const std::string& last_town() const { return last_town_; }
  // The scene started with the game or by the last warp; the scene player
  // takes it from here.
  std::optional<std::int32_t> started_scene() const { return started_scene_; }
  std::optional<std::int32_t> pending_battle() const { return pending_battle_; }
  // The scripted battle asked for, taken when it starts.
  std::optional<std::int32_t> take_pending_battle() { return std::exchange(pending_battle_, std::nullopt); }
  // A scripted battle the story asked for; it starts after the wipe.
  void ask_battle(std::int32_t battle) { pending_battle_ = battle; }
  // A scene asked on this map without a map change (a grotto's first floor).
  void ask_scene(std::int32_t scene) { started_scene_ = scene; }
  // The cast placed again for the present story, with the rest house's
  // guests, as an arrival places it: `anew` puts every character at its
  // placement and the gather points and treasures too; otherwise a
  // character that stays keeps where a scene left it.
  void recast(bool anew);
  // After the gatherings changed elsewhere (another player of the shared
  // world): the sparkles of points no longer back go, and points back
  // without a sparkle get one at a drawn place.
  void sync_sparkles();
  // After the opened set changed elsewhere: the map's treasures in it stand open.
  void sync_opened();
  // The area whose trigger records are loaded, and how many loads there were.
  const std::string& triggers_area() const { return triggers_area_; }
  std::uint32_t trigger_loads() const { return trigger_loads_; }
  std::uint64_t seed() const { return seed_; }
  float hero_height() const { return hero_.height; }
  const HeroBody& hero_body() const { return hero_; }

  // During a visit to another player's world: the player's own world.
  std::optional<KeptWorld> home_world;
  // The player visits another player's world.
  bool is_guest() const { return home_world.has_value(); }
  // The companions stay behind while the player visits another player's
  // world: only the players' heroes walk there, the companions get no panel
  // on the top screen, no model on the map and no place in a battle.
  bool companions_away() const { return is_guest(); }
  // What identifies the companions' field models: per member in party order
  // its name, a space and the text of its look, so that new gear or a new
  // vocation makes its model anew; during a visit the single VISIT_KEY.
  std::vector<std::string> party_key() const;
  // The landing the next arrival applies, asked by the ship's landing question.
  std::optional<std::uint8_t> ship_landing;
  // The place in the sky the express descended from; the next arrival puts
  // the party at the map's landing region nearest below it.
  std::optional<glm::vec3> sky_landing;
  // The field spells' follow-ups: the whistle's answer counting down, the
  // pit question open in the window, invisibility or holy water in force,
  // and the minimap the treasure marks ask to show.
  std::optional<float> whistle;
  std::optional<PitAsked> pit_asked;
  std::optional<Stealth> stealth;
  bool show_minimap = false;
  // The vocation change a member's ability asked for: the abbey opens for
  // that member with the line, once the menu has closed.
  std::optional<std::pair<std::size_t, std::string>> abbey_asked;
  // The floor hazards' and the walking regain's counters, the flash, and the
  // map the hazard ward protects.
  hazards::Steps hazards;
  // The zoom family of transitions and what the menu asked of them.
  zoom::Travel travel;
  // A visit to the realm began on this map: the shared world calls the other
  // players standing on it into the realm.
  std::optional<std::int32_t> realm_call_from;
  // A clock from outside the field (the host's, during a visit), in [0, 420):
  // the running clock takes it at its next tick.
  std::optional<float> given_clock;
  // The celestial state the story set (0 none, 1 tinted, 2 untinted); none:
  // the story's stage decides.
  std::optional<std::uint8_t> celestial;
  // Treasure maps the story gave, waiting to be announced and listed.
  std::vector<grotto::TreasureMap> map_gifts;
  // A gift's window is open; it holds the map when the list was full and
  // the player is asked whether to let it go.
  std::optional<std::optional<grotto::TreasureMap>> map_gift_asked;
  // The menu's treasure-map page is to open: a gift waits for room.
  bool map_list_asked = false;
  // The express desk while it is open, and the arrival scene that follows
  // the departure scene of a trip.
  std::optional<express::Desk> express;
  std::optional<std::int32_t> express_arrival;
  // The royal lift's question while it is open, and the map change that
  // follows its ride scene.
  std::optional<lift::Lift> lift;
  std::optional<map::Warp> lift_warp;
  // Counts the times the party's file is to be lined up behind the hero
  // again: every arrival and every end of a scene. The drawing, which walks
  // the file, places it anew when the count moves.
  std::uint32_t file_resets = 0;
  // The treasure generator, which the story's treasure maps draw from too.
  map::treasure::Rng& rng() { return rng_; }
  // The treasure-map grottoes: the tables, the run under way, the dig
  // notice and the top screen's picture. A map change other than to the
  // run's next floor ends the run.
  grotto::GrottoField grotto;
  // Enters a map made here (a grotto floor) at `p` facing `yaw`, without the
  // story's triggers or music; all or nothing, and "… : aucun sol praticable"
  // when the hero has no ground there. `release`, when given, gives back to
  // the renderer the map left, or the one refused for want of ground.
  core::Result<void> arrive_on(map::MapData next, glm::vec3 p, float yaw,
                               const std::function<void(map::MapData&)>& release = {});
  // The place a save resumes at: during a grotto run where leaving it puts
  // the hero (the surface), else where he stands.
  Place resume_place() const;

 private:
  explicit Field(Assets assets) : assets_(std::move(assets)) {}
  // Everything an arrival computes before anything is committed.
  struct Arrival;
  // `next` is taken only on success. Without ground around `p` the arrival
  // fails when `need_ground`, else the hero stands at `p` itself.
  core::Result<Arrival> prepare(map::MapData&& next, glm::vec3 p, float yaw, bool run_triggers, bool need_ground) const;
  void commit(Arrival arrival);
  // The hero's celestial look follows the story: the celestial state the
  // story set when there is one, else the first chapter. A change rebuilds
  // his model.
  void follow_celestial();
  // The gather points and the treasures of map `next`, placed anew.
  void place_items(PerMap& m, const map::MapData& next, map::treasure::Rng& rng) const;
  // LUMO_DEBUG_GATHER's trace of the sparkles placed, when it is set.
  std::optional<GatherTrace> gather_trace() const;
  // LUMO_DEBUG_NPC: a line for each character of the cast.
  void trace_cast() const;

  Assets assets_;
  FieldEnv env_;
  HeroBody hero_;
  map::MapData map_;
  Place place_;
  // Where the last arrival wanted the hero, before the ground search.
  glm::vec3 arrival_wanted_{0.0F};
  Saved saved_;
  Progress progress_;
  PerMap per_map_;
  Outbox outbox_;
  std::string last_town_ = "M01";
  std::string triggers_area_;
  std::uint32_t trigger_loads_ = 0;
  std::optional<std::int32_t> started_scene_;
  std::optional<std::int32_t> pending_battle_;
  std::uint64_t seed_ = 1;
  map::treasure::Rng rng_;
};

// The model of the gather points' sparkles.
inline constexpr std::string_view SPARKLE_MODEL = "data/bin/icon.nsarc/ev999990300.chr";

// The error of an arrival with no ground under the hero.
std::string no_ground(std::string_view code);

}  // namespace lumo::field
