/*
 * Loads foe models, measures them and supplies the matrices, frame numbers and fading that posing
 * needs. FoeModels loads a species on first request and remembers the outcome, failure included;
 * the height comes from the standing pose at the drawing scale. The numeric helpers replace
 * non-finite input with a usable value.
 */
#include "runtime/battle/draw/fighter_models.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/gfx/models.hpp"

namespace lumo::battle {

float posed_height(std::span<const scene::Posed> groups) {
  float low = std::numeric_limits<float>::infinity();
  float high = -std::numeric_limits<float>::infinity();
  for (const scene::Posed& g : groups) {
    for (const gfx::MeshVertex& v : g.vertices) {
      if (!std::isfinite(v.position[1])) continue;
      low = std::min(low, v.position[1]);
      high = std::max(high, v.position[1]);
    }
  }
  // Without a single finite vertex, low is still +infinity and high -infinity, so the test fails
  // and the fixed height is used. Vertices from y = -0.5 to 2 give 2.5, unless the minimum is
  // larger.
  if (!(high >= low)) return EMPTY_FOE_HEIGHT;
  return std::max(high - low, MIN_FOE_HEIGHT);
}

core::Result<FoeModel> load_foe_model(scene::PuppetLoader& loader, std::string_view model_name, float scale) {
  auto puppet = scene::Puppet::load_monster(loader, model_name);
  if (!puppet) return std::unexpected(core::Error::format("modèle {} introuvable", model_name));
  const auto groups = puppet->posed("stand", 0.0F, false, glm::scale(glm::mat4(1.0F), glm::vec3(scale)));
  return FoeModel{std::move(puppet), posed_height(groups)};
}

// Reads the model's file without a graphics device or textures, so a model can be checked before
// anything is uploaded.
core::Result<void> check_foe_model(const Assets& assets, std::string_view model_name) {
  const std::string folder = fmt::format("data/{}", scene::Puppet::monster_folder(model_name));
  const std::vector<std::string> files = assets.files_in(folder);
  const auto model =
      std::find_if(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".nsbmd"); });
  if (model != files.end())
    if (const auto read = gfx::load_models(assets, *model, gfx::TextureLibrary{}); read && !read->empty()) return {};
  return std::unexpected(core::Error::format("modèle {} introuvable", model_name));
}

const FoeModel* FoeModels::get(scene::PuppetLoader& loader, std::uint32_t species, float scale, std::string* err) {
  auto it = models_.find(species);
  if (it == models_.end()) {
    auto model = load_foe_model(loader, foe_model_name(species), scale);
    if (!model && err != nullptr) *err = model.error().message();
    // A failure is stored as an empty optional: later calls return null without loading again or
    // writing to `err`. The scale of the first call fixes the stored height.
    it = models_.emplace(species, model ? std::optional(std::move(*model)) : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

float motion_frame(float ticks, float speed) {
  // A non-finite speed takes the default, and a low or negative one is raised to the minimum. At
  // speed 0.5, 30 ticks give frame 15.
  const float s = std::isfinite(speed) ? std::max(speed, MIN_MOTION_SPEED) : DEFAULT_MOTION_SPEED;
  const float frame = ticks * s;
  return std::isfinite(frame) ? std::max(frame, 0.0F) : 0.0F;
}

glm::mat4 foe_matrix(const Vec3& place, float scale) {
  const glm::mat4 m = glm::translate(glm::mat4(1.0F), {place[0], place[1], place[2]});
  return glm::scale(m, glm::vec3(scale));
}

glm::mat4 party_matrix(const Vec3& place, float facing, float scale) {
  glm::mat4 m = glm::translate(glm::mat4(1.0F), {place[0], place[1], place[2]});
  m = glm::rotate(m, std::isfinite(facing) ? facing : 0.0F, {0.0F, 1.0F, 0.0F});
  return glm::scale(m, glm::vec3(scale));
}

bool fade_groups(std::span<scene::Posed> groups, float fade) {
  const float k = std::isfinite(fade) ? std::clamp(fade, 0.0F, 1.0F) : 1.0F;
  bool any_blend = false;
  for (scene::Posed& g : groups) {
    // An opaque fade changes nothing, so groups keep their own blend flag. At 0.5, a vertex alpha
    // of 0.8 becomes 0.4; the alpha is multiplied in place, so fading the same groups twice would
    // compound.
    if (k < 1.0F) {
      for (gfx::MeshVertex& v : g.vertices) v.color[3] *= k;
      g.blend = true;
    }
    any_blend = any_blend || g.blend;
  }
  return any_blend;
}

}  // namespace lumo::battle
