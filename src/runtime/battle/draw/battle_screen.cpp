/*
 * Turns the state of a battle screen into sprites laid over the stage. The entry point appends the
 * popping numbers first, then the party boxes at the top, then either the menu windows or the
 * message box in a band at the bottom. Numbers are placed by projecting their stage points through
 * the camera matrix built here, while boxes and text are sized from the overlay's scale. Nothing
 * is kept between calls: animation comes from the ages and the shown-character count in the view.
 */
#include "runtime/battle/draw/battle_screen.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "config/tr.hpp"
#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/gfx/handheld.hpp"
#include "runtime/gfx/list_window.hpp"

namespace lumo::battle {

namespace {

using gfx::Rect;
using gfx::Rgb;
using gfx::Sprite;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb LOW{255, 200, 80};
constexpr Rgb FELLED{255, 80, 80};
constexpr Rgb ACTING{255, 240, 120};
// The style whose numbers stand on their frame.
constexpr std::size_t FRAMED_STYLE = 4;
// Lines of the windows are 1.3 text heights apart; message lines 1.1 × that.
constexpr float ROW = 1.3F;
constexpr float MESSAGE_ROW = 1.1F * ROW;

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Bundles the borrowed references that text drawing needs; it lives for one draw call only.
struct Pen {
  gfx::Sprites& out;
  gfx::GpuDevice& gpu;
  const gfx::Font& font;
  gfx::Textures& textures;

  // The text's sprite with its top-left corner at (x, y), the part `f` of it shown.
  void text(std::string_view s, std::uint32_t px, Rgb color, float x, float y, float f = 1.0F) const {
    if (s.empty()) return;
    const gfx::TexId tex = textures.text(gpu, font, s, px, color);
    const gfx::GpuTexture& t = textures.get(tex);
    const auto w = static_cast<float>(t.width);
    // The width and the right edge of the texture area shrink together, so the text is cut off
    // rather than squeezed: a 100-pixel text at f = 0.5 shows its left 50 pixels.
    out.push_back(Sprite{tex, {x, y, w * f, static_cast<float>(t.height)}, gfx::kWhiteColor, {0.0F, 0.0F, f, 1.0F}});
  }
};

void draw_numbers(gfx::Sprites& out, const gfx::Textures& textures, const ScreenView& view, const OverlayPlace& place) {
  const float w = place.w;
  const float h = place.h;
  // Offsets and sprite sizes below are in units of 1/192 of the height; at 768 pixels high, v is
  // 4.
  const float v = h / 192.0F;
  const glm::mat4 m = stage_view_proj(view.eye, w, h);
  for (const NumberPopup& p : view.popups) {
    // Written as a negated comparison so that a NaN age is skipped too. The style check guards the
    // indexing of place.styles below.
    if (!(p.age > 2.0F) || p.style >= place.styles.size() || !finite(p.point)) continue;
    const glm::vec4 clip = m * glm::vec4(p.point[0], p.point[1], p.point[2], 1.0F);
    // A point at or behind the eye has no place on the screen; dividing by its w would mirror it
    // or give infinity.
    if (!(clip.w > 0.0F)) continue;
    const float nx = clip.x / clip.w;
    const float ny = clip.y / clip.w;
    // Clip coordinates run from -1 to 1 with y upwards, screen pixels from 0 with y downwards,
    // hence the flip of y. The number then stands 20 units above its point.
    float x = (nx + 1.0F) / 2.0F * w;
    float y = (1.0F - ny) / 2.0F * h - 20.0F * v;
    // A window narrower than its margins centres the numbers.
    x = 16.0F * v <= w - 16.0F * v ? std::clamp(x, 16.0F * v, w - 16.0F * v) : w / 2.0F;
    y = 16.0F * v <= h - 16.0F * v ? std::clamp(y, 16.0F * v, h - 16.0F * v) : h / 2.0F;
    // std::clamp lets NaN through, so the result is tested once more.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    const float alpha = number_alpha(p.age);
    const NumberStyle& style = place.styles[p.style];
    if (p.style == FRAMED_STYLE && style.icon) {
      const gfx::GpuTexture& t = textures.get(*style.icon);
      const float iw = static_cast<float>(t.width) * v;
      const float ih = static_cast<float>(t.height) * v;
      out.push_back(Sprite{*style.icon, {x - iw / 2.0F, y - ih / 2.0F, iw, ih}, {1, 1, 1, alpha}, gfx::kFullUv});
    }
    const std::string digits = std::to_string(p.value);
    const float n = static_cast<float>(digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
      // Digits appear one after another from the left, three age steps apart: the first at age 3,
      // the second at 6, the third at 9.
      const float since = p.age - 3.0F - 3.0F * static_cast<float>(i);
      if (since < 0.0F) continue;
      const auto& tex = style.digits[static_cast<std::size_t>(digits[i] - '0')];
      if (!tex) continue;
      const gfx::GpuTexture& t = textures.get(*tex);
      const float pop = digit_pop(std::floor(since));
      const float dw = static_cast<float>(t.width) * v * pop;
      const float dh = static_cast<float>(t.height) * v * pop;
      // Digit centres are 8 units apart and the row is centred on x: two digits stand at x - 4v
      // and x + 4v. The pop enlarges a digit about its own centre, so its neighbours do not move.
      const float cx = x - 4.0F * v * n + (static_cast<float>(i) + 0.5F) * 8.0F * v;
      out.push_back(Sprite{*tex, {cx - dw / 2.0F, y - dh / 2.0F, dw, dh}, {1, 1, 1, alpha}, gfx::kFullUv});
    }
  }
}

// The order of the tests is the priority: the acting member keeps the acting colour even when low
// or felled. With 100 max HP, 25 is low and 26 is not.
Rgb hp_color(const PartyLine& line, bool acting) {
  if (acting) return ACTING;
  if (line.hp <= 0) return FELLED;
  // At or below a quarter: 4 hp ≤ max, in 64 bits.
  if (4 * static_cast<std::int64_t>(line.hp) <= static_cast<std::int64_t>(line.max_hp)) return LOW;
  return WHITE;
}

std::string magic_line(std::int64_t mp, std::uint64_t level) {
  return config::format_named(config::tr("PM {mp}   Niv {level}"), {{"mp", mp}, {"level", level}});
}

void draw_status(const Pen& pen, const ScreenView& view, const OverlayPlace& place) {
  if (view.party.empty()) return;
  const float w = place.w;
  const float u = std::max(place.k, 2.0F);
  const std::uint32_t size = overlay_px(place, 11);
  const float px = static_cast<float>(size);
  // The margin applies to both sides, so the row stays centred even when the pad's corner widens
  // it.
  const float m = place.pad_shown ? std::max(0.04F * w, place.pad_corner_x) : 0.04F * w;
  const float n = static_cast<float>(view.party.size());
  // Measured on a wide sample instead of the real values, so the boxes do not change width as MP
  // goes up or down.
  const float s = pen.font.width(magic_line(999, 99), px);
  // The first term is the most that lets n boxes and their n - 1 gaps fit between the margins.
  // With w = 1000, m = 40, u = 2 and four members it is (1000 - 80 - 36) / 4 = 221, so the 210 of
  // the 21% rule still fits.
  const float width = std::min((w - 2.0F * m - 6.0F * u * (n - 1.0F)) / n, std::max(s + 10.0F * u, 0.21F * w));
  const float height = 3.4F * ROW * px;
  const float top = 0.04F * place.h;
  for (std::size_t i = 0; i < view.party.size(); ++i) {
    const PartyLine& line = view.party[i];
    const float x = m + static_cast<float>(i) * (width + 6.0F * u);
    gfx::boxed_rect(pen.out, {x, top, width, height}, u, place.white, place.black);
    const Rgb color = hp_color(line, view.acting == i);
    const float lx = x + 4.0F * u;
    const float ly = top + 2.0F * u;
    pen.text(line.name, size, color, lx, ly);
    pen.text(config::format_named(config::tr("PV {hp}"), {{"hp", line.hp}}), size, color, lx, ly + ROW * px);
    // Without MP or level the third line stays blank; the box keeps its height so that the row is
    // even.
    if (line.mp && line.level) pen.text(magic_line(*line.mp, *line.level), size, WHITE, lx, ly + 2.0F * ROW * px);
  }
}

gfx::ListWindow list_of(const Panel& panel) {
  gfx::ListWindow list;
  for (const PanelEntry& e : panel.entries) list.entries.push_back({e.text, e.detail, e.enabled});
  list.title = panel.title;
  list.footer = panel.note;
  list.cursor = panel.cursor;
  list.per_page = std::max<std::size_t>(panel.page, 1);
  list.focused = panel.active;
  return list;
}

// The height that shows a full page: an empty list still takes one row, and title and note add one
// each. Ten entries at page 4 with a title need 5 rows. Raising page to 1 also keeps the clamp's
// bounds in order.
float list_need(const Panel& panel, float u, float px) {
  const std::size_t page = std::max<std::size_t>(panel.page, 1);
  const std::size_t rows =
      std::clamp<std::size_t>(panel.entries.size(), 1, page) + (panel.title ? 1 : 0) + (panel.note ? 1 : 0);
  return 6.0F * u + ROW * px * static_cast<float>(rows);
}

// Needs view.menu to be set; view.list may be absent. Both windows take the height of the needier
// one and stand on the band's bottom edge.
void draw_lists(const Pen& pen, const ScreenView& view, const OverlayPlace& place, const Band& band) {
  const float u = std::max(place.k, 2.0F);
  const std::uint32_t size = overlay_px(place, 11);
  const float px = static_cast<float>(size);
  float height = 0.23F * place.h;
  height = std::max(height, list_need(*view.menu, u, px));
  if (view.list) height = std::max(height, list_need(*view.list, u, px));
  const float span = band.right - band.left;
  const Rect first{band.left, band.bottom - height, 0.32F * span, height};
  gfx::draw_list_window(pen.out, pen.textures, pen.gpu, pen.font, place.white, place.black, first, list_of(*view.menu),
                        size, u);
  if (!view.list) return;
  // The second window starts one gap after the menu's 32% and takes the rest of the band.
  const float x = band.left + 0.32F * span + 6.0F * u;
  gfx::draw_list_window(pen.out, pen.textures, pen.gpu, pen.font, place.white, place.black,
                        {x, band.bottom - height, band.right - x, height}, list_of(*view.list), size, u);
}

void draw_messages(const Pen& pen, const ScreenView& view, const OverlayPlace& place, const Band& band) {
  const float u = std::max(place.k, 2.0F);
  const std::uint32_t size = overlay_px(place, 11);
  const float px = static_cast<float>(size);
  const float width = band.right - band.left;
  std::vector<std::string> lines;
  for (const std::string& message : view.lines) {
    // The 12 units are the 6-unit padding on either side of the text.
    auto wrapped = pen.font.wrap(message, px, width - 12.0F * u);
    for (auto& line : wrapped) lines.push_back(std::move(line));
  }
  const float n = static_cast<float>(lines.size());
  // The bottom edge is fixed, so a long message makes the box grow upwards.
  const float height = std::max(0.23F * place.h, 8.0F * u + MESSAGE_ROW * px * n);
  const float top = band.bottom - height;
  gfx::boxed_rect(pen.out, {band.left, top, width, height}, u, place.white, place.black);
  // The characters still to be revealed, spent line by line after wrapping. With lines of 10 and 8
  // characters and 14 shown, the first is complete and the second has f = 4/8. The box already has
  // its full height, so it does not jump while the text appears.
  std::size_t c = view.shown;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    if (c == 0) break;
    // Counts code points, not bytes, so an accented letter uses up one step.
    const std::size_t m = core::code_points(lines[j]).size();
    const float f = static_cast<float>(std::min(c, m)) / static_cast<float>(std::max<std::size_t>(m, 1));
    pen.text(lines[j], size, WHITE, band.left + 6.0F * u, top + 4.0F * u + MESSAGE_ROW * px * static_cast<float>(j), f);
    c = c > m ? c - m : 0;
  }
  if (!view.question || view.question->choices.empty()) return;
  const Question& q = *view.question;
  const float qn = static_cast<float>(q.choices.size());
  const float bw = 0.16F * place.w;
  const float bh = (qn + 0.6F) * ROW * px;
  const float bx = band.right - bw;
  // The answers stand above the message box at its right edge, so their position follows the
  // height of the message.
  const float by = top - 4.0F * u - bh;
  gfx::boxed_rect(pen.out, {bx, by, bw, bh}, u, place.white, place.black);
  for (std::size_t i = 0; i < q.choices.size(); ++i) {
    const std::string label = std::string(i == q.answer ? "▶ " : "   ") + q.choices[i];
    pen.text(label, size, WHITE, bx + 4.0F * u, by + 2.0F * u + ROW * px * static_cast<float>(i));
  }
}

}  // namespace

glm::mat4 stage_view(const EyeView& eye) {
  const glm::vec3 from(eye.eye[0], eye.eye[1], eye.eye[2]);
  const glm::vec3 to(eye.target[0], eye.target[1], eye.target[2]);
  if (!finite(eye.eye) || !finite(eye.target)) return glm::mat4{1.0F};
  const glm::vec3 dir = to - from;
  // Normalising a direction of no length would give NaN, so an eye on its target gets the
  // identity, as do coordinates that are not finite.
  if (!(glm::length(dir) > 1e-5F)) return glm::mat4{1.0F};
  const glm::vec3 forward = glm::normalize(dir);
  // Looking straight down or up: the stage's far side is up on the screen.
  const glm::vec3 up = std::abs(forward.y) > 0.9999F ? glm::vec3(0.0F, 0.0F, -1.0F) : glm::vec3(0.0F, 1.0F, 0.0F);
  return glm::lookAtRH(from, to, up);
}

// Replaces unusable input instead of failing: a field of view that is not finite becomes 30
// degrees, others are held within 1 to 179, and a bad width gives aspect 1. Depth runs from 0 to
// 1.
glm::mat4 stage_view_proj(const EyeView& eye, float w, float h) {
  float fov = std::isfinite(eye.fov) ? eye.fov : 30.0F;
  fov = std::clamp(fov, 1.0F, 179.0F);
  const float aspect = std::isfinite(w) && w > 0.0F ? w / (std::isfinite(h) ? std::max(h, 1.0F) : 1.0F) : 1.0F;
  return glm::perspectiveRH_ZO(glm::radians(fov), aspect, STAGE_NEAR, STAGE_FAR) * stage_view(eye);
}

// Scales a nominal text size to whole pixels, at least 8: n = 11 with k = 3 and text_scale 1 gives
// 33.
std::uint32_t overlay_px(const OverlayPlace& place, float n) {
  return std::max(core::saturating_cast<std::uint32_t>(std::round(n * place.k * place.text_scale)), 8U);
}

// When the pad is shown, each edge takes the tighter of the usual margin and the pad's: at w =
// 1000, a pad_left of 200 moves the left edge from 40 to 200, while a pad_right of 30 leaves the
// right one at 960.
Band bottom_band(const OverlayPlace& place) {
  const float w = place.w;
  const float h = place.h;
  if (!place.pad_shown) return {0.04F * w, 0.96F * w, 0.97F * h};
  return {std::max(0.04F * w, place.pad_left), std::min(w - place.pad_right, 0.96F * w),
          std::min(h - place.pad_bottom, 0.97F * h)};
}

// Opaque until 9 steps remain, then fading in a line: 28/31 at 9, 21/31 at 8 and 0 from 5 on.
float number_alpha(float age) {
  const float remaining = NUMBER_LIFE - age;
  if (remaining > 9.0F) return 1.0F;
  return std::max((remaining - 5.0F) * 7.0F / 31.0F, 0.0F);
}

// Takes whole steps since the digit appeared: enlarged for steps 0 to 4, normal size after that.
// The negated test also sends NaN to 1, before the cast to an index.
float digit_pop(float c) {
  static constexpr std::array<float, 5> pops{1.5F, 2.0F, 2.0F, 2.0F, 1.5F};
  if (!(c >= 0.0F) || c >= static_cast<float>(pops.size())) return 1.0F;
  return pops[static_cast<std::size_t>(c)];
}

void draw_overlays(gfx::Sprites& out, gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures,
                   const ScreenView& view, const OverlayPlace& place) {
  if (!(place.w > 0.0F) || !(place.h > 0.0F) || !std::isfinite(place.w) || !std::isfinite(place.h)) return;
  const Pen pen{out, gpu, font, textures};
  draw_numbers(out, textures, view, place);
  draw_status(pen, view, place);
  const Band band = bottom_band(place);
  // An open menu hides the messages. A question is drawn along with message lines only, so without
  // them it does not appear.
  if (view.menu) {
    draw_lists(pen, view, place, band);
  } else if (!view.lines.empty()) {
    draw_messages(pen, view, place, band);
  }
}

}  // namespace lumo::battle
