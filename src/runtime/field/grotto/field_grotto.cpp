#include "runtime/field/grotto/field_grotto.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "core/checked.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/draw/fighter_models.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/talk/shelves.hpp"
#include "runtime/field/talk/talk.hpp"
#include "runtime/gfx/ui_pictures.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/map/encounter.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/menu/accolade_rules.hpp"

namespace lumo::field {
namespace {

// The marker standing on the chosen map's spot, at the characters' scale.
constexpr std::string_view MARKER_MODEL = "chara_sub/s202.chr";
constexpr float MARKER_SCALE = 266.0F / 4096.0F;
constexpr float FRAMES_PER_SECOND = 30.0F;
// Treasure-map drops: 1000 a new map, 1001 to 1013 the legendary bosses' maps.
constexpr std::uint32_t MAP_DROP = 1000;
constexpr std::uint32_t LAST_MAP_DROP = 1013;
constexpr std::uint32_t DROP_COUNT_CAP = 10;

// The field's grotto chests as its treasures: a closed chest at each chest's
// place, its key the run's, holding the chest's item (a mimic or an empty
// chest holds nothing: the mimic is woken before the chest is examined).
std::vector<FieldTreasure> chest_treasures(const grotto::GrottoRun& run, const std::set<std::uint32_t>& opened) {
  std::vector<FieldTreasure> out;
  for (std::size_t i = 0; i < run.chests.size() && i <= 0xFF; ++i) {
    const grotto::GrottoChest& c = run.chests[i];
    const std::uint32_t key = grotto::grotto_chest_key(run.floor, static_cast<std::uint8_t>(i));
    const bool holds = c.kind == static_cast<std::uint32_t>(grotto::ChestKind::Item) ||
                       c.kind == static_cast<std::uint32_t>(grotto::ChestKind::ItemOther);
    map::treasure::Spot spot{.kind = {},
                             .key = key,
                             .content = holds ? static_cast<std::int32_t>(c.item & 0xFFFFU) : 0,
                             .pos = c.pos,
                             .fourth = 0.0F};
    out.push_back({.spot = spot, .opened = opened.contains(key), .broken_at = std::nullopt, .gimmick_open = false});
  }
  return out;
}

// What the run asks of the field, over the field's records, its battles and
// the renderer's models; a call the field cannot answer fails.
class Services final : public grotto::GrottoServices {
 public:
  Services(Field& field, Encounters* enc, BattleMaker* maker, GrottoModels* models, double time)
      : f_(field), enc_(enc), maker_(maker), models_(models), time_(time) {}
  // A floor made and never entered (its arrival failed) is given back.
  ~Services() override {
    if (next_ && models_ != nullptr) models_->release_map(*next_);
  }
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  const Assets& assets() const override { return f_.assets(); }
  grotto::HeroPlace hero() const override {
    return {f_.place().position, f_.place().facing, f_.hero_height(), f_.per_map().map_id};
  }
  double playtime() const override { return f_.saved().playtime; }
  std::optional<std::string> map_code(std::int32_t id) const override { return field::map_code(f_.assets(), id); }
  std::optional<std::int64_t> map_value(std::int32_t id, std::size_t n) const override {
    return field::map_value(f_.assets(), id, n);
  }

  core::Result<map::MapData> load_map(std::string_view code, float cell) override {
    if (models_ == nullptr) return std::unexpected(core::Error::format("carte {} : aucun rendu", code));
    return models_->load_map(f_.assets(), code, cell);
  }
  core::Result<grotto::GrottoMap> build_floor(const grotto::GrottoInfo& info, std::uint8_t floor) override {
    if (models_ == nullptr) return std::unexpected(core::Error::format("étage {} : aucun rendu", floor));
    return models_->build_floor(f_.assets(), info, floor);
  }
  // The map waits for the hero's arrival, so that both are made together.
  void replace_map(map::MapData map) override {
    if (next_ && models_ != nullptr) models_->release_map(*next_);
    next_ = std::move(map);
  }
  core::Result<void> arrive(glm::vec3 pos, float yaw) override {
    if (!next_) return std::unexpected(core::Error("aucune carte à rejoindre"));
    // The floor left gives back its buffers once the new one has ground.
    const auto release = [this](map::MapData& left) {
      if (models_ != nullptr) models_->release_map(left);
    };
    auto arrived = f_.arrive_on(std::move(*std::exchange(next_, std::nullopt)), pos, yaw, release);
    if (!arrived) return arrived;
    if (const auto& run = f_.grotto.run) f_.per_map().treasures = chest_treasures(*run, f_.saved().opened);
    // Floors arrive without the map's story, but with its music: the map
    // list's music of the floor's map, silence when it gives none. Leaving
    // the grotto is a map change, which plays the surface's own again.
    if (const auto music = f_.map_bgm())
      f_.outbox().sounds.emplace_back(scene::sound::Bgm{*music});
    else
      f_.outbox().sounds.emplace_back(scene::sound::StopBgm{0});
    return {};
  }
  void start_roaming(std::uint32_t code, map::GrottoPaths paths) override {
    if (enc_ == nullptr) return;
    enc_->roaming.reset();
    std::uint64_t rng = f_.seed() ^ code;
    auto state = map::encounter::field_monsters(f_.assets(), code, rng);
    if (!state) return;
    enc_->roaming.emplace(std::move(*state), std::move(paths.graph), static_cast<std::uint32_t>(rng >> 32));
  }
  void clear_roaming() override {
    if (enc_ != nullptr) enc_->roaming.reset();
  }

  bool load_boss_model(std::uint16_t monster) override {
    return models_ != nullptr && models_->load_boss(f_.assets(), monster);
  }
  void pose_boss(glm::vec3 pos, float yaw) override {
    if (models_ != nullptr) models_->pose_boss(pos, yaw, time_);
  }
  void show_marker(glm::vec3 pos) override {
    if (models_ != nullptr) models_->pose_marker(f_.assets(), pos, time_);
  }
  void hide_marker() override {
    if (models_ != nullptr) models_->hide();
  }
  std::optional<gfx::TexId> picture(std::string_view path) override {
    return models_ != nullptr ? models_->picture(f_.assets(), path) : std::nullopt;
  }

  // The battle is built now and entered after the encounter's transition.
  core::Result<void> start_battle(const grotto::GrottoBattle& b) override {
    if (enc_ == nullptr || maker_ == nullptr) return std::unexpected(core::Error("aucun combat sur ce terrain"));
    auto battle = maker_->encounter(f_, {{b.monster, 1}}, static_cast<std::int32_t>(b.stage));
    if (!battle) return std::unexpected(std::move(battle).error());
    if (!*battle) return std::unexpected(core::Error("aucun combat"));
    // A legendary boss fights with the figures of its level.
    if (b.stats) maker_->set_foe_stats(**battle, 0, *b.stats);
    // A legendary boss asks at its end whether to fight it again, stronger.
    if (b.legend) (*battle)->set_question(b.legend->actions, b.legend->seed, b.legend->level);
    enc_->meeting.reset();
    enc_->wipe = BattleWipe::make(static_cast<std::uint32_t>(std::max(b.music, 0)), true);
    enc_->wiped_battle = std::move(*battle);
    return {};
  }
  void sound(std::uint32_t archive, std::uint32_t index) override {
    f_.outbox().sounds.emplace_back(scene::sound::Se{archive, index});
  }
  void play_scene(std::int32_t scene) override { f_.ask_scene(scene); }
  void warp(map::Warp w) override { f_.outbox().pending = std::move(w); }
  void close_menu() override { f_.travel.close_menu = true; }

  bool has_global(std::int32_t flag) const override { return f_.progress().global.contains(flag); }
  void add_global(std::int32_t flag) override { f_.progress().global.insert(flag); }
  std::optional<std::uint32_t> quest_bits(std::int32_t quest) const override {
    const auto* entry = f_.progress().log_entry(quest);
    if (entry == nullptr) return std::nullopt;
    return entry->bits;
  }

 private:
  Field& f_;
  Encounters* enc_;
  BattleMaker* maker_;
  GrottoModels* models_;
  double time_;
  std::optional<map::MapData> next_;
};

grotto::GrottoWorld world_of(Field& field, grotto::GrottoServices& s) {
  return {field.grotto, field.saved().treasure_maps, field.saved().opened, s};
}

// The first chosen map, which the dig notice discovers.
grotto::TreasureMap* chosen_map(Field& field) {
  auto& maps = field.saved().treasure_maps.maps;
  const auto i = grotto::chosen_index(field.saved().treasure_maps);
  return i ? &maps[*i] : nullptr;
}

}  // namespace

GpuGrottoModels::GpuGrottoModels(gfx::GpuDevice& gpu, gfx::Textures& textures, map::MapTextures& cache,
                                 map::ModelSource& models)
    : gpu_(&gpu), textures_(&textures), cache_(&cache), models_(&models) {}

core::Result<map::MapData> GpuGrottoModels::load_map(const Assets& assets, std::string_view code, float cell) {
  return map::load_map(*gpu_, assets, *textures_, *cache_, code, cell, *models_);
}

core::Result<grotto::GrottoMap> GpuGrottoModels::build_floor(const Assets& assets, const grotto::GrottoInfo& info,
                                                             std::uint8_t floor) {
  return grotto::build_grotto_map(*gpu_, assets, *textures_, *cache_, info, floor);
}

void GpuGrottoModels::release_map(map::MapData& map) { map::release_map(map, *gpu_, *textures_, *cache_); }

bool GpuGrottoModels::load_boss(const Assets& assets, std::uint16_t monster) {
  boss_.reset();
  if (!battle::data::monster(assets, monster)) return false;
  scene::PuppetLoader loader{assets, *gpu_, *textures_, puppets_};
  boss_ = scene::Puppet::load_monster(loader, battle::foe_model_name(monster));
  return boss_ != nullptr;
}

void GpuGrottoModels::show(const scene::Puppet& puppet, const glm::mat4& transform, double time) {
  // Within the hour, so that the frame keeps its precision in single floats.
  const double t = std::fmod(time, 3600.0);
  const float frame = std::isfinite(t) ? static_cast<float>(t) * FRAMES_PER_SECOND : 0.0F;
  meshes_.update(*gpu_, {scene::ScenePose{0, puppet.posed("stand", frame, true, transform)}});
}

void GpuGrottoModels::pose_boss(glm::vec3 pos, float yaw, double time) {
  if (!boss_) return;
  glm::mat4 m = glm::translate(glm::mat4(1.0F), pos);
  m = glm::rotate(m, yaw, glm::vec3(0.0F, 1.0F, 0.0F));
  show(*boss_, glm::scale(m, glm::vec3(hero::hero_scale())), time);
}

void GpuGrottoModels::pose_marker(const Assets& assets, glm::vec3 pos, double time) {
  if (!marker_tried_) {
    // Loaded once: a marker that fails to load is not tried every frame.
    marker_tried_ = true;
    scene::PuppetLoader loader{assets, *gpu_, *textures_, puppets_};
    marker_ = scene::Puppet::load_with(loader, MARKER_MODEL, std::nullopt);
  }
  if (!marker_) return hide();
  show(*marker_, glm::scale(glm::translate(glm::mat4(1.0F), pos), glm::vec3(MARKER_SCALE)), time);
}

void GpuGrottoModels::hide() { meshes_.update(*gpu_, {}); }

std::optional<gfx::TexId> GpuGrottoModels::picture(const Assets& assets, std::string_view path) {
  return gfx::load_pac_texture(assets, *gpu_, *textures_, path, std::nullopt);
}

bool FieldGrotto::notice(Field& field, Explore& explore, float dt) {
  auto& dig = field.grotto.dig;
  if (!dig) return false;
  const float before = dig->first;
  dig->first += clean_dt(dt);
  if (before < DIG_FOUND && dig->first >= DIG_FOUND) {
    if (grotto::TreasureMap* m = chosen_map(field); m && m->state == 1) {
      m->state = 2;
      if (m->discoverer.empty()) m->discoverer = field.saved().hero_name;
    }
  }
  if (dig->first >= DIG_END) {
    dig.reset();
    const auto texts = battle::data::numbered_texts(field.assets(), STANDARD_TEXTS);
    const auto it = texts.find(GROTTO_FOUND_TEXT);
    open_line(explore.talk.talk, it != texts.end() ? it->second : std::string(), field.saved().hero_name);
  }
  return true;
}

bool FieldGrotto::run(Field& field) {
  Services s(field, &enc_, &maker_, &models_, time);
  grotto::GrottoWorld w = world_of(field, s);
  auto warp = grotto::update_grotto(w, field.outbox().pending.has_value());
  if (warp) field.outbox().pending = std::move(*warp);
  return field.outbox().pending.has_value() || enc_.wipe.has_value();
}

bool FieldGrotto::chest(Field& field) {
  Services s(field, &enc_, &maker_, &models_, time);
  grotto::GrottoWorld w = world_of(field, s);
  if (!grotto::open_grotto_chest(w)) return false;
  // A woken mimic's chest stays open among the field's treasures too.
  for (FieldTreasure& t : field.per_map().treasures)
    if (field.saved().opened.contains(t.spot.key)) t.opened = true;
  return true;
}

bool FieldGrotto::dig(Field& field) {
  Services s(field, &enc_, &maker_, &models_, time);
  grotto::GrottoWorld w = world_of(field, s);
  auto warp = grotto::dig(w);
  if (warp) field.outbox().pending = std::move(*warp);
  return warp.has_value() || field.grotto.dig.has_value();
}

void FieldGrotto::pose(Field& field) {
  Services s(field, &enc_, &maker_, &models_, time);
  grotto::GrottoWorld w = world_of(field, s);
  grotto::pose_grotto_marker(w);
  grotto::refresh_treasure_view(w);
}

FieldGrotto::Floor FieldGrotto::enter_floor(Field& field, Explore& explore) {
  grotto::GrottoField& g = field.grotto;
  if (!field.outbox().pending || !g.floor_next) return Floor::NotAFloor;
  const std::uint8_t floor = *std::exchange(g.floor_next, std::nullopt);
  field.outbox().pending.reset();
  // The run and the opened chests as they were, for a floor that fails.
  const std::optional<grotto::GrottoRun> run_before = g.run;
  const std::set<std::uint32_t> opened_before = field.saved().opened;
  Services s(field, &enc_, &maker_, &models_, time);
  grotto::GrottoWorld w = world_of(field, s);
  if (auto entered = grotto::enter_grotto_floor(w, floor); !entered) {
    err_ << fmt::format("grotte : étage {} : {}\n", floor, entered.error().message());
    g.run = run_before;
    field.saved().opened = opened_before;
    // The stairs lead nowhere until the hero has stepped off them.
    if (g.run) g.run->stairs_failed = true;
    return Floor::Failed;
  }
  arrive_explore(explore, field, field.assets());
  enc_.seen = RoamSeen{field.place().position, enc_.seen.power, 0.0F};
  enc_.meeting.reset();
  return Floor::Entered;
}

void FieldGrotto::battle_over(Field& field, std::optional<bool> legend_end) {
  grotto::keep_legend_end(field.grotto, legend_end);
  auto& run = field.grotto.run;
  if (!run || !run->boss_fight) return;
  run->boss_fight = false;
  if (!run->boss_won) {
    // Fled or not beaten: the boss waits until the hero comes back to it.
    run->boss_failed = true;
    return;
  }
  conquer_run_map(field);
  leave(field);
}

bool FieldGrotto::leave(Field& field) {
  Services s(field, nullptr, nullptr, nullptr, 0.0);
  grotto::GrottoWorld w = world_of(field, s);
  return grotto::leave_grotto(w);
}

void conquer_run_map(Field& field) {
  auto& run = field.grotto.run;
  if (!run || !run->boss_won) return;
  Saved& saved = field.saved();
  const bool legend = run->legendary;
  const std::uint32_t level = legend ? run->legend_level : run->info.level;
  party::record_grotto(saved.accolades.records, level, legend);
  const auto index = grotto::run_map(field.grotto, saved.treasure_maps);
  if (index) {
    grotto::TreasureMap& m = saved.treasure_maps.maps[*index];
    m.state = 3;
    if (m.conqueror.empty()) m.conqueror = saved.hero_name;
    if (const auto raised = grotto::raised_legend_level(*run)) m.legend_level = *raised;
  }
  // The drops, the last first, each against its chance with one draw; the
  // generator follows from the game's seed and the play time, so that a
  // replayed fight drops the same. Each slot that dropped is marked on the
  // map (bit 2 + slot).
  const double seconds = std::floor(saved.playtime);
  grotto::GenState gen{static_cast<std::uint32_t>(field.seed()) ^ core::saturating_cast<std::uint32_t>(seconds), 0};
  const std::uint32_t count = std::min(saved.accolades.records.grottos, DROP_COUNT_CAP);
  party::Bag bag = party::Bag::from_pairs(saved.bag);
  std::uint8_t taken = 0;
  const auto& loot = run->info.boss_loot;
  for (std::size_t slot = loot.size(); slot-- > 0;) {
    const auto& drop = loot[slot];
    if (drop.item == 0) continue;
    if (static_cast<std::uint32_t>(gen.draw()) % 100U >= drop.chance) continue;
    taken = static_cast<std::uint8_t>(taken | (1U << (2U + slot)));
    if (drop.item == MAP_DROP) {
      saved.treasure_maps.add(grotto::TreasureMap::roll(0, 0, 0, level, count, gen));
    } else if (drop.item > MAP_DROP && drop.item <= LAST_MAP_DROP) {
      saved.treasure_maps.add(grotto::TreasureMap::legendary(drop.item - MAP_DROP, 1, level, count, gen));
    } else {
      bag.put(drop.item, 1);
    }
  }
  saved.bag = bag.pairs();
  // The list may have grown by a dropped map; the conquered one keeps its place.
  if (index) saved.treasure_maps.maps[*index].loot_taken |= taken;
}

}  // namespace lumo::field
