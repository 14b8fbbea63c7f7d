// The other players of the room as the field draws them: each one's hero
// model built from the look it sent (rebuilt at most twice a second, the
// latest look winning), posed in its motion where the field eases it, with
// the motions of the trick it plays. A player who travels (a visit's journey,
// a zoom) stands in the travel's light and vanishes in it. A player whose
// hero fights in the held battle lends its model to the battle and gets it
// back when the battle is over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/field/draw/field_draw.hpp"
#include "runtime/field/online/online.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/scene/scene_poses.hpp"

namespace lumo::field {

class RemoteModels {
 public:
  // Each frame after the shared world's step, on the map `map_id` of code
  // `map_code`, where a skyborn look takes the tint the field's own hero
  // takes there. A look that cannot be built leaves that player without a
  // model (traced with `trace`).
  void pose(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets, Online& online, std::int32_t map_id,
            std::string_view map_code, float dt, bool trace);
  // The model shown of `player` on the current map; null when none is.
  const hero::Hero* shown(std::uint8_t player) const;
  // Draws the players posed on the current map; none when nobody is.
  draw::DrawInto draw() const;

  // Another player's hero is to fight in the held battle: the model the
  // field shows of that player goes to the battle when it was built from
  // this same look, else one is built from `look`. The failure's text.
  std::optional<std::string> lend(gfx::GpuDevice& gpu, gfx::Textures& textures, const Assets& assets,
                                  const Online& online, std::uint8_t player, const core::json::Value& look);
  // The model lent for `player` fights as companion `mate` of the battle.
  void fights_as(std::uint8_t player, std::size_t mate);
  // The model fighting as companion `mate`; null when none does.
  hero::Hero* fighting(std::size_t mate);
  // The models lent to the held battle take their companions' places in
  // `mates` (grown to the battle's `companions`). A player who left the room
  // in the middle of the battle keeps fighting in it as himself: his model
  // stays lent until the battle gives it back.
  void lend_to(std::vector<hero::Hero*>& mates, std::size_t companions);
  // The battle is over for `player`: its model leaves its battle motions and
  // goes back to the field's drawing of that player, unless that player has
  // left or the field has a model of it again.
  void give_back(const Assets& assets, std::uint8_t player);
  std::size_t lent() const { return lent_.size(); }

  // The model the field shows of `player`; null while it has none.
  const hero::Hero* model_of(std::uint8_t player) const;
  // The light of a travel around `player`, in frames of 1/30 s since it
  // began; 0 while it does not travel.
  float travel_light(std::uint8_t player) const;
  // Its body vanishes in the light this far into the travel.
  static constexpr float HIDDEN_FROM = 25.0F;

 private:
  struct Model {
    std::uint8_t id = 0;
    std::optional<hero::Hero> hero;
    bool shown = false;
    bool skyborn = false;     // the look's
    bool male = true;         // the look's body: a face below 10, or none
    std::uint32_t trick = 0;  // the trick whose motions the model holds
    float light = 0.0F;       // the travel's light, in frames; 0 when none plays
  };
  void pose_lights(scene::PuppetLoader& loader, const Online& online, std::int32_t map_id);
  struct Lent {
    std::uint8_t player = 0;
    std::optional<std::size_t> mate;
    hero::Hero hero;
  };
  std::vector<Model> models_;
  std::vector<Lent> lent_;
  float rebuild_clock_ = 0.0F;
  // The travel's light, read once and shared by every player who travels.
  scene::PuppetCache cache_;
  std::shared_ptr<scene::Puppet> light_;
  bool light_read_ = false;
  scene::SceneMeshes light_meshes_;
};

}  // namespace lumo::field
