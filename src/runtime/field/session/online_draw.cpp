/*
 * Keeps hero models for the other players of an online session, and poses, lends and draws them.
 * pose drops the entries of players who left, rebuilds changed looks, advances tricks, travel
 * lights and motion, and decides who is shown; draw and shown rely on that result. A battle
 * borrows a model with lend, ties it to a companion's place with fights_as, reads it through
 * fighting or lend_to, and ends with give_back. While lent, the model lives in lent_ and the
 * player's entry in models_ may stand empty. A shown entry always holds a model.
 */
#include "runtime/field/session/online_draw.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/field/appearance.hpp"
#include "runtime/field/session/transition_effects.hpp"
#include "runtime/hero/tricks.hpp"

namespace lumo::field {
namespace {

// Looks are built at most this often.
constexpr float REBUILD_PERIOD = 0.5F;
// The motion clock's frames per second of the game's models.
constexpr float MOTION_FRAMES = 1000.0F / 17.0F;
// The travel's light counts frames of 1/30 s, and plays its motion "0".
constexpr float LIGHT_FRAMES = 30.0F;
constexpr std::string_view LIGHT_MOTION = "0";

glm::mat4 placed(const std::array<float, 3>& pos, float facing) {
  glm::mat4 m = glm::translate(glm::mat4(1.0F), glm::vec3(pos[0], pos[1], pos[2]));
  m = glm::rotate(m, facing, glm::vec3(0.0F, 1.0F, 0.0F));
  return glm::scale(m, glm::vec3(hero::hero_scale()));
}

}  // namespace

void RemoteModels::pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, Online& online,
                        std::int32_t map_id, std::string_view map_code, float dt, bool trace) {
  std::erase_if(models_, [&](const Model& m) {
    return std::none_of(online.remotes.begin(), online.remotes.end(),
                        [&](const Remote& r) { return r.player.id == m.id; });
  });
  rebuild_clock_ += dt;
  const bool may_build = rebuild_clock_ >= REBUILD_PERIOD;
  bool built = false;
  for (Remote& r : online.remotes) {
    auto it = std::ranges::find(models_, r.player.id, &Model::id);
    if (it == models_.end()) {
      models_.push_back(Model{r.player.id, std::nullopt, false, false});
      it = models_.end() - 1;
      r.look_changed = true;
    }
    if (r.look_changed && may_build) {
      // Cleared before the attempt, so a look that cannot be read or loaded is not tried again
      // until the flag is set anew.
      r.look_changed = false;
      built = true;
      it->hero.reset();
      // The new model lacks the trick's motions; 0 makes the test below add them again if the
      // trick still runs.
      it->trick = 0;
      auto look = core::json::from_value<Appearance>(r.player.look);
      if (!look) {
        if (trace)
          std::cerr << fmt::format("réseau : apparence du joueur {} illisible ({})\n", r.player.id,
                                   look.error().message());
      } else if (auto model = hero::Hero::load(gpu, assets, textures, *look); model) {
        it->hero = std::move(*model);
        it->skyborn = look->skyborn;
        it->male = !look->female();
      } else if (trace) {
        std::cerr << fmt::format("réseau : modèle du joueur {} : {}\n", r.player.id, model.error().message());
      }
    }
    // A trick begun: its motions join the model, for the body the look gives.
    const std::uint32_t trick = r.presence ? r.presence->trick : 0;
    if (trick != 0 && trick != it->trick && it->hero) {
      hero::trick_motions(assets, *it->hero, trick, it->male);
      it->trick = trick;
    }
    // A travel's light starts at the travel's time and runs on at its own pace.
    const float teleport = r.presence && std::isfinite(r.presence->teleport) ? r.presence->teleport : 0.0F;
    // With teleport first seen at 3 and frames of 1/60 s, light goes 3, 3.5, 4; later values of
    // teleport matter only by being above zero.
    if (teleport <= 0.0F)
      it->light = 0.0F;
    else
      it->light = it->light > 0.0F ? it->light + LIGHT_FRAMES * dt : teleport;
    // Once the light reaches HIDDEN_FROM the hero is hidden but the light is still posed, since
    // pose_lights does not look at shown.
    it->shown = r.presence && r.presence->map == map_id && it->hero && it->light < HIDDEN_FROM;
    if (!it->shown) continue;
    const std::string anim = r.presence->anim.empty() ? std::string("stand") : r.presence->anim;
    it->hero->skyborn_tint_ = hero::skyborn_tint(it->skyborn, std::nullopt, map_code);
    const float speed = it->hero->motion_speed(anim);
    // A speed of zero or less falls back to 0.25, about 14.7 motion frames a second; the clock
    // stands still while the player is not shown.
    r.motion_clock += (speed > 0.0F ? speed : 0.25F) * dt * MOTION_FRAMES;
    it->hero->pose_with(gpu, anim, r.motion_clock, true, std::nullopt, placed(r.drawn, r.drawn_facing));
  }
  if (built) rebuild_clock_ = 0.0F;
  scene::PuppetLoader loader{assets, gpu, textures, cache_};
  pose_lights(loader, online, map_id);
}

void RemoteModels::pose_lights(scene::PuppetLoader& loader, const Online& online, std::int32_t map_id) {
  std::vector<scene::ScenePose> poses;
  const auto travelling = [&](const Model& m) {
    const auto r = std::ranges::find(online.remotes, m.id, [](const Remote& remote) { return remote.player.id; });
    return m.light > 0.0F && r != online.remotes.end() && r->presence && r->presence->map == map_id ? &*r : nullptr;
  };
  if (!light_read_ && std::ranges::any_of(models_, [&](const Model& m) { return travelling(m) != nullptr; })) {
    // The flag is set before the load, so a failed one is not repeated every frame.
    light_read_ = true;
    light_ = scene::Puppet::load(loader, TRAVEL_EFFECT);
  }
  if (light_) {
    std::int32_t n = 0;
    for (const Model& m : models_)
      if (const Remote* r = travelling(m))
        poses.push_back(
            scene::ScenePose{n++, light_->posed(LIGHT_MOTION, m.light, false, placed(r->drawn, r->drawn_facing))});
  }
  light_meshes_.update(loader.gpu, poses);
}

const hero::Hero* RemoteModels::model_of(std::uint8_t player) const {
  const auto it = std::ranges::find(models_, player, &Model::id);
  return it == models_.end() || !it->hero ? nullptr : &*it->hero;
}

float RemoteModels::travel_light(std::uint8_t player) const {
  const auto it = std::ranges::find(models_, player, &Model::id);
  return it == models_.end() ? 0.0F : it->light;
}

std::optional<std::string> RemoteModels::lend(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                              const Online& online, std::uint8_t player,
                                              const core::json::Value& look) {
  std::erase_if(lent_, [player](const Lent& l) { return l.player == player; });
  const auto remote = std::ranges::find(online.remotes, player, [](const Remote& r) { return r.player.id; });
  const auto shown = std::ranges::find(models_, player, &Model::id);
  // The displayed model is moved when it already has the wanted look, which saves a load;
  // otherwise a second model is loaded and the displayed one stays.
  if (remote != online.remotes.end() && !remote->look_changed && shown != models_.end() && shown->hero &&
      value_text(remote->player.look) == value_text(look)) {
    lent_.push_back(Lent{player, std::nullopt, std::move(*shown->hero)});
    shown->hero.reset();
    // Cleared together with the model, since draw and shown dereference hero on the word of this
    // flag until the next pose.
    shown->shown = false;
    return std::nullopt;
  }
  auto appearance = core::json::from_value<Appearance>(look);
  if (!appearance) return appearance.error().to_string();
  auto model = hero::Hero::load(gpu, assets, textures, *appearance);
  if (!model) return model.error().to_string();
  lent_.push_back(Lent{player, std::nullopt, std::move(*model)});
  return std::nullopt;
}

// Must come after lend, since it looks through lent_; before this call an entry has no mate and
// fighting does not find it.
void RemoteModels::fights_as(std::uint8_t player, std::size_t mate) {
  for (Lent& l : lent_)
    if (l.player == player) l.mate = mate;
}

hero::Hero* RemoteModels::fighting(std::size_t mate) {
  const auto it = std::ranges::find(lent_, std::optional(mate), &Lent::mate);
  return it == lent_.end() ? nullptr : &it->hero;
}

void RemoteModels::lend_to(std::vector<hero::Hero*>& mates, std::size_t companions) {
  if (lent_.empty()) return;
  // Grows the list but never shortens it: one mate and three companions give three places, the new
  // ones null. A lent model with mate 3 would then be left out.
  mates.resize(std::max(mates.size(), companions), nullptr);
  for (Lent& l : lent_)
    if (l.mate && *l.mate < mates.size()) mates[*l.mate] = &l.hero;
}

void RemoteModels::give_back(const Assets& assets, std::uint8_t player) {
  const auto it = std::ranges::find(lent_, player, &Lent::player);
  if (it == lent_.end()) return;
  // Moved out before the erase, which destroys the entry.
  hero::Hero model = std::move(it->hero);
  lent_.erase(it);
  const auto shown = std::ranges::find(models_, player, &Model::id);
  // If the player left or a new look was built meanwhile, the lent model is discarded here.
  if (shown == models_.end() || shown->hero) return;
  if (model.in_battle_) model.leave_battle(assets);
  shown->hero = std::move(model);
}

const hero::Hero* RemoteModels::shown(std::uint8_t player) const {
  const auto it = std::ranges::find(models_, player, &Model::id);
  return it != models_.end() && it->shown ? &*it->hero : nullptr;
}

draw::DrawInto RemoteModels::draw() const {
  if (std::none_of(models_.begin(), models_.end(), [](const Model& m) { return m.shown; }) &&
      light_meshes_.shown() == 0)
    return {};
  // The function reads models_ when it is called, so this object must outlive it, and a pose or
  // lend in between changes what is drawn.
  return [this](gfx::Frame& f, const gfx::Textures& t) {
    for (const Model& m : models_)
      if (m.shown) m.hero->draw(f, t, false);
    light_meshes_.append(f, t);
  };
}

}  // namespace lumo::field
