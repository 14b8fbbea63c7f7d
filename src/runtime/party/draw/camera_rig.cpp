/*
 * Builds a camera rig from a model whose objects include "eye" and "lookat", together with its
 * rest pose and motions. Each missing piece up to those two objects gives nullopt, so a returned
 * rig has both.
 */
#include "runtime/party/draw/camera_rig.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "formats/nitro/render.hpp"
#include "runtime/gfx/models.hpp"

namespace lumo::party {

std::optional<CameraRig> load_camera_rig(const Assets& assets, std::string_view name) {
  const std::vector<std::string> files = assets.files_in(fmt::format("data/{}", name));
  if (files.empty()) return std::nullopt;
  // The ending is compared byte for byte: "NSBMD" is not a model file here.
  const auto model_file =
      std::find_if(files.begin(), files.end(), [](const std::string& f) { return f.ends_with(".nsbmd"); });
  if (model_file == files.end()) return std::nullopt;
  // The texture library is empty because only the model's objects and pose are used here.
  auto models = gfx::load_models(assets, *model_file, gfx::TextureLibrary{});
  if (!models || models->empty()) return std::nullopt;
  const auto& model = models->front().model;
  auto posed = formats::nitro::render::pose(model);
  if (!posed) return std::nullopt;
  // Gives the index of the first object with exactly that name.
  const auto named = [&](std::string_view wanted) -> std::optional<std::size_t> {
    const auto it = std::find_if(model.objects.begin(), model.objects.end(),
                                 [&](const formats::nitro::bmd0::Object& o) { return o.name == wanted; });
    if (it == model.objects.end()) return std::nullopt;
    return static_cast<std::size_t>(it - model.objects.begin());
  };
  const auto eye = named("eye");
  const auto lookat = named("lookat");
  if (!eye || !lookat) return std::nullopt;
  CameraRig rig;
  // Copied in the model's order, so the eye and lookat indices found above also hold in
  // rig.objects.
  rig.objects = model.objects;
  rig.rest_parents = std::move(posed->parents);
  rig.rest_world = std::move(posed->world);
  // The motions are read against the model's object count; no result is checked here, so the rig
  // is returned either way.
  event::load_motion_files(assets, files, model.objects.size(), rig.motions);
  rig.eye = *eye;
  rig.lookat = *lookat;
  return rig;
}

}  // namespace lumo::party
