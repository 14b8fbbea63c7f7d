/*
 * Runs a visit to a grotto from the dig to the way out. Digging at the chosen map's spot fills the
 * run held in the world's grotto field and answers with a warp; loading a floor then replaces the
 * map, fills the chests and places the hero, and the regular update watches for the stairs or the
 * boss. The run must exist before a floor is loaded, and its floor number changes only once that
 * floor's map is ready, with 0 standing for none loaded yet. Opened chests are remembered by key
 * in a set shared with the rest of the world, and the grotto's share of it is purged on each new
 * floor and on leaving.
 */
#include "runtime/grotto/grotto_run.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "config/language.hpp"
#include "core/checked.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/grotto/map_sort.hpp"
#include "runtime/map/treasure.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::grotto {
namespace {

constexpr std::uint32_t kDigSoundArchive = 131;
constexpr std::uint32_t kChestSoundArchive = 100;
constexpr std::uint32_t kChestSoundIndex = 13;
// The grotto's look is added to the two stage bases: look 3 fights a mimic on stage 30403.
constexpr std::uint32_t kMimicStage = 30400;
constexpr std::uint32_t kBossStage = 30405;
constexpr std::int32_t kMimicMusic = 23;
constexpr std::int32_t kBossMusic = 24;
constexpr std::size_t kMusicValue = 6;
constexpr std::size_t kNoPictureValue = 3;
constexpr float kBossStep = 0.25F;
// With steps of 0.25 the search for the boss's place ends at 99.75 units.
constexpr int kBossSteps = 399;

void warn(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

float horizontal(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Look 3 gives Z03M01 for every generated floor and Z03M99 for the boss floor.
std::string floor_code(std::uint8_t look, bool boss) { return fmt::format("Z0{}M{}", look, boss ? "99" : "01"); }

// Least significant byte first: 0x10, 0x27, 0, 0 gives 10000. Each byte is widened before its
// shift, so a high top byte cannot overflow a signed int.
std::uint32_t le32(const std::array<std::uint8_t, 4>& b) {
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The legendary parts of a run: the level row, whether the next level gives
// better loot, and the actions the boss gains at its next level.
bool describe_legend(const Assets& assets, const ParamSet& params, GrottoRun& run) {
  const int a = std::clamp<int>(run.info.level, 1, 99);
  run.legend_row = params.rows[static_cast<std::size_t>(a - 1)];
  const int n = std::min(a + 1, 99);
  // Rows are indexed by level − 1. At level 99 there is no next level, so nothing improves and the
  // action list below stays empty.
  run.legend_up = a < 99 && run.legend_row.loot_row < params.rows[static_cast<std::size_t>(n - 1)].loot_row;
  std::vector<std::string> actions;
  if (a <= 98) {
    for (const ParamExtra& e : params.extras) {
      if (e.flag != n || e.value < 0) continue;
      if (const auto action = battle::data::action(assets, static_cast<std::uint32_t>(e.value))) {
        actions.push_back(text::clean(action->name));
      }
    }
  }
  // Set even when the list is empty: the boss battle gets its legend record whenever this holds a
  // value.
  run.legend_actions = std::move(actions);
  run.legendary = true;
  run.legend_level = static_cast<std::uint8_t>(a);
  return true;
}

// The bounded `from_chars` read of LUMO_GROTTO_FLOOR.
std::optional<std::uint8_t> floor_from_environment() {
  const char* v = std::getenv("LUMO_GROTTO_FLOOR");
  if (v == nullptr) return std::nullopt;
  const std::string_view text(v);
  std::uint8_t out = 0;
  // The whole text must be a number from 0 to 255: an empty text, "3x", "-1" and "300" are all
  // refused.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return out;
}

// Dry ground at (x, z) for a body of height h below `top`: off water, or on
// water with collision ground near it.
std::optional<float> boss_ground(const map::MapData& map, float x, float z, float top, float h) {
  const auto g = map.ground.height(x, z, top);
  if (!g) return std::nullopt;
  const auto surface = map.water.height(x, z, std::numeric_limits<float>::max());
  // Water counts from slightly below the ground: for a height of 2, a surface higher than 0.1
  // under it is enough. The point then needs collision ground within 0.2 of the map's ground, and
  // a map without collision has no valid point on water.
  if (surface && *surface > *g - 0.05F * h) {
    if (!map.collision) return std::nullopt;
    const auto hit = map.collision->ground_below(x, z, *g + 0.1F * h);
    if (!hit || std::fabs(hit->height - *g) > 0.1F * h) return std::nullopt;
  }
  return g;
}

}  // namespace

// Erases from GROTTO_KEYS to the end of the ordered set, so any key kept there for something else
// has to be a lower number.
void purge_grotto_keys(std::set<std::uint32_t>& opened) { opened.erase(opened.lower_bound(GROTTO_KEYS), opened.end()); }

std::pair<std::uint32_t, std::uint32_t> draw_chest_item(std::span<const std::uint32_t> table, std::int32_t rank,
                                                        GenState& gen) {
  constexpr std::pair<std::uint32_t, std::uint32_t> kEmpty{static_cast<std::uint32_t>(ChestKind::Empty), 0};
  if (rank < 0) return kEmpty;
  // A rank without rows leaves the chest empty and takes no draw, so the next chest gets the draw
  // this one would have had.
  const auto rows = map::treasure::grotto_chest_rows(table, static_cast<std::uint32_t>(rank), 32);
  if (rows.empty()) return kEmpty;
  const int r = gen.draw();
  // In double: r = 0 gives −1 ÷ 32767, which truncates to 0 and keeps the chest full.
  int p = core::saturating_cast<int>((static_cast<double>(r) - 1.0) / 32767.0 * 100.0);
  // Each row's low 7 bits are its share of 100. With shares 40, 35 and 25 and p at 60, the first
  // row leaves 20 and the second −15, so the second row wins. Shares that add up to p or less
  // leave the chest empty.
  for (const std::uint32_t row : rows) {
    p -= static_cast<int>(row & 0x7FU);
    if (p >= 0) continue;
    // The item sits in bits 7 to 22 and the kind in bits 23 to 25; kinds other than 1 and 3 become
    // ItemOther.
    const std::uint32_t item = (row >> 7) & 0xFFFFU;
    const std::uint32_t row_kind = (row >> 23) & 0x7U;
    const auto kind = row_kind == 1 ? ChestKind::Item : row_kind == 3 ? ChestKind::Mimic : ChestKind::ItemOther;
    return {static_cast<std::uint32_t>(kind), item};
  }
  return kEmpty;
}

// Loads the tables on first use and keeps them. Callers get shared ownership, so references into
// the tables stay valid for as long as they hold the pointer. The language is read only at
// loading, so a later change does not reach tables already held.
std::shared_ptr<const Tables> grotto_tables(GrottoWorld& w) {
  GrottoField& g = w.grotto;
  if (g.tables) return g.tables;
  // After a failure the file is read again only once the chosen map changes,
  // so that a missing file costs neither a read nor a line every frame.
  const auto chosen = chosen_index(w.maps);
  if (g.tables_error_shown && g.tables_error_map == chosen) return nullptr;
  const std::string_view lang =
      g.language.empty() ? config::lang_code(config::ALL_LANGS[config::current_language()]) : g.language;
  auto loaded = Tables::load(w.services.assets(), lang);
  if (!loaded) {
    if (!g.tables_error_shown || g.tables_error_map != chosen) warn(fmt::format("grottes : {}", loaded.error()));
    g.tables_error_shown = true;
    g.tables_error_map = chosen;
    return nullptr;
  }
  g.tables_error_shown = false;
  g.tables = std::make_shared<const Tables>(std::move(*loaded));
  return g.tables;
}

// If several maps carry the flag, the first in the list counts.
std::optional<std::size_t> chosen_index(const MapList& maps) {
  const auto it = std::ranges::find_if(maps.maps, [](const TreasureMap& m) { return m.chosen; });
  if (it == maps.maps.end()) return std::nullopt;
  return static_cast<std::size_t>(it - maps.maps.begin());
}

std::optional<DigSpot> chosen_map_location(GrottoWorld& w) {
  const auto i = chosen_index(w.maps);
  if (!i) return std::nullopt;
  const auto tables = grotto_tables(w);
  const std::uint8_t location = w.maps.maps[*i].location;
  if (!tables || location == 0 || location > tables->spots.size()) return std::nullopt;
  return tables->spots[location - 1U];
}

// Keeps the start within 1 to floors, so a variable of 9 in a grotto of 5 floors starts on floor
// 5, the boss floor. A variable of 0 or a grotto of 0 floors gives 1.
std::uint8_t first_floor(std::uint8_t floors) {
  std::uint8_t floor = floor_from_environment().value_or(1);
  if (floor == 0) floor = 1;
  return std::min(floor, std::max<std::uint8_t>(floors, 1));
}

// Nothing comes back both when digging is refused and when it only starts the discovery scene; a
// warp comes back once a run has begun. A run or a scene already under way blocks another dig.
std::optional<map::Warp> dig(GrottoWorld& w) {
  GrottoField& g = w.grotto;
  if (g.run || g.dig) return std::nullopt;
  const auto tables = grotto_tables(w);
  const auto index = chosen_index(w.maps);
  if (!tables || !index) return std::nullopt;
  const TreasureMap& chosen = w.maps.maps[*index];
  if (chosen.location == 0 || chosen.location > tables->spots.size()) return std::nullopt;
  const DigSpot& spot = tables->spots[chosen.location - 1U];
  const HeroPlace hero = w.services.hero();
  // Written as negated "less than" tests so that a coordinate that is not a number refuses the dig
  // too.
  if (!(std::fabs(spot.pos.z - hero.pos.z) < DIG_REACH) || !(std::fabs(spot.pos.x - hero.pos.x) < DIG_REACH) ||
      hero.map_id != static_cast<std::int32_t>(spot.map) || !(std::fabs(spot.pos.y - hero.pos.y) < DIG_HEIGHT)) {
    return std::nullopt;
  }
  if (chosen.state == 1) {
    // Not found yet: the discovery scene runs first.
    g.dig = std::pair{0.0F, false};
    w.services.sound(kDigSoundArchive, 0);
    return std::nullopt;
  }
  GrottoRun run;
  // A legendary map needs its legend entry and its parameter file. The run is still a local here,
  // so failing on either leaves the field untouched.
  if (chosen.kind == 2) {
    const auto legend =
        std::ranges::find_if(tables->legends, [&](const LegendEntry& l) { return l.id == chosen.quality; });
    if (legend == tables->legends.end()) return std::nullopt;
    const auto params = grotto_params(w.services.assets(), legend->params);
    if (!params) return std::nullopt;
    auto info = legend_info(*tables, chosen, *params);
    if (!info) return std::nullopt;
    run.info = std::move(*info);
    describe_legend(w.services.assets(), *params, run);
  } else {
    run.info = grotto_info(*tables, chosen);
  }
  run.seed = chosen.seed;
  run.map_index = *index;
  run.return_map = hero.map_id;
  // The way back is fixed now, while the hero's map is still the one outside: a little off the dig
  // spot, or where the hero stands if the grotto has no spot.
  if (run.info.spot) {
    run.return_pos = run.info.spot->pos + glm::vec3(0.0F, 0.0F, RETURN_SHIFT_Z);
    run.return_yaw = -0.0F;
  } else {
    run.return_pos = hero.pos;
    run.return_yaw = hero.facing;
  }
  const std::uint8_t floors = run.info.floors;
  // The run has to be stored before the warp is asked for, since the warp is built from the stored
  // run; the floor count is copied first because the run is moved away.
  g.run = std::move(run);
  return grotto_floor_code(w, first_floor(floors));
}

namespace {

// All generated floors of a look share one map code, so the warp alone cannot tell them apart:
// floor_next carries the number. The run's own floor stays as it is until loading succeeds.
std::optional<map::Warp> floor_warp(GrottoField& g, std::uint8_t floor) {
  if (!g.run) return std::nullopt;
  const GrottoInfo& info = g.run->info;
  g.floor_next = floor;
  return map::Warp::to(floor_code(info.look, floor == info.floors), std::nullopt, std::nullopt);
}

}  // namespace

std::optional<map::Warp> grotto_floor_code(GrottoWorld& w, std::uint8_t floor) { return floor_warp(w.grotto, floor); }

// Brings the hero back to the floor being visited after a scene on one of the grotto maps; a run
// with no floor loaded yet goes to floor 1.
std::optional<map::Warp> grotto_scene_return(GrottoField& grotto, std::int32_t map) {
  if (map < GROTTO_MAPS_FIRST || map > GROTTO_MAPS_LAST || !grotto.run) return std::nullopt;
  return floor_warp(grotto, std::max<std::uint8_t>(grotto.run->floor, 1));
}

core::Result<void> enter_grotto_floor(GrottoWorld& w, std::uint8_t floor) {
  if (!w.grotto.run) return load_grotto_floor(w, floor);
  const std::uint8_t before = w.grotto.run->floor;
  // Only the first floor loaded in a run may start a scene: later floors, and a failed load,
  // return here.
  if (auto loaded = load_grotto_floor(w, floor); !loaded || before != 0) return loaded;
  const GrottoRun& run = *w.grotto.run;
  if (run.legendary) return {};
  GrottoServices& s = w.services;
  // A quest with no bits counts as not open, the same as one whose 0x4000 bit is set.
  const auto logged_open = [&](std::int32_t quest) {
    const auto bits = s.quest_bits(quest);
    return bits && (*bits & 0x4000U) == 0;
  };
  // The global is added before the scene starts, so each scene plays once at most. A grotto that
  // meets both conditions plays only this one and leaves the other for a later visit.
  if (run.info.boss_word == 6 && s.has_global(18) && !s.has_global(45) && logged_open(174)) {
    s.add_global(45);
    s.play_scene(20741);
  } else if (run.info.look == 2 && s.has_global(19) && !s.has_global(46) && logged_open(193)) {
    s.add_global(46);
    s.play_scene(20931);
  }
  return {};
}

// Walks from the arrival along its facing until the ground is missing, differs from the arrival's
// height by more than a body height, or a wall is touched. The last good distance is the reach
// from which the boss's place is taken.
BossPlace place_boss(const map::MapData& map, glm::vec3 spawn, float yaw, float height) {
  const glm::vec3 dir(std::sin(yaw), 0.0F, std::cos(yaw));
  float e = 0.0F;
  for (int j = 1; j <= kBossSteps; ++j) {
    const float d = static_cast<float>(j) * kBossStep;
    const float x = spawn.x + dir.x * d;
    const float z = spawn.z + dir.z * d;
    const auto g = boss_ground(map, x, z, height + spawn.y, height);
    if (!g || std::fabs(*g - spawn.y) > height) break;
    if (map.walls.touches(glm::vec3(x, *g + 0.5F * height, z), 0.22F * height)) break;
    e = d;
  }
  // The boss stands 3 units short of the far end, but not nearer than 7 where there is room: a
  // reach of 20 gives 17, 8 gives 7, and 5 gives the full 5.
  const float d = std::max(std::min(e, 7.0F), e - 3.0F);
  BossPlace out;
  out.pos = spawn + d * dir;
  out.pos.y = boss_ground(map, out.pos.x, out.pos.z, spawn.y + 2.0F, height).value_or(spawn.y);
  // Half a turn from the arrival's facing, so that the boss looks back at the hero.
  out.yaw = yaw + std::numbers::pi_v<float>;
  out.reach = e;
  return out;
}

// The boss floor is loaded as an ordinary map and the others are generated. In both cases a map
// that cannot be made leaves the run on its old floor and marks the stairs as failed. A failed
// arrival is different: by then the run and the map have already changed.
core::Result<void> load_grotto_floor(GrottoWorld& w, std::uint8_t floor) {
  if (!w.grotto.run) return std::unexpected(core::Error("aucune grotte en cours"));
  GrottoRun& run = *w.grotto.run;
  GrottoServices& s = w.services;
  const HeroPlace hero = s.hero();
  if (floor == run.info.floors) {
    // The run moves to the boss floor only once its map has loaded.
    auto loaded = s.load_map(floor_code(run.info.look, true), 2.0F * hero.height);
    if (!loaded) {
      run.stairs_failed = true;
      return std::unexpected(std::move(loaded).error());
    }
    map::MapData map = std::move(*loaded);
    purge_grotto_keys(w.opened);
    run.floor = floor;
    // No stairs lead on from the boss floor, so their place is put beyond any reach.
    run.stairs = glm::vec3(std::numeric_limits<float>::max());
    run.boss_fight = false;
    run.boss_failed = false;
    run.stairs_failed = false;
    run.chests.clear();
    // The arrival and the boss's place are worked out from the local map, which is moved away
    // further down.
    const auto [spawn, yaw] = map::arrival_of(map.spawn);
    run.has_boss_model = s.load_boss_model(run.info.boss);
    const BossPlace boss = place_boss(map, spawn, yaw, hero.height);
    run.boss_pos = boss.pos;
    run.boss_yaw = boss.yaw;
    if (std::getenv("LUMO_DEBUG_GROTTO") != nullptr) {
      warn(fmt::format(
          "boss de grotte : arrivée [{:.2f}, {:.2f}, {:.2f}], fond à {:.2f}, boss en [{:.2f}, {:.2f}, {:.2f}]", spawn.x,
          spawn.y, spawn.z, boss.reach, boss.pos.x, boss.pos.y, boss.pos.z));
    }
    s.replace_map(std::move(map));
    if (auto arrived = s.arrive(spawn, yaw); !arrived) return arrived;
    s.clear_roaming();
    return {};
  }
  auto built = s.build_floor(run.info, floor);
  if (!built) {
    // The hero still stands on the stairs: they lead nowhere until stepped off.
    run.stairs_failed = true;
    return std::unexpected(std::move(built).error());
  }
  GrottoMap& floor_map = *built;
  // Only now that the floor exists are the last floor's opened chests forgotten.
  purge_grotto_keys(w.opened);
  const auto table = map::treasure::random_table(s.assets());
  const double seconds = std::floor(s.playtime());
  const auto whole =
      core::saturating_cast<std::uint32_t>(std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, 4294967295.0));
  // The whole seconds played are part of the seed, so the contents differ between visits while the
  // chests' ranks, drawn from seed and floor alone, stay the same. Floor 2 with seed 500 after
  // 3600.7 seconds starts from 4102.
  GenState gen{static_cast<std::uint32_t>(floor) + run.info.seed + whole, 0};
  run.chests.clear();
  // The chests share one generator, so their order in the list decides which draw each one gets.
  for (const ChestSpot& spot : floor_map.chests) {
    const auto [kind, item] = draw_chest_item(table, spot.rank, gen);
    run.chests.push_back({spot.pos, kind, item});
  }
  run.floor = floor;
  run.stairs = floor_map.stairs;
  run.stairs_failed = false;
  run.boss_failed = false;
  // Each look has a block of 20 numbers: look 1, floor 1 gives 40001 and look 2, floor 3 gives
  // 40023. This reads the layout and the code, so it comes before the map is moved out.
  auto paths = floor_paths(floor_map.layout, floor + run.info.look * 20U + 39980U, floor_map.map.code);
  const glm::vec3 spawn = floor_map.spawn;
  const float yaw = floor_map.spawn_yaw;
  s.replace_map(std::move(floor_map.map));
  if (auto arrived = s.arrive(spawn, yaw); !arrived) return arrived;
  // Rank 5, look 2 and floor 6 give 40206; the floor adds 1 for every four floors passed.
  s.start_roaming(run.info.rank + run.info.look * 100U + static_cast<std::uint32_t>((floor - 1) / 4) + 40000U,
                  std::move(paths));
  return {};
}

std::optional<map::Warp> update_grotto(GrottoWorld& w, bool warp_pending) {
  if (!w.grotto.run || warp_pending || w.grotto.run->floor == 0) return std::nullopt;
  GrottoRun& run = *w.grotto.run;
  GrottoServices& s = w.services;
  const HeroPlace hero = s.hero();
  if (run.floor != run.info.floors) {
    // Stepping off the stairs clears a failed load; until then the failure below keeps the same
    // load from being tried again on each update.
    if (horizontal(hero.pos, run.stairs) > STAIRS_REACH) {
      run.stairs_failed = false;
      return std::nullopt;
    }
    if (run.stairs_failed) return std::nullopt;
    const auto next = static_cast<std::uint8_t>(run.floor + 1);
    w.grotto.floor_next = next;
    return map::Warp::to(floor_code(run.info.look, next == run.info.floors), std::nullopt, std::nullopt);
  }
  // Without a model there is nothing to walk up to, so the reach is not tested and the fight
  // starts at once.
  if (run.has_boss_model) {
    s.pose_boss(run.boss_pos, run.boss_yaw);
    if (horizontal(hero.pos, run.boss_pos) > BOSS_REACH) {
      run.boss_failed = false;
      return std::nullopt;
    }
  }
  // After a failed start the hero must step out of reach and come back. Without a model the flag
  // stays until a floor is loaded again.
  if (run.boss_failed) return std::nullopt;
  run.boss_fight = true;
  GrottoBattle battle;
  battle.monster = run.info.boss;
  battle.stage = run.info.look + kBossStage;
  battle.music = kBossMusic;
  // The map list may replace the default music, and for a legendary boss the scripted battle
  // replaces it in turn; a negative result ends up as 0.
  if (const auto v = s.map_value(static_cast<std::int32_t>(battle.stage), kMusicValue)) {
    battle.music = core::saturating_cast<std::int32_t>(static_cast<double>(*v));
  }
  if (run.legendary) {
    if (const auto scripted = battle::data::grotto_battle(s.assets(), run.info.boss)) {
      battle.music = scripted->extra.first;
      // The scripted stage is taken only from 1 up; otherwise the stage of the look stays.
      if (scripted->extra.second >= 1) battle.stage = static_cast<std::uint32_t>(scripted->extra.second);
    }
    if (std::getenv("LUMO_FOES") == nullptr) {
      const ParamRow& r = run.legend_row;
      // The order is not alphabetical: c comes fifth, after d and e. The last two values are put
      // together from four bytes each.
      battle.stats = std::array<std::uint32_t, 7>{r.a, r.b, r.d, r.e, r.c, le32(r.f), le32(r.g)};
    }
    if (run.legend_actions) battle.legend = LegendRecord{*run.legend_actions, run.seed, run.legend_level};
  }
  battle.music = std::max(battle.music, 0);
  battle.cell = 2.0F * hero.height;
  if (auto started = s.start_battle(battle); !started) {
    warn(fmt::format("boss de grotte {} : {}", run.info.boss, started.error()));
    run.boss_failed = true;
    run.boss_fight = false;
  }
  return std::nullopt;
}

// Wakes the first unopened mimic within reach and leaves the other kinds of chest alone. True
// means the action was used up, which includes a battle that failed to start.
bool open_grotto_chest(GrottoWorld& w) {
  if (!w.grotto.run) return false;
  GrottoRun& run = *w.grotto.run;
  GrottoServices& s = w.services;
  const HeroPlace hero = s.hero();
  // The chest's index goes into its key as one byte, so the walk stops at 255 rather than let keys
  // repeat.
  for (std::size_t i = 0; i < run.chests.size() && i <= 0xFF; ++i) {
    const GrottoChest& chest = run.chests[i];
    const std::uint32_t key = grotto_chest_key(run.floor, static_cast<std::uint8_t>(i));
    if (chest.kind != static_cast<std::uint32_t>(ChestKind::Mimic) || w.opened.contains(key)) continue;
    if (!(horizontal(hero.pos, chest.pos) < CHEST_REACH + hero.height)) continue;
    GrottoBattle battle;
    // For a mimic, the item drawn from the chest table is the number of the monster to fight.
    battle.monster = chest.item;
    battle.stage = run.info.look + kMimicStage;
    battle.music = kMimicMusic;
    battle.cell = 2.0F * hero.height;
    // The mimic counts as opened only once its battle exists, so that a
    // failure leaves it to be woken again.
    if (auto started = s.start_battle(battle); !started) {
      warn(fmt::format("monstre-coffre {} : {}", chest.item, started.error()));
      return true;
    }
    w.opened.insert(key);
    s.sound(kChestSoundArchive, kChestSoundIndex);
    return true;
  }
  return false;
}

bool leave_grotto(GrottoWorld& w) {
  if (!w.grotto.run) return false;
  GrottoRun& run = *w.grotto.run;
  GrottoServices& s = w.services;
  const auto code = s.map_code(run.return_map);
  // Without a way back the run stays: the hero is still in the grotto.
  if (!code) return false;
  w.grotto.floor_next.reset();
  purge_grotto_keys(w.opened);
  // The warp takes its place and facing from the run, so the run is reset only after it; the local
  // reference is dead from then on.
  s.warp(map::Warp::to(*code, std::pair{run.return_pos, run.return_yaw}, std::nullopt));
  s.close_menu();
  w.grotto.run.reset();
  return true;
}

void pose_grotto_marker(GrottoWorld& w) {
  // During a run the marker is left as it is, neither shown nor hidden.
  if (w.grotto.run) return;
  const auto index = chosen_index(w.maps);
  // State 1 is a map whose spot is not found yet, so only higher states show the marker, and only
  // on the map that holds the spot.
  if (index && w.maps.maps[*index].state > 1) {
    if (const auto spot = chosen_map_location(w);
        spot && static_cast<std::int32_t>(spot->map) == w.services.hero().map_id) {
      w.services.show_marker(spot->pos);
      return;
    }
  }
  w.services.hide_marker();
}

std::uint8_t legend_end_byte(std::optional<bool> answer) {
  if (!answer) return LEGEND_UNANSWERED;
  return *answer ? std::uint8_t{1} : std::uint8_t{0};
}

void keep_legend_end(GrottoField& grotto, std::optional<bool> answer) {
  // An answer given outside a boss fight is dropped.
  if (grotto.run && grotto.run->boss_fight) grotto.run->legend_end = legend_end_byte(answer);
}

// Only a yes raises the level: 98 gives 99, and 99 stays. The level is capped before adding 1, so
// a stored 255 cannot wrap round to 0.
std::optional<std::uint8_t> raised_legend_level(const GrottoRun& run) {
  constexpr std::uint8_t TOP_LEVEL = 99;
  if (!run.legendary || run.legend_end != legend_end_byte(true)) return std::nullopt;
  return std::min<std::uint8_t>(static_cast<std::uint8_t>(std::min<std::uint8_t>(run.legend_level, TOP_LEVEL) + 1),
                                TOP_LEVEL);
}

std::optional<std::size_t> run_map(const GrottoField& grotto, const MapList& maps) {
  if (!grotto.run || grotto.run->map_index >= maps.maps.size()) return std::nullopt;
  return grotto.run->map_index;
}

bool may_discard(const GrottoField& grotto, std::size_t index) { return !grotto.run || grotto.run->map_index != index; }

// The run knows its map by position, so that position goes through the sort and is written back;
// otherwise the run would point at whichever map landed there.
void sort_treasure_maps(GrottoWorld& w, std::uint8_t order) {
  const auto tables = grotto_tables(w);
  std::optional<std::size_t> index;
  if (w.grotto.run) index = w.grotto.run->map_index;
  sort_maps_by(w.maps, order, tables.get(), index);
  if (w.grotto.run && index) w.grotto.run->map_index = *index;
}

std::string treasure_picture_path(std::string_view code) {
  return fmt::format("data/pack_crv/minimapt.gp2/{}.pac", code);
}

void refresh_treasure_view(GrottoWorld& w) {
  GrottoField& g = w.grotto;
  const auto index = chosen_index(w.maps);
  // The view is worked out again only when the hero's map, the chosen map, the number of maps or
  // the chosen map's state changes.
  const GrottoField::ViewKey key{w.services.hero().map_id, index, w.maps.maps.size(),
                                 index ? w.maps.maps[*index].state : std::uint8_t{0}};
  if (g.treasure_view && g.treasure_view->first == key) return;
  std::optional<gfx::TexId> picture;
  // The map must state a 0 here: a missing value does not equal 0 and shows no picture either.
  if (index && !g.run && w.services.map_value(key.map_id, kNoPictureValue) == 0) {
    if (const auto spot = chosen_map_location(w)) {
      // One texture per spot: coming back to a map does not make another.
      auto it = g.pictures.find(spot->code);
      if (it == g.pictures.end()) {
        it = g.pictures.emplace(spot->code, w.services.picture(treasure_picture_path(spot->code))).first;
      }
      picture = it->second;
    }
  }
  g.treasure_view = std::pair{key, picture};
}

}  // namespace lumo::grotto
