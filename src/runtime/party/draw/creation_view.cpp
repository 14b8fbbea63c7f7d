/*
 * Turns the state of the creation flow into sprites for two DS screens side by side, working in DS
 * pixels and converting through one layout. Sprites are appended back to front: borders, the upper
 * screen's rows, the lower page with its cursor, tabs and buttons, the question, and last the
 * fades that cover the whole window. The upper screen's sprites follow the flow's brightness,
 * while the lower ones stay at full brightness. The flow itself is only read, so its step has to
 * run before this.
 */
#include "runtime/party/draw/creation_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "core/checked.hpp"
#include "runtime/gfx/canvas.hpp"
#include "runtime/gfx/figurine.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

namespace {

using charamake::Page;
using charamake::Phase;

constexpr gfx::Color kWhite{1, 1, 1, 1};
// The x on the 256-pixel upper screen where the value texts must end; starting at 206 leaves them
// 42 pixels.
constexpr float kValuesEnd = 248;

// Converts DS pixels to window pixels, with s window pixels per DS pixel and w and h the size of
// one screen. With s = 2, x0 = 10 and w = 512, x = 8 is at 26 on the upper screen and at 538 on
// the lower one.
struct Layout {
  float s = 0, x0 = 0, y0 = 0, w = 0, h = 0;
  float ux(float x) const { return x0 + s * x; }
  float lx(float x) const { return x0 + w + s * x; }
  float sy(float y) const { return y0 + s * y; }
};

std::string numbered_or_type(const TextMap& texts, std::uint32_t number, std::uint32_t shown) {
  const auto it = texts.find(number);
  const std::string text = it == texts.end() ? std::string() : text::clean(it->second);
  // A text that is empty after cleaning counts as missing, and the row falls back to "Type" with
  // the number shown.
  if (!text.empty()) return text;
  return config::format_named(config::tr_in(config::current_language(), "Type {number}"), {{"number", shown}});
}

}  // namespace

void creation_view(const Creation& c, gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures,
                   gfx::TexId plain, const ViewWindow& window, gfx::Sprites& out) {
  const auto screens = gfx::side_by_side(window.width, window.height, window.pad);
  // Written as a negation so that a NaN unit is refused as well as zero and negative ones.
  if (!screens || !(screens->unit > 0)) return;
  const auto& f = c.flow;
  const auto& sc = c.screens;
  Layout L{screens->unit, screens->left, screens->top, 256 * screens->unit, 192 * screens->unit};
  const float W0 = window.width;
  const float H0 = window.height;
  // Marks where this call's sprites begin, so that the fade near the end leaves the caller's
  // earlier ones alone.
  const std::size_t first = out.size();
  const auto page = static_cast<std::uint32_t>(f.page);
  // Pages count from 1 and each has a row 16 pixels high: page 1 is at y 40, page 8 at 152.
  const float row_y = 40.0F + 16.0F * static_cast<float>(page - 1);

  const float b = f.brightness();
  const gfx::Color D{b, b, b, 1};
  const auto own_size = [&](gfx::TexId t) {
    const auto& g = textures.get(t);
    return std::pair{static_cast<float>(g.width) * L.s, static_cast<float>(g.height) * L.s};
  };
  const auto picture = [&](std::optional<gfx::TexId> t, float x, float y, bool lower, gfx::Color color) {
    if (!t) return;
    const auto [pw, ph] = own_size(*t);
    out.push_back({*t, {lower ? L.lx(x) : L.ux(x), L.sy(y), pw, ph}, color});
  };
  const auto cell = [&](std::size_t n, float x, float y) {
    const auto it = sc.cells.find(n);
    if (it == sc.cells.end()) return;
    const CellSprite& cs = it->second;
    // The offset leads from the cell's anchor to the picture's corner, so callers pass the anchor
    // point.
    out.push_back({cs.tex, {L.lx(x + cs.offset_x), L.sy(y + cs.offset_y), L.s * cs.width, L.s * cs.height}, kWhite});
  };
  // Texts are 10 DS pixels high but never below 8 window pixels: s = 2 gives 20, while s = 0.5
  // would give 5 and is raised to 8.
  const auto text_px = static_cast<std::uint32_t>(std::max(std::lround(10 * L.s), 8L));
  // The size at which each of `texts` is no wider than `room` DS pixels: the
  // texts' own size, or a smaller one down to 8 pixels.
  const auto fitting_px = [&](std::span<const std::string> texts, float room) {
    std::uint32_t px = text_px;
    const auto too_wide = [&](const std::string& t) { return font.width(t, static_cast<float>(px)) > room * L.s; };
    while (px > 8 && std::ranges::any_of(texts, too_wide)) --px;
    return px;
  };
  // A text at `px`, cut with "…" to `room` DS pixels when it is wider still.
  const auto text = [&](const std::string& whole, float x, float y, bool lower, std::uint32_t px = 0,
                        float room = std::numeric_limits<float>::infinity()) {
    if (whole.empty()) return;
    // A size of 0 stands for the usual one, and the infinite default room means that the text is
    // not cut.
    if (px == 0) px = text_px;
    const std::string t = gfx::fitted_text(font, whole, static_cast<float>(px), room * L.s);
    if (t.empty()) return;
    const gfx::TexId id = textures.text(gpu, font, t, px, {255, 255, 255});
    const auto& g = textures.get(id);
    // The sprite has the texture's own size, because px is already in window pixels; scaling by s
    // again would enlarge it twice.
    out.push_back({id,
                   {lower ? L.lx(x) : L.ux(x), L.sy(y), static_cast<float>(g.width), static_cast<float>(g.height)},
                   lower ? kWhite : D});
  };

  // Without its picture the upper screen is plain: the backdrop behind the figurine shows it.
  if (L.x0 + L.w > 0 && L.y0 > 0) out.push_back({plain, {0, 0, L.x0 + L.w, L.y0}, {0, 0, 0, 1}});
  // The bars above and below reach only to the upper screen's right edge; the left one takes the
  // full window height.
  if (L.x0 + L.w > 0 && H0 - L.y0 - L.h > 0)
    out.push_back({plain, {0, L.y0 + L.h, L.x0 + L.w, H0 - L.y0 - L.h}, {0, 0, 0, 1}});
  if (H0 != 0 && L.x0 > 0) out.push_back({plain, {0, 0, L.x0, H0}, {0, 0, 0, 1}});
  // The picture is a strip of eight rows, of which the current page's is cut out: page 3 takes the
  // heights from 2/8 to 3/8.
  if (sc.main_cursor)
    out.push_back({*sc.main_cursor,
                   {L.ux(120), L.sy(row_y), 80 * L.s, 16 * L.s},
                   D,
                   {0, static_cast<float>(page - 1) / 8, 1, static_cast<float>(page) / 8}});
  if (!sc.main_cells.empty()) {
    // Ten frames a second, repeating: at clock 1.5 the count is 15, which with four cells shows
    // cell 3. The saturating cast keeps a very large clock from overflowing the conversion.
    const auto tenths = core::saturating_cast<std::uint64_t>(static_cast<double>(f.clock) * 10.0);
    const CellSprite& frame = sc.main_cells[tenths % sc.main_cells.size()];
    out.push_back({frame.tex,
                   {L.ux(104 + frame.offset_x), L.sy(row_y + frame.offset_y), L.s * frame.width, L.s * frame.height},
                   D});
  }

  const std::size_t sex = f.female ? 1 : 0;
  // Each sex has its own set of choices, so the rows show those of the sex now selected.
  const auto& ch = f.choices[sex];
  const std::uint32_t fem = f.female ? 100 : 0;
  // The underscore blinks twice a second, shown for 0.3 s and hidden for 0.2 s: at clock 0.25 the
  // fraction is 0.5 and it shows, at 0.4 it is 0.8 and it does not.
  const bool blink =
      f.page == Page::Name && f.phase == Phase::Choosing && (2 * f.clock - std::floor(2 * f.clock)) < 0.6F;
  const std::string name_line = f.name + (blink ? "_" : "");
  // Each pair is a text number and the number shown if that text is missing. Choices count from 0
  // and shown numbers from 1: a woman's ch[1] of 2 looks up 15102 and falls back to 3. Only the
  // rows that add fem have separate texts for women.
  const std::array<std::pair<std::uint32_t, std::uint32_t>, 7> rows{{{10000 + fem, 1},
                                                                     {11000U + ch[0], ch[0] + 1U},
                                                                     {15000 + fem + ch[1], ch[1] + 1U},
                                                                     {16000U + ch[2], ch[2] + 1U},
                                                                     {12000 + fem + ch[3], ch[3] + 1U},
                                                                     {14000U + ch[4], ch[4] + 1U},
                                                                     {13000U + ch[5], ch[5] + 1U}}};
  // The values end 8 pixels short of the upper screen's right edge, inside
  // the window that the background draws around the rows; they share one
  // size, the name (with its cursor or not) a size of its own.
  std::array<std::string, rows.size()> values;
  for (std::size_t k = 0; k < rows.size(); ++k) values[k] = numbered_or_type(f.texts, rows[k].first, rows[k].second);
  const std::uint32_t values_px = fitting_px(values, kValuesEnd - 206);
  for (std::size_t k = 0; k < rows.size(); ++k)
    text(values[k], 206, 45.0F + 16.0F * static_cast<float>(k), false, values_px, kValuesEnd - 206);
  // The size is measured with the underscore even while it is hidden; otherwise a long name could
  // change size at each blink.
  const std::array<std::string, 1> longest_name{f.name + "_"};
  text(name_line, 170, 45.0F + 16.0F * 7, false, fitting_px(longest_name, kValuesEnd - 170), kValuesEnd - 170);

  // The same (page, sex) key under which the loader stored the pictures.
  const auto key =
      std::pair<std::uint8_t, std::uint8_t>{static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(sex)};
  if (const auto it = sc.backs.find(key); it != sc.backs.end()) {
    out.push_back({it->second, {L.lx(0), L.sy(0), L.w, L.h}, kWhite});
  } else {
    out.push_back({plain, {L.x0 + L.w, L.y0, L.w, L.h}, {0.1F, 0.08F, 0.02F, 1.0F}});
  }
  if (const auto it = sc.captions.find(key); it != sc.captions.end()) picture(it->second, 8, 8, true, kWhite);
  if (const auto it = sc.icons.find(key); it != sc.icons.end()) picture(it->second, 32, 40, true, kWhite);

  const auto cur = static_cast<float>(f.cursor);
  switch (f.page) {
    // The two choices lie 48 pixels apart, at y 40 and 88, each with its own highlighted picture.
    case Page::Sex: picture(sc.sex_cursor[f.cursor == 0 ? 0 : 1], 56, 40 + 48 * cur, true, kWhite); break;
    case Page::Figure: {
      // The five figures stand in one row, 40 pixels apart: cursor 3 is at x 152. The frame, cell
      // 19, is drawn even when the highlighted picture is missing.
      const float x = 32.0F + 40.0F * static_cast<float>(f.cursor % 5);
      const auto fig = sc.figures.find({static_cast<std::uint8_t>(sex), static_cast<std::uint8_t>(f.cursor)});
      if (fig != sc.figures.end()) picture(fig->second, x, 40, true, kWhite);
      cell(19, x, 40);
      break;
    }
    case Page::HairType:
    case Page::HairColour:
    case Page::Face:
      // Five columns in steps of 40 pixels: cursor 7 is column 2 of row 1, at (112, 80).
      cell(20, 32.0F + 40.0F * static_cast<float>(f.cursor % 5), 40.0F + 40.0F * static_cast<float>(f.cursor / 5));
      break;
    case Page::Skin:
    case Page::Eyes:
      // Four wider columns, 48 pixels apart: cursor 6 is column 2 of row 1, at (136, 80).
      cell(20, 40.0F + 48.0F * static_cast<float>(f.cursor % 4), 40.0F + 40.0F * static_cast<float>(f.cursor / 4));
      break;
    case Page::Name:
      // While a name is being requested from the device, its hint takes the place of the drawn
      // keyboard, and the name appears without the blinking underscore.
      if (f.name_request) {
        text(f.name, 86, 34, true);
        text(std::string(config::tr_in(config::current_language(), "Saisissez le nom au clavier de l'appareil")), 24,
             150, true);
      } else if (f.keyboard) {
        const auto& kb = *f.keyboard;
        // A set other than 2, 4 or 8 shows the small letters.
        const char* entry = kb.set == 2   ? "cm_name_capital"
                            : kb.set == 4 ? "cm_name_europe"
                            : kb.set == 8 ? "cm_name_symbol"
                                          : "cm_name_small";
        if (const auto it = sc.keyboard_pages.find(entry); it != sc.keyboard_pages.end())
          out.push_back({it->second, {L.lx(0), L.sy(0), L.w, L.h}, kWhite});
        if (f.phase == Phase::Choosing) {
          // Four corner cells frame the key, the right ones 8 pixels short of its full width. A
          // span of 1 gives w = 16 - 8 = 8; a wide key of span 2 gives 48 - 8 = 40.
          if (const auto k = kb.key_at_cursor()) {
            // Wide keys are those whose `extra` is 15, as for the pointer.
            const float w = static_cast<float>(k->span) * (k->extra == 15 ? 24.0F : 16.0F) - 8;
            cell(21, k->x, k->y);
            cell(22, k->x + w, k->y);
            cell(23, k->x, k->y + 8);
            cell(24, k->x + w, k->y + 8);
          }
        }
        text(name_line, 86, 34, true);
      } else {
        text(name_line, 86, 34, true);
      }
      break;
  }
  // The tabs are cells 11 to 18. Without the limit of 8, a larger count would run on into cells 19
  // and 20, the cursor frames.
  const std::uint32_t tabs = std::min<std::uint32_t>(f.reached[sex], 8);
  for (std::uint32_t k = 0; k < tabs; ++k) cell(11 + k, 120.0F + 16.0F * static_cast<float>(k), 8);
  if (f.phase == Phase::Tabs) {
    // pick counts from 1, so pick 3 frames the tab at x 152; the corners lie 8 pixels apart around
    // its 16 by 16 area.
    const float x = 120.0F + 16.0F * static_cast<float>(f.pick - 1);
    cell(21, x, 8);
    cell(22, x + 8, 8);
    cell(23, x, 16);
    cell(24, x + 8, 16);
  }
  if (f.page != Page::Name) {
    cell(7, 8, 166);
    cell(6, 22, 166);
    cell(8, 60, 166);
  }
  cell(9, 150, 166);
  cell(10, 206, 166);
  if (f.phase == Phase::Question) {
    if (sc.save_select)
      out.push_back({*sc.save_select, {L.lx(192), L.sy(66), 64 * L.s, 45 * L.s}, kWhite, {0, 0, 1, 0.9375F}});
    picture(sc.save_message, 0, 112, true, kWhite);
    for (std::uint32_t k = 0; k < 2; ++k) {
      const float y = 72.0F + 16.0F * static_cast<float>(k);
      const auto it = f.texts.find(18010 + k);
      std::string answer = it == f.texts.end() ? std::string() : text::clean(it->second);
      if (answer.empty()) answer = std::string(config::tr_in(config::current_language(), k == 0 ? "Oui" : "Non"));
      // The arrow stands at the first answer when pick is 1 and at the second for any other value.
      if ((k == 0) == (f.pick == 1)) text("▶", 214, y, true);
      text(answer, 224, y, true);
    }
  }
  // Outside the finale the first argument is 0. A result of 0.25 leaves this screen's sprites
  // three quarters of their opacity; it is applied before the covers below are added, so those
  // keep their own.
  const float F = gfx::confirm_growth(f.phase == Phase::Finale ? 4 : 0, f.phase_time);
  if (F > 0)
    for (std::size_t k = first; k < out.size(); ++k) out[k].color[3] *= 1 - F;
  // Covers the window over one second, then stays opaque.
  if (f.phase == Phase::Leaving)
    out.push_back({plain, {0, 0, W0, H0}, {1, 1, 1, std::clamp(f.phase_time, 0.0F, 1.0F)}});
  if (f.phase == Phase::Finale) {
    const float t = f.phase_time;
    // White starts at 3 s, is half opaque at 3.33 s and full at 3.67 s. From 5.67 s the plain
    // texture rises over it within a second, so it must be added after the white, which stays
    // opaque beneath.
    const float a = t < 3 ? 0.0F : t < 5.666667F ? std::min((t - 3) / 0.6666667F, 1.0F) : 1.0F;
    const float z = t >= 5.666667F ? std::min(t - 5.666667F, 1.0F) : 0.0F;
    out.push_back({textures.white(gpu), {0, 0, W0, H0}, {1, 1, 1, a}});
    if (z > 0) out.push_back({plain, {0, 0, W0, H0}, {1, 1, 1, z}});
  }
}

}  // namespace lumo::party
