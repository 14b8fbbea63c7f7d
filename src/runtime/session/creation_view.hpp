// A character creation as the game shows it: the creation screen with its
// figurine model, posed every frame (its `stand` motion, then the finale's
// `start` with the wings and the effect), its menus drawn on the right-hand
// screen and the figurine in the left one. The new game's creation and the
// recruitment bar's both run it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/figurine.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/party/draw/creation.hpp"
#include "runtime/party/town/recruiter.hpp"
#include "runtime/scene/puppet.hpp"
#include "runtime/session/scenes.hpp"

namespace lumo::session {

// The figurine from a look: the small model of the menus, else the field's body.
class CreationFigure final : public party::charamake::FigureSource {
 public:
  CreationFigure(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures)
      : gpu_(&gpu), assets_(&assets), textures_(&textures) {}
  core::Result<void> rebuild(const field::Appearance& look) override;
  core::Result<void> load_body(const field::Appearance& look) override;

  std::optional<hero::Hero> model;
  // How many models were made (each rebuild of the look makes one).
  std::size_t loads = 0;

 private:
  gfx::GpuDevice* gpu_;
  const Assets* assets_;
  gfx::Textures* textures_;
};

// The `start` motion of another skeleton, carried over onto the figurine.
struct StartMotion {
  std::vector<formats::nitro::bmd0::Object> skeleton;
  formats::nitro::bca0::JointAnimation start;
  std::vector<std::optional<std::size_t>> bones;  // per figurine bone
  float ratio = 1.0F;
};

// What the finale adds, loaded at its first frame: the carried-over motion
// (none when the figurine has its own `start`), the wings and the effect, and
// their posed meshes.
struct Finale {
  std::optional<StartMotion> start;
  std::shared_ptr<scene::Puppet> wings;
  std::shared_ptr<scene::Puppet> effect;
  std::vector<gfx::Mesh> meshes;
  std::vector<gfx::FigurinePart> parts;  // the shown meshes, in order
};

// Who is being made: the hero of a new game, or a recruit of a vocation,
// sex and proposed name.
struct CreationStart {
  bool recruit = false;
  std::int32_t vocation = 0;
  bool female = false;
  std::string name;
};

class CreationRun final : public CreationDrawing {
 public:
  // The screen in the interface language, its figurine made from the first look.
  static core::Result<std::unique_ptr<CreationRun>> make(gfx::GpuDevice& gpu, const Assets& assets,
                                                         gfx::Textures& textures, const CreationStart& start);
  // The screen's pictures go back to the registry: a later creation reuses their handles.
  ~CreationRun() override;
  CreationRun(const CreationRun&) = delete;
  CreationRun& operator=(const CreationRun&) = delete;

  // One frame of the flow in the renderer's window, then the figurine posed.
  party::charamake::MakeResult update(const input::Input& in, float dt);

  void view(gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures, gfx::TexId black,
            gfx::Sprites& sprites) override;
  void draw_3d(gfx::Frame& frame, float w, float h) override;

  const party::Creation& creation() const { return creation_; }
  party::Creation& creation() { return creation_; }
  const CreationFigure& figure() const { return figure_; }
  const std::optional<Finale>& finale() const { return finale_; }

 private:
  CreationRun(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures)
      : gpu_(&gpu), textures_(&textures), assets_(assets), figure_(gpu, assets_, textures) {}
  party::charamake::Window window() const;
  void pose();
  void pose_finale(const glm::mat4& place);

  gfx::GpuDevice* gpu_;
  gfx::Textures* textures_;
  Assets assets_;
  CreationFigure figure_;
  party::Creation creation_;
  std::optional<Finale> finale_;
  scene::PuppetCache puppets_;
  gfx::TexId plain_ = 0;  // the white texture, for a backdrop without its picture
};

// The new game's creation scene.
class CreationScene final : public CharaMakeScene {
 public:
  explicit CreationScene(std::unique_ptr<CreationRun> run) : run_(std::move(run)) {}

  core::Result<Step> update(gfx::GpuDevice& gpu, gfx::Textures& textures, const input::Input& input, float dt) override;
  const field::Appearance& look() const override { return run_->creation().flow.look; }
  std::string name() const override { return run_->creation().flow.name; }
  std::vector<scene::Sound> take_sounds() override { return std::exchange(run_->creation().flow.sounds, {}); }
  void view(gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures, gfx::TexId black,
            gfx::Sprites& sprites) override {
    run_->view(gpu, font, textures, black, sprites);
  }
  void draw_3d(gfx::Frame& frame, float w, float h) override { run_->draw_3d(frame, w, h); }

  CreationRun& run() { return *run_; }

 private:
  std::unique_ptr<CreationRun> run_;
};

// A recruit's creation as the bar runs it; the field draws its run.
class BarCreation final : public party::CreationScreen {
 public:
  explicit BarCreation(std::unique_ptr<CreationRun> run) : run_(std::move(run)) {}

  core::Result<Outcome> update(const input::Input& in, float dt) override;
  std::string name() const override { return run_->creation().flow.name; }
  bool female() const override { return run_->creation().flow.female; }
  field::Appearance look() const override { return run_->creation().flow.look; }
  std::vector<scene::Sound> take_sounds() override { return std::exchange(run_->creation().flow.sounds, {}); }

  CreationRun& run() { return *run_; }

 private:
  std::unique_ptr<CreationRun> run_;
};

// The interface language's code for the screen's pictures ("fr" when unknown).
std::string creation_language();

}  // namespace lumo::session
