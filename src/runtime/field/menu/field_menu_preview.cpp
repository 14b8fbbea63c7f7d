/*
 * Builds and poses the model the equipment screen shows. A request first yields the look to dress,
 * then the worn list read from it; that list, with the member, decides whether the held model
 * still serves or the loader must make another. Whatever model remains is posed at each call, so
 * animation goes on while the choice rests.
 */
#include "runtime/field/menu/field_menu_preview.hpp"

#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "runtime/hero/hero.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/inventory.hpp"

namespace lumo::field {

namespace {

class HeroPreview final : public PreviewModel {
 public:
  // Only a reference to the device is kept, so the device must outlive each preview made here.
  HeroPreview(gfx::GpuDevice& gpu, hero::Hero model) : gpu_(gpu), model_(std::move(model)) {}
  void pose(double time, float scale) override {
    // The field clock in seconds, as the motion's frames of 17 ms, a tenth of a frame a millisecond.
    const double t = time * 1000.0 / 17.0 * 0.1;
    const glm::mat4 transform =
        glm::scale(glm::rotate(glm::mat4{1.0F}, EQUIP_YAW, glm::vec3{0.0F, 1.0F, 0.0F}), glm::vec3{scale});
    // The narrowing cast comes after the finite test, so an infinite or NaN clock gives the first
    // instant of the motion instead of reaching the pose.
    model_.pose(gpu_, "stand", std::isfinite(t) ? static_cast<float>(t) : 0.0F, true, transform);
  }
  void draw(gfx::Frame& frame, const gfx::Textures& textures) const override { model_.draw(frame, textures, false); }

 private:
  gfx::GpuDevice& gpu_;
  hero::Hero model_;
};

}  // namespace

core::Result<std::unique_ptr<PreviewModel>> HeroPreviewLoader::load(const Appearance& look, bool figure) {
  auto made = figure ? hero::Hero::load_figure(gpu_, assets_, textures_, look)
                     : hero::Hero::load(gpu_, assets_, textures_, look);
  if (!made) return std::unexpected(std::move(made).error());
  if (figure)
    made->hold_weapon(true);
  else
    made->enter_battle(assets_);
  return std::make_unique<HeroPreview>(gpu_, std::move(*made));
}

void update_equip_model(std::optional<EquipModel>& model, PreviewLoader& loader, const party::PartyTables& tables,
                        const Saved& saved, const Preview& preview, double time, float scale, std::ostream& err) {
  if (!preview) {
    model.reset();
    return;
  }
  const auto [member, tried] = *preview;
  // Members count from 1: with a party of three, 1 to 3 take the party's looks, while 0 or 4 falls
  // back to the look of the save itself. `look` is a copy, so the piece tried on never reaches the
  // save.
  Appearance look = member >= 1 && member <= saved.party.size() ? saved.party[member - 1].look : saved.look;
  if (tried) (void)party::equip(tables, look, *tried);
  std::vector<std::uint32_t> worn = party::worn(look);
  if (!model || model->member != member || model->worn != worn) {
    // The old model goes before the load, so two are not held at once and a failed load leaves no
    // model in outdated gear.
    model.reset();
    bool figure = true;
    auto made = loader.load(look, true);
    if (!made) {
      err << fmt::format("aperçu de l'équipement : figurine : {} ; corps du terrain\n", made.error().to_string());
      figure = false;
      made = loader.load(look, false);
    }
    if (!made) {
      err << fmt::format("aperçu de l'équipement : {}\n", made.error().to_string());
      return;
    }
    model = EquipModel{member, std::move(worn), std::move(*made), figure};
  }
  model->model->pose(time, scale);
}

}  // namespace lumo::field
