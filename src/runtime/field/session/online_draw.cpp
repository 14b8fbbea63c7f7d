#include "runtime/field/session/online_draw.hpp"

#include <algorithm>
#include <iostream>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/field/appearance.hpp"

namespace lumo::field {
namespace {

// Looks are built at most this often.
constexpr float REBUILD_PERIOD = 0.5F;
// The motion clock's frames per second of the game's models.
constexpr float MOTION_FRAMES = 1000.0F / 17.0F;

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
      r.look_changed = false;
      built = true;
      it->hero.reset();
      auto look = core::json::from_value<Appearance>(r.player.look);
      if (!look) {
        if (trace)
          std::cerr << fmt::format("réseau : apparence du joueur {} illisible ({})\n", r.player.id,
                                   look.error().message());
      } else if (auto model = hero::Hero::load(gpu, assets, textures, *look); model) {
        it->hero = std::move(*model);
        it->skyborn = look->skyborn;
      } else if (trace) {
        std::cerr << fmt::format("réseau : modèle du joueur {} : {}\n", r.player.id, model.error().message());
      }
    }
    it->shown = r.presence && r.presence->map == map_id && it->hero;
    if (!it->shown) continue;
    const std::string anim = r.presence->anim.empty() ? std::string("stand") : r.presence->anim;
    it->hero->skyborn_tint_ = hero::skyborn_tint(it->skyborn, std::nullopt, map_code);
    const float speed = it->hero->motion_speed(anim);
    r.motion_clock += (speed > 0.0F ? speed : 0.25F) * dt * MOTION_FRAMES;
    it->hero->pose_with(gpu, anim, r.motion_clock, true, std::nullopt, placed(r.drawn, r.drawn_facing));
  }
  if (built) rebuild_clock_ = 0.0F;
}

std::optional<std::string> RemoteModels::lend(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                              const Online& online, std::uint8_t player,
                                              const core::json::Value& look) {
  std::erase_if(lent_, [player](const Lent& l) { return l.player == player; });
  const auto remote = std::ranges::find(online.remotes, player, [](const Remote& r) { return r.player.id; });
  const auto shown = std::ranges::find(models_, player, &Model::id);
  if (remote != online.remotes.end() && !remote->look_changed && shown != models_.end() && shown->hero &&
      value_text(remote->player.look) == value_text(look)) {
    lent_.push_back(Lent{player, std::nullopt, std::move(*shown->hero)});
    shown->hero.reset();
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

void RemoteModels::fights_as(std::uint8_t player, std::size_t mate) {
  for (Lent& l : lent_)
    if (l.player == player) l.mate = mate;
}

hero::Hero* RemoteModels::fighting(std::size_t mate) {
  const auto it = std::ranges::find(lent_, std::optional(mate), &Lent::mate);
  return it == lent_.end() ? nullptr : &it->hero;
}

void RemoteModels::give_back(const Assets& assets, std::uint8_t player) {
  const auto it = std::ranges::find(lent_, player, &Lent::player);
  if (it == lent_.end()) return;
  hero::Hero model = std::move(it->hero);
  lent_.erase(it);
  const auto shown = std::ranges::find(models_, player, &Model::id);
  if (shown == models_.end() || shown->hero) return;
  if (model.in_battle_) model.leave_battle(assets);
  shown->hero = std::move(model);
}

const hero::Hero* RemoteModels::shown(std::uint8_t player) const {
  const auto it = std::ranges::find(models_, player, &Model::id);
  return it != models_.end() && it->shown ? &*it->hero : nullptr;
}

draw::DrawInto RemoteModels::draw() const {
  if (std::none_of(models_.begin(), models_.end(), [](const Model& m) { return m.shown; })) return {};
  return [this](gfx::Frame& f, const gfx::Textures& t) {
    for (const Model& m : models_)
      if (m.shown) m.hero->draw(f, t, false);
  };
}

}  // namespace lumo::field
