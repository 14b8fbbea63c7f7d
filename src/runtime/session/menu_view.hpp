// The field menu's screen as sprites: on a canvas 192 handheld pixels high,
// centred vertically and as wide as the window, a dim over the field, the
// command column, the gold window, the open rubric's paged list, the text
// panel, the party's blocks with their gauges and the key-hint bar.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/party/field_menu.hpp"

namespace lumo::session {

// One member's line of the party blocks.
struct PartyLine {
  std::string name;
  std::int32_t hp = 0;
  std::int32_t max_hp = 0;
  std::int32_t mp = 0;
  std::uint32_t level = 0;
  std::int32_t max_mp = 0;
  friend bool operator==(const PartyLine&, const PartyLine&) = default;
};

// What the field shows of its open menu this frame.
struct FieldMenuView {
  party::MenuView menu;
  std::optional<std::uint32_t> gold;
  std::vector<PartyLine> party;
};

// The pictures and textures the menu is drawn with; a missing picture only
// leaves out what it would have drawn.
struct MenuSkin {
  gfx::TexId black = 0;
  gfx::TexId white = 0;
  std::optional<std::array<gfx::TexId, 8>> frame;  // clockwise from the top-left corner
  gfx::TexId cursor = 0;                           // the right arrow, 8 × 8
  gfx::TexId down = 0;                             // the list arrows, 8 × 8
  gfx::TexId up = 0;
  // The equipment screen's pictures.
  std::optional<gfx::TexId> eq_back, eq_frame, eq_name_tag, equipped_mark;
  std::array<std::optional<gfx::TexId>, 8> tabs{};
  std::array<std::optional<gfx::TexId>, 4> sorts{};
  // Three sets of cursor corners (top-left, top-right, bottom-left, bottom-right).
  std::array<std::optional<std::array<gfx::TexId, 4>>, 3> corners{};
  // The details cards' backgrounds.
  std::optional<gfx::TexId> bg_st, bg_ii0;
  // The picture of an item's icon; none (or no function): a plain cell.
  std::function<std::optional<gfx::TexId>(const party::ItemIcon&)> icon;
};

// The labels of the keys bound to Confirm, Cancel, Map and Menu.
using KeyLabels = std::array<std::string, 4>;

struct MenuCanvas {
  float k = 1.0F;   // window pixels per handheld pixel
  float wc = 256;   // canvas width in handheld pixels
  float y0 = 0.0F;  // the canvas's top in window pixels
  std::uint32_t px = 8;
};
// k = min(h / 192, w / 256); the canvas as wide as the window.
MenuCanvas menu_canvas(float w, float h);

// The cursor's bob for a list with the focus at menu time `t`.
float cursor_bob(float t);

// Appends the menu's sprites for a window of w × h at menu time `t`.
void draw_menu(gfx::Sprites& out, gfx::Textures& textures, gfx::GpuDevice& gpu, const gfx::Font& font,
               const MenuSkin& skin, const FieldMenuView& view, float w, float h, float t, const KeyLabels& keys,
               bool touch_pad_shown);

}  // namespace lumo::session
