// A grotto run in the field: digging at the chosen map's spot, the floors one
// after the other (generated floors, then the boss floor), the chests and
// their mimics, the boss, the stairs, leaving, and outside a grotto the marker
// at the spot and the map's picture on the top screen.
//
// The run is kept apart from the field: these functions work on the field's
// grotto members (`GrottoField`), its map list and its set of opened
// treasures, and ask everything else (maps, arrival, roaming monsters,
// models, battles, sounds, scenes, the story) through `GrottoServices`.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/error.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/grotto/gen_state.hpp"
#include "runtime/grotto/grotto_info.hpp"
#include "runtime/grotto/grotto_map.hpp"
#include "runtime/grotto/grotto_tables.hpp"
#include "runtime/grotto/treasure_map.hpp"
#include "runtime/map/grotto_paths.hpp"
#include "runtime/map/map_data.hpp"

namespace lumo {
class Assets;
}

namespace lumo::grotto {

enum class ChestKind : std::uint32_t { Item = 0, ItemOther = 1, Mimic = 2, Empty = 3 };

struct GrottoChest {
  glm::vec3 pos{0.0F};
  std::uint32_t kind = 3;  // a ChestKind
  std::uint32_t item = 0;  // a mimic's monster kind
};

// The treasure key of chest i of floor f; every key from GROTTO_KEYS on is a grotto chest's.
inline constexpr std::uint32_t GROTTO_KEYS = 0xF0000000U;
inline constexpr std::uint32_t grotto_chest_key(std::uint8_t floor, std::uint8_t i) {
  return GROTTO_KEYS | static_cast<std::uint32_t>(floor) << 8 | i;
}
inline constexpr bool is_grotto_key(std::uint32_t key) { return key >= GROTTO_KEYS; }

// Removes every grotto chest's key.
void purge_grotto_keys(std::set<std::uint32_t>& opened);

// What a chest of `rank` holds, from the first 32 content rows of that rank
// (bits 26–31): one draw when there is a row; (kind, item).
std::pair<std::uint32_t, std::uint32_t> draw_chest_item(std::span<const std::uint32_t> table, std::int32_t rank,
                                                        GenState& gen);

// Distances of the run, in map units.
inline constexpr float DIG_REACH = 9830.0F / 4096.0F;  // on x and z, strictly below
inline constexpr float DIG_HEIGHT = 1.0F;
inline constexpr float STAIRS_REACH = 1.0F;
inline constexpr float BOSS_REACH = 2.5F;
inline constexpr float CHEST_REACH = 0.45F;  // plus the hero's height
inline constexpr float RETURN_SHIFT_Z = 1.6F;

// The run's legendary outcome byte until a legendary battle ends.
inline constexpr std::uint8_t LEGEND_UNANSWERED = 2;

struct GrottoRun {
  GrottoInfo info;
  std::vector<GrottoChest> chests;  // of the current floor
  std::optional<std::vector<std::string>> legend_actions;
  std::size_t map_index = 0;  // the map's index in the list, kept in step when it is sorted
  glm::vec3 boss_pos{0.0F};
  glm::vec3 stairs{0.0F};  // the largest float on the boss floor
  glm::vec3 return_pos{0.0F};
  ParamRow legend_row;
  std::int32_t return_map = 0;
  float boss_yaw = 0.0F;
  float return_yaw = 0.0F;
  std::uint16_t seed = 0;
  std::uint8_t legend_level = 0;
  std::uint8_t legend_end = LEGEND_UNANSWERED;  // the legendary battle's outcome byte once it ends
  std::uint8_t floor = 0;                       // 0 until the first floor is entered
  bool legendary = false;
  bool has_boss_model = false;
  bool boss_fight = false;
  bool legend_up = false;
  // A boss battle or a next floor that could not be built is not tried again
  // until the hero has stepped out of reach.
  bool boss_failed = false;
  bool stairs_failed = false;
  // The boss battle was won: the run ends once the battle is over.
  bool boss_won = false;
};

// The field's members of the grotto code.
struct GrottoField {
  std::string language;  // the tables' language code; empty: the interface language's
  std::shared_ptr<const Tables> tables;
  std::optional<GrottoRun> run;
  std::optional<std::uint8_t> floor_next;
  std::optional<std::pair<float, bool>> dig;  // the discovery scene: elapsed, entrance shown
  // The tables error already printed; retried (silently) until the chosen map changes.
  bool tables_error_shown = false;
  std::optional<std::size_t> tables_error_map;
  // The top screen's treasure picture: the key it was made for and its texture.
  struct ViewKey {
    std::int32_t map_id = 0;
    std::optional<std::size_t> chosen;
    std::size_t maps = 0;
    std::uint8_t state = 0;
    friend bool operator==(const ViewKey&, const ViewKey&) = default;
  };
  std::optional<std::pair<ViewKey, std::optional<gfx::TexId>>> treasure_view;
  // One picture texture per spot code, made once (none when it cannot be read).
  std::map<std::string, std::optional<gfx::TexId>> pictures;
};

struct HeroPlace {
  glm::vec3 pos{0.0F};
  float facing = 0.0F;
  float height = 1.0F;
  std::int32_t map_id = 0;
};

// The legendary record a boss battle carries.
struct LegendRecord {
  std::vector<std::string> actions;
  std::uint16_t seed = 0;
  std::uint8_t level = 0;
  friend bool operator==(const LegendRecord&, const LegendRecord&) = default;
};

// A battle against one monster that the run asks the field for.
struct GrottoBattle {
  std::uint32_t monster = 0;
  std::uint32_t stage = 0;
  std::int32_t music = 0;
  float cell = 0.0F;  // twice the hero's height
  // The seven statistics a legendary boss takes from its level row.
  std::optional<std::array<std::uint32_t, 7>> stats;
  std::optional<LegendRecord> legend;
  friend bool operator==(const GrottoBattle&, const GrottoBattle&) = default;
};

class GrottoServices {
 public:
  virtual ~GrottoServices() = default;

  virtual const Assets& assets() const = 0;
  virtual HeroPlace hero() const = 0;
  virtual double playtime() const = 0;
  // The code of a map number; none when it has none.
  virtual std::optional<std::string> map_code(std::int32_t map_id) const = 0;
  // Value n of the map list's entry of a map number.
  virtual std::optional<std::int64_t> map_value(std::int32_t map_id, std::size_t n) const = 0;

  // A map file loaded and on the renderer (the boss floor).
  virtual core::Result<map::MapData> load_map(std::string_view code, float cell) = 0;
  // A generated floor loaded and on the renderer.
  virtual core::Result<GrottoMap> build_floor(const GrottoInfo& grotto, std::uint8_t floor) = 0;
  // The map becomes the field's.
  virtual void replace_map(map::MapData map) = 0;
  // Places the hero on the field's map, without triggers.
  virtual core::Result<void> arrive(glm::vec3 pos, float yaw) = 0;
  // The roaming monsters of encounter code `code` on the paths; none.
  virtual void start_roaming(std::uint32_t code, map::GrottoPaths paths) = 0;
  virtual void clear_roaming() = 0;

  // The boss's model by its monster record; false when there is none.
  virtual bool load_boss_model(std::uint16_t monster) = 0;
  // Poses the boss (stand, looping) into the field's grotto meshes.
  virtual void pose_boss(glm::vec3 pos, float yaw) = 0;
  // The marker at the chosen map's spot; hidden clears the meshes.
  virtual void show_marker(glm::vec3 pos) = 0;
  virtual void hide_marker() = 0;
  // The texture of a PAC picture (clamped); none when it cannot be read.
  virtual std::optional<gfx::TexId> picture(std::string_view path) = 0;

  // Builds the battle and hands it to the field.
  virtual core::Result<void> start_battle(const GrottoBattle& battle) = 0;
  virtual void sound(std::uint32_t archive, std::uint32_t index) = 0;
  virtual void play_scene(std::int32_t scene) = 0;
  // The pending map change.
  virtual void warp(map::Warp warp) = 0;
  virtual void close_menu() = 0;

  // The story: global flags and the quest log's bits of a quest.
  virtual bool has_global(std::int32_t flag) const = 0;
  virtual void add_global(std::int32_t flag) = 0;
  virtual std::optional<std::uint32_t> quest_bits(std::int32_t quest) const = 0;
};

// What the run works on.
struct GrottoWorld {
  GrottoField& grotto;
  MapList& maps;
  std::set<std::uint32_t>& opened;
  GrottoServices& services;
};

// The tables, read on first use; none (the error printed once) when they cannot be read.
std::shared_ptr<const Tables> grotto_tables(GrottoWorld& w);
// The index of the first chosen map.
std::optional<std::size_t> chosen_index(const MapList& maps);
std::optional<DigSpot> chosen_map_location(GrottoWorld& w);

// Confirm at the chosen map's spot: starts the discovery scene of a new map,
// else the run, and returns the warp to its first floor.
std::optional<map::Warp> dig(GrottoWorld& w);
// The warp to a floor of the run, noting it as the floor the next entry builds.
std::optional<map::Warp> grotto_floor_code(GrottoWorld& w, std::uint8_t floor);
// The map numbers of the grotto floors, which a scene's map change may name.
inline constexpr std::int32_t GROTTO_MAPS_FIRST = 40001;
inline constexpr std::int32_t GROTTO_MAPS_LAST = 41505;
// A scene's map change to a grotto floor map while a run is open: the warp
// back into the run's current floor (0 counting as 1), noted as the floor the
// next entry builds, arriving at its spawn; none otherwise.
std::optional<map::Warp> grotto_scene_return(GrottoField& grotto, std::int32_t map);
// The first floor digging enters: LUMO_GROTTO_FLOOR when it reads as a
// number 0–255 (0 meaning 1), at most max(floors, 1).
std::uint8_t first_floor(std::uint8_t floors);

// Entering a floor (the field's map change when `floor_next` is set), with the
// two story hooks of a run's first floor.
core::Result<void> enter_grotto_floor(GrottoWorld& w, std::uint8_t floor);
core::Result<void> load_grotto_floor(GrottoWorld& w, std::uint8_t floor);

// Where the boss stands on a boss floor reached at `spawn` facing `yaw`, for a
// hero of height `height`; `reach` the free run out from the arrival.
struct BossPlace {
  glm::vec3 pos{0.0F};
  float yaw = 0.0F;
  float reach = 0.0F;
};
BossPlace place_boss(const map::MapData& map, glm::vec3 spawn, float yaw, float height);

// Each free-exploration step: the boss and its battle, or the stairs.
std::optional<map::Warp> update_grotto(GrottoWorld& w, bool warp_pending);
// Confirm next to a mimic wakes it; false when no mimic is in reach.
bool open_grotto_chest(GrottoWorld& w);
// The Evac bell or spell: back to where the run started. False without a run,
// or (keeping the run) when the return map has no code.
bool leave_grotto(GrottoWorld& w);

// Outside a run, the marker at the chosen map's spot when it is found.
void pose_grotto_marker(GrottoWorld& w);
// The top screen's treasure picture, remade only when its key changes.
void refresh_treasure_view(GrottoWorld& w);

// The outcome byte the run keeps of a battle's answer to its legendary
// question: 1 yes (the legend is to be fought again at its next level), 0
// no, LEGEND_UNANSWERED when the battle asked nothing or was not won.
std::uint8_t legend_end_byte(std::optional<bool> answer);
// At the end of a battle while the run's boss fight is on, the run keeps the
// battle's legendary outcome byte.
void keep_legend_end(GrottoField& grotto, std::optional<bool> answer);
// The legend level a conquered legendary map takes when its battle's
// question was answered yes (fight the legend again, stronger): one above
// the run's, at most 99. None otherwise: the map keeps its level.
std::optional<std::uint8_t> raised_legend_level(const GrottoRun& run);

// The map a won boss battle conquers: the run's map, while it still lies in the list.
std::optional<std::size_t> run_map(const GrottoField& grotto, const MapList& maps);
// Whether the menu may discard map `index`: never the map of the run, whose
// conquest and loot would otherwise land on the map that takes its place.
bool may_discard(const GrottoField& grotto, std::size_t index);
// Sorts the map list by `order` with the tables (loaded and kept), moving the
// run's map index with its map. The menu does not sort while a run is on; the
// index is kept in step all the same.
void sort_treasure_maps(GrottoWorld& w, std::uint8_t order);

// The path of a spot's picture.
std::string treasure_picture_path(std::string_view code);

}  // namespace lumo::grotto
