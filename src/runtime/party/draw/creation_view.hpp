// The 2D layer of the character-creation screen: the upper screen's rows of
// choices over the figurine, the lower screen's page with its tabs, buttons,
// name keyboard and question, and the fades of the end.
#pragma once

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/party/draw/creation.hpp"

namespace lumo::party {

// The window: its size and the width the touch pad takes.
struct ViewWindow {
  float width = 0;
  float height = 0;
  float pad = 0;
};

// Appends the screen's sprites; `plain` is a 1 × 1 opaque black texture.
// Nothing is drawn in a window without area.
void creation_view(const Creation& c, gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures,
                   gfx::TexId plain, const ViewWindow& window, gfx::Sprites& out);

}  // namespace lumo::party
