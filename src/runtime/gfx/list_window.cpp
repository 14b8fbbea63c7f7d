/*
 * Builds the sprites of a paged list and picks the place of the message window. The list drawing
 * first derives the page and one common row height from the entries, cursor and rectangle, then
 * appends box, title, page counter, rows and footer in that order. Nothing is kept between calls,
 * so the page shown follows from the cursor alone.
 */
#include "runtime/gfx/list_window.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "runtime/gfx/handheld.hpp"

namespace lumo::gfx {

namespace {

constexpr Rgb kTitleColor{255, 222, 120};
constexpr Rgb kFooterColor{170, 190, 255};
constexpr Rgb kEnabledColor{255, 255, 255};
constexpr Rgb kDisabledColor{120, 120, 130};
constexpr Rgb kUnfocusedCursorColor{150, 150, 165};

struct TextPen {
  Sprites& out;
  Textures& textures;
  GpuDevice& gpu;
  const Font& font;
  std::uint32_t px;

  // Draws the text with its left edge at x, or its right edge when `right`.
  void draw(std::string_view text, float x, float y, Rgb color, bool right = false) const {
    // The texture is made first because right alignment needs its measured width.
    const TexId tex = textures.text(gpu, font, text, px, color);
    const auto& t = textures.get(tex);
    const auto w = static_cast<float>(t.width);
    out.push_back(Sprite{tex, {right ? x - w : x, y, w, static_cast<float>(t.height)}, kWhiteColor, kFullUv});
  }
};

}  // namespace

void draw_list_window(Sprites& out, Textures& textures, GpuDevice& gpu, const Font& font, TexId border, TexId fill,
                      Rect rect, const ListWindow& list, std::uint32_t text_px, float u) {
  const auto [x, y, w, h] = rect;
  boxed_rect(out, rect, u, border, fill);

  const std::size_t n = list.entries.size();
  const std::size_t per_page = std::max<std::size_t>(list.per_page, 1);
  const std::size_t title_rows = list.title ? 1 : 0;
  // An empty list still reserves one row, and a short last page reserves as many as a full one.
  const std::size_t page_rows = std::min(std::max<std::size_t>(n, 1), per_page);
  const std::size_t rows = std::max<std::size_t>(page_rows + title_rows + (list.footer ? 1 : 0), 1);
  const float p = static_cast<float>(text_px);
  // Rows shrink to fit but never spread beyond 1.3 text heights: h = 200, u = 2, 6 rows and
  // 20-pixel text give min(31.3, 26) = 26.
  const float r = std::max(std::min((h - 6 * u) / static_cast<float>(rows), 1.3f * p), 0.0f);
  // Rounds up: 10 entries at 4 a page make 13 / 4 = 3 pages. Cursor 9 is then on page 2, which
  // starts at entry 8 and shows 2.
  const std::size_t pages = std::max<std::size_t>((n + per_page - 1) / per_page, 1);
  const std::size_t cursor = n == 0 ? 0 : std::min(list.cursor, n - 1);
  const std::size_t page = std::min(cursor / per_page, pages - 1);
  const std::size_t first = page * per_page;
  const std::size_t shown = n == 0 ? 0 : std::min(per_page, n - first);

  const float y0 = y + 3 * u;
  const float xl = x + 4 * u;
  const float xr = x + w - 4 * u;
  const auto row_top = [&](std::size_t row) { return y0 + static_cast<float>(row) * r; };
  const TextPen pen{out, textures, gpu, font, text_px};

  if (list.title) {
    pen.draw(*list.title, xl, y0, kTitleColor);
    out.push_back(
        Sprite{border, {xl, y0 + 0.88f * r, xr - xl, std::max(0.35f * u, 1.0f)}, {1, 0.87f, 0.47f, 0.45f}, kFullUv});
  }
  if (pages > 1) {
    pen.draw(fmt::format("{}/{}", page + 1, pages), xr, y0, kTitleColor, true);
    const float arrows_y = y + (h - r) / 2;
    pen.draw("◀", x - 5 * u, arrows_y, kEnabledColor);
    pen.draw("▶", x + w + 1.5f * u, arrows_y, kEnabledColor);
  }
  for (std::size_t i = 0; i < shown; ++i) {
    const std::size_t index = first + i;
    const ListEntry& entry = list.entries[index];
    const float top = row_top(title_rows + i);
    Rgb color = entry.enabled ? kEnabledColor : kDisabledColor;
    std::string text;
    // Compares the unclamped cursor, so one past the end shows the last page with no row
    // highlighted.
    if (index == list.cursor) {
      out.push_back(Sprite{border,
                           {x + 1.5f * u, top - 0.08f * r, w - 3 * u, 0.96f * r},
                           {0.35f, 0.55f, 1.0f, list.focused ? 0.32f : 0.14f},
                           kFullUv});
      // Replaces the grey of a disabled entry as well.
      if (!list.focused) color = kUnfocusedCursorColor;
      text = "▶ " + entry.label;
    } else {
      text = "   " + entry.label;
    }
    pen.draw(text, xl, top, color);
    if (!entry.right.empty()) pen.draw(entry.right, xr, top, color, true);
  }
  // The footer sits after a full page, so it does not move on a short last page.
  if (list.footer) pen.draw(*list.footer, xl, row_top(page_rows + title_rows), kFooterColor);
}

Rect text_window_rect(float w, float h, const PadBands& pad) {
  if (!pad.shown) return {0.08f * w, 0.68f * h, 0.84f * w, 0.27f * h};
  const float left = std::max(pad.left, 0.08f * w);
  const float width = std::min(w - pad.right, 0.92f * w) - left;
  // With w = 1000, left = 200 and right = 250, 550 pixels remain and the window stays at the
  // bottom. With right = 450 only 350 remain, less than 400, so it moves to the top.
  if (width >= 0.4f * w) return {left, std::min(h - pad.bottom, 0.95f * h) - 0.27f * h, width, 0.27f * h};
  const float x = std::max(0.08f * w, pad.corner_x);
  // Keeps the same margin on the right as on the left, so the window stays centred.
  return {x, 0.03f * h, std::min(0.92f * w, w - pad.corner_x) - x, 0.27f * h};
}

}  // namespace lumo::gfx
