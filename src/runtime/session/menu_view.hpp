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

#include "config/controls.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/party/menu/field_menu.hpp"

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
  std::optional<gfx::TexId> eq_back{};
  std::optional<gfx::TexId> eq_frame{};
  std::optional<gfx::TexId> eq_name_tag{};
  std::optional<gfx::TexId> equipped_mark{};
  std::array<std::optional<gfx::TexId>, 8> tabs{};
  std::array<std::optional<gfx::TexId>, 4> sorts{};
  // Three sets of cursor corners (top-left, top-right, bottom-left, bottom-right).
  std::array<std::optional<std::array<gfx::TexId, 4>>, 3> corners{};
  // The details cards' backgrounds.
  std::optional<gfx::TexId> bg_st{};
  std::optional<gfx::TexId> bg_ii0{};
  // The treasure-map card's background and its five cells.
  std::optional<gfx::TexId> tmap_base{};
  std::array<std::optional<gfx::TexId>, 5> tmuo{};
  // A picture by its file (a map's location), through the session's cache;
  // none (or no function): not drawn.
  std::function<std::optional<gfx::TexId>(const std::string&)> picture{};
  // The picture of an item's icon; none (or no function): a plain cell.
  std::function<std::optional<gfx::TexId>(const party::ItemIcon&)> icon{};
};

// What the menu's hints call the actions Confirm, Cancel, Map, Menu and Run
// (the equipment screen's sort), in that order (`input::hint_label`).
using KeyLabels = std::array<std::string, 5>;
KeyLabels key_labels(const config::Controls& controls, bool pad);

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

// What the story recap page is drawn with.
struct StorySkin {
  gfx::TexId black = 0;
  gfx::TexId white = 0;
  std::optional<std::array<gfx::TexId, 8>> frame;
  std::optional<gfx::TexId> background;  // the lower screen's picture
  std::optional<gfx::TexId> header;      // its 224 × 16 banner
};

// The two screens of the story page: the map screen above (or left of) the
// text screen; `touch_width` is the width the touch pad takes.
struct StoryScreens {
  float k = 0.0F;
  gfx::Rect map{};
  gfx::Rect text{};
};
StoryScreens story_screens(float w, float h, float touch_width);

// The story recap page over a black backdrop: the world map drawn by `map`
// into the map screen, the place's tab, and the summary shrunk until it
// fits nine lines.
void draw_story_page(gfx::Sprites& out, gfx::Textures& textures, gfx::GpuDevice& gpu, const gfx::Font& font,
                     const StorySkin& skin, const party::StoryPage& page, float w, float h, float touch_width,
                     const std::function<void(gfx::Sprites&, gfx::Rect)>& map);

}  // namespace lumo::session
