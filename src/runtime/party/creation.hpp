// Building the character-creation screen: the figurine, the pictures, the
// backdrop behind the figurine, the texts, item data and keyboard, and the
// start state of the flow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/party/charamake.hpp"
#include "runtime/party/creation_screens.hpp"

namespace lumo::party {

struct Creation {
  charamake::CharaMake flow;
  CreationScreens screens;
  std::optional<gfx::Mesh> backdrop;  // with the upper screen's picture only
};

// The screen of a hero (recruit false) or of a recruit of that vocation, sex
// and proposed name; the figurine's error when neither its figure nor the
// field's body can be made (then no picture is loaded).
core::Result<Creation> make_creation(gfx::GpuDevice& gpu, const Assets& assets, gfx::Textures& textures,
                                     charamake::FigureSource& figure, bool recruit, std::int32_t vocation, bool female,
                                     std::string name, std::string_view lang);

}  // namespace lumo::party
