// Building the character-creation screen: the figurine, the pictures, the
// backdrop behind the figurine, the texts, item data and keyboard, and the
// start state of the flow.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/party/draw/creation_screens.hpp"
#include "runtime/party/town/charamake.hpp"

namespace lumo::party {

struct Creation {
  charamake::CharaMake flow;
  CreationScreens screens;
  // The quad behind the figurine, drawn with the upper screen's picture, or
  // plain in BACKDROP_PLAIN without it.
  std::optional<gfx::Mesh> backdrop;
};

// The upper screen's colour where its picture is missing, (0, 0.05, 0.08) in
// the renderer's linear vertex colours. It is drawn as the backdrop, behind
// the figurine: a 2D rectangle would cover the figurine, since the 2D layer
// is drawn over the 3D one.
inline constexpr std::array<float, 3> BACKDROP_PLAIN{0.0F, 0.0039F, 0.0072F};

// The backdrop's vertices for this frame: the quad of the current camera in
// the colour of the screen's brightness and the finale's darkening.
std::array<gfx::MeshVertex, 6> backdrop_now(const Creation& c);
// Writes them into the backdrop's buffer (each frame, after the flow's step).
void refresh_backdrop(Creation& c, gfx::GpuDevice& gpu);

// The screen of a hero (recruit false) or of a recruit of that vocation, sex
// and proposed name; the figurine's error when neither its figure nor the
// field's body can be made (then no picture is loaded).
core::Result<Creation> make_creation(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     charamake::FigureSource& figure, bool recruit, std::int32_t vocation, bool female,
                                     std::string name, std::string_view lang);

}  // namespace lumo::party
