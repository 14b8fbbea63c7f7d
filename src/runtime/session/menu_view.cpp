#include "runtime/session/menu_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/gfx/canvas.hpp"
#include "runtime/input/input.hpp"

namespace lumo::session {
namespace {

using gfx::Color;
using gfx::Rgb;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb TITLE{255, 222, 120};
constexpr Rgb STATUS{200, 200, 210};
constexpr Rgb DISABLED{130, 130, 140};
constexpr Rgb GOLD{255, 210, 90};
constexpr Rgb HINT_WORD{220, 220, 230};
constexpr Rgb HINT{230, 210, 170};
constexpr Rgb DOWN{255, 80, 80};
constexpr Rgb LOW{255, 200, 80};
constexpr Color FILL{0.0F, 0.0F, 0.03F, 0.95F};
// A window opened over another one hides it whole: the words behind would
// show through the faint see-through of the others.
constexpr Color POPUP_FILL{0.0F, 0.0F, 0.03F, 1.0F};
constexpr Color DIM{0.0F, 0.0F, 0.02F, 0.55F};
constexpr Color SEPARATOR{1.0F, 0.87F, 0.47F, 0.45F};
constexpr Color GAUGE_BACK{0.0F, 0.0F, 0.0F, 0.8F};
constexpr Color HINT_STRIP{0.0F, 0.0F, 0.05F, 0.75F};
// Rows of a list page, and its row pitch.
constexpr std::size_t PER_PAGE = 8;
constexpr float ROW = 13.0F;
// A panel's line step, and the closest its lines come when a long panel must fit.
constexpr float PANEL_STEP = 12.0F;
constexpr float PANEL_STEP_MIN = 9.0F;
// The tops of the party block and of the hint bar.
constexpr float PARTY_TOP = 138.0F;
constexpr float HINT_TOP = 178.0F;

enum class Align : std::uint8_t { Left, Right };

// The template with its placeholder left empty and its trailing colons and blanks removed.
std::string label_of(std::string_view key) {
  const std::string_view tpl = config::tr(key);
  std::string out;
  for (std::size_t i = 0; i < tpl.size(); ++i) {
    if (tpl[i] == '{') {
      const auto end = tpl.find('}', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += tpl[i];
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ':')) out.pop_back();
  return out;
}

class Painter {
 public:
  Painter(gfx::Sprites& out, gfx::Textures& textures, gfx::GpuDevice& gpu, const gfx::Font& font, const MenuSkin& skin,
          MenuCanvas c)
      : out_(out), textures_(textures), gpu_(gpu), font_(font), skin_(skin), c_(c) {}

  const MenuCanvas& canvas() const { return c_; }
  const gfx::Font& font() const { return font_; }

  void push(gfx::TexId tex, float x, float y, float w, float h, Color color, std::array<float, 4> uv = gfx::kFullUv) {
    out_.push_back(gfx::Sprite{tex, {x * c_.k, c_.y0 + y * c_.k, w * c_.k, h * c_.k}, color, uv});
  }
  void fill(float x, float y, float w, float h, Color color) { push(skin_.black, x, y, w, h, color); }
  void white(float x, float y, float w, float h, Color color) { push(skin_.white, x, y, w, h, color); }

  // A texture at its own pixel size, taken as handheld pixels.
  void natural(gfx::TexId tex, float x, float y) {
    const gfx::GpuTexture& t = textures_.get(tex);
    push(tex, x, y, static_cast<float>(t.width), static_cast<float>(t.height), gfx::kWhiteColor);
  }

  // Width in handheld pixels of a text at the base size.
  float width(std::string_view text) const { return font_.width(text, static_cast<float>(c_.px)) / c_.k; }

  // A text by its top-left corner (or its right edge), squeezed to
  // `squeeze` handheld pixels when given; its width in handheld pixels.
  float text(std::string_view s, float x, float y, Rgb color, Align align = Align::Left,
             std::optional<float> squeeze = std::nullopt) {
    if (s.empty()) return 0.0F;
    const gfx::TexId tex = textures_.text(gpu_, font_, s, c_.px, color);
    const gfx::GpuTexture& t = textures_.get(tex);
    float w = static_cast<float>(t.width);
    const float h = static_cast<float>(t.height);
    if (squeeze && w > *squeeze * c_.k) w = std::max(*squeeze * c_.k, 0.0F);
    const float left = align == Align::Right ? x * c_.k - w : x * c_.k;
    out_.push_back(gfx::Sprite{tex, {left, c_.y0 + y * c_.k, w, h}, gfx::kWhiteColor, gfx::kFullUv});
    return w / c_.k;
  }

  // A handheld window: the fill (opaque for a pop-up), then the eight frame
  // pieces or four one-pixel white lines.
  void window(float x, float y, float w, float h, bool popup = false) {
    fill(x + 1, y + 1, w - 2, h - 2, popup ? POPUP_FILL : FILL);
    if (skin_.frame) {
      const auto& f = *skin_.frame;
      constexpr std::array<float, 4> H_MID{0.375F, 0.0F, 0.625F, 1.0F};
      constexpr std::array<float, 4> V_MID{0.0F, 0.375F, 1.0F, 0.625F};
      push(f[0], x, y, 8, 8, gfx::kWhiteColor);
      push(f[1], x + 8, y, w - 16, 8, gfx::kWhiteColor, H_MID);
      push(f[2], x + w - 8, y, 8, 8, gfx::kWhiteColor);
      push(f[3], x + w - 8, y + 8, 8, h - 16, gfx::kWhiteColor, V_MID);
      push(f[4], x + w - 8, y + h - 8, 8, 8, gfx::kWhiteColor);
      push(f[5], x + 8, y + h - 8, w - 16, 8, gfx::kWhiteColor, H_MID);
      push(f[6], x, y + h - 8, 8, 8, gfx::kWhiteColor);
      push(f[7], x, y + 8, 8, h - 16, gfx::kWhiteColor, V_MID);
    } else {
      // White, so that the outline shows on the near-black fill.
      white(x, y, w, 1, gfx::kWhiteColor);
      white(x, y + h - 1, w, 1, gfx::kWhiteColor);
      white(x, y, 1, h, gfx::kWhiteColor);
      white(x + w - 1, y, 1, h, gfx::kWhiteColor);
    }
  }

  // The highlight bar and the bobbing cursor of a chosen row.
  void chosen(float bar_x, float bar_w, float cursor_x, float y, bool focus, float t) {
    white(bar_x, y - 0.5F, bar_w, 11, {0.35F, 0.55F, 1.0F, focus ? 0.32F : 0.14F});
    const float b = focus ? cursor_bob(t) : 0.0F;
    const float c = focus ? 1.0F : 0.5F;
    push(skin_.cursor, cursor_x + b, y + 2, 8, 8, {c, c, c, 1.0F});
  }

 private:
  gfx::Sprites& out_;
  gfx::Textures& textures_;
  gfx::GpuDevice& gpu_;
  const gfx::Font& font_;
  const MenuSkin& skin_;
  MenuCanvas c_;
};

struct ListBox {
  float height = 0;
  std::size_t shown = 0;
  float title = 0;
};

// The open rubric's list window at x = 128, `L` wide.
ListBox draw_list(Painter& p, const std::vector<party::MenuRow>& rows, std::size_t cursor,
                  const std::optional<std::string>& title, bool focus, float t) {
  const float wc = p.canvas().wc;
  const float l = wc - 134.0F;
  const std::size_t n = rows.size();
  const std::size_t pages = std::max<std::size_t>((n + PER_PAGE - 1) / PER_PAGE, 1);
  const std::size_t page = std::min(cursor / PER_PAGE, pages - 1);
  const std::size_t first = PER_PAGE * page;
  const std::size_t shown = n > first ? std::min(n - first, PER_PAGE) : 0;
  const float tt = title ? 15.0F : 0.0F;
  const float h = ROW * static_cast<float>(std::max<std::size_t>(shown, 1)) + tt + 10.0F;
  p.window(128, 6, l, h);
  if (title) {
    p.text(*title, 138, 11, TITLE, Align::Left, l - 18.0F);
    p.white(136, 23, l - 16.0F, 0.6F, SEPARATOR);
  }
  for (std::size_t j = 0; j < shown; ++j) {
    const float y = ROW * static_cast<float>(j) + tt + 11.0F;
    if (first + j == cursor) p.chosen(131, l - 6.0F, 136, y, focus, t);
    const party::MenuRow& row = rows[first + j];
    p.text(row.text, 146, y, row.enabled ? WHITE : DISABLED, Align::Left, l - 26.0F);
  }
  if (pages > 1) {
    p.text("◀", 127, h / 2.0F + 1.0F, WHITE);
    p.text("▶", wc - 13.0F, h / 2.0F + 1.0F, WHITE);
    p.text(fmt::format("{}/{}", page + 1, pages), wc - 12.0F, 11, TITLE, Align::Right);
  }
  return {h, shown, tt};
}

// The lines wrapped to `width` handheld pixels, at most `limit`; with
// `marked`, the last one shown ends in "…" when the rest of its own line is
// left out.
std::vector<std::string> wrapped_lines(const Painter& p, const std::vector<std::string>& lines, float width,
                                       std::size_t limit, bool marked) {
  std::vector<std::string> out;
  const MenuCanvas& c = p.canvas();
  const float room = width * c.k;
  for (const std::string& line : lines) {
    bool first = true;
    for (std::string& piece : p.font().wrap(line, static_cast<float>(c.px), room)) {
      if (out.size() == limit) {
        if (marked && !first && !out.empty())
          out.back() = gfx::fitted_text(p.font(), out.back() + "…", static_cast<float>(c.px), room);
        return out;
      }
      out.push_back(std::move(piece));
      first = false;
    }
  }
  return out;
}

// The lines of a panel wrapped to a window `w` wide (10 pixels kept on each
// side), at most `limit`.
std::vector<std::string> panel_lines(const Painter& p, const std::vector<std::string>& lines, float w,
                                     std::size_t limit) {
  return wrapped_lines(p, lines, w - 20.0F, limit, false);
}

void draw_panel_window(Painter& p, float x, float y, float w, const std::vector<std::string>& lines,
                       float step = 12.0F) {
  const float h = step * static_cast<float>(std::max<std::size_t>(lines.size(), 1)) + 10.0F;
  p.window(x, y, w, h);
  for (std::size_t i = 0; i < lines.size(); ++i) p.text(lines[i], x + 10, y + 5 + step * static_cast<float>(i), WHITE);
}

// A panel window at (x, y), `w` wide, holding its lines above `bottom`: drawn
// closer together when they must (down to PANEL_STEP_MIN), and cut, the last
// one shown ending in "…", when even that is not enough. No window without
// room for one line.
void fitted_panel(Painter& p, float x, float y, float w, float bottom, std::vector<std::string> lines) {
  const auto count = static_cast<float>(std::max<std::size_t>(lines.size(), 1));
  const float step = std::clamp((bottom - y - 10.0F) / count, PANEL_STEP_MIN, PANEL_STEP);
  // (A step fitted to the lines gives their count back whole, not a hair under it.)
  const float limit = std::floor((bottom - y - 10.0F) / step + 1e-3F);
  if (limit < 1.0F) return;
  if (lines.size() > static_cast<std::size_t>(limit)) {
    lines.resize(static_cast<std::size_t>(limit));
    lines.back() += "…";
  }
  draw_panel_window(p, x, y, w, lines, step);
}

void draw_party(Painter& p, const std::vector<PartyLine>& party) {
  const float wc = p.canvas().wc;
  const float b = std::min((wc - 12.0F) / static_cast<float>(party.size()), 130.0F);
  for (std::size_t i = 0; i < party.size(); ++i) {
    const PartyLine& m = party[i];
    const float x = 6.0F + static_cast<float>(i) * b;
    const float r = x + b - 9.0F;
    p.window(x, 138, b - 2.0F, 38);
    const Rgb state = m.hp < 1 ? DOWN : (std::int64_t{4} * m.hp <= m.max_hp ? LOW : WHITE);
    p.text(m.name, x + 7, 141, state, Align::Left, b - 42.0F);
    p.text(config::format_named(config::tr("Nv{level}"), {{"level", m.level}}), r, 141, TITLE, Align::Right);
    const struct {
      std::string_view key;
      float y;
      std::int32_t value;
      std::int32_t max;
      Rgb colour;
      bool hp;
    } rows[] = {{"PV {hp}", 151, m.hp, m.max_hp, state, true}, {"PM {mp}", 161, m.mp, m.max_mp, WHITE, false}};
    for (const auto& row : rows) {
      const std::string label = label_of(row.key);
      const float lw = p.text(label, x + 7, row.y, STATUS);
      const std::string value = fmt::format("{}", row.value);
      const float vw = p.width(value);
      p.text(value, r, row.y, row.colour, Align::Right);
      const float free = (b - 24.0F) - lw - vw;
      if (free <= 8.0F) continue;
      const float ratio =
          row.max < 1 ? 0.0F : std::min(static_cast<float>(std::max(row.value, 0)) / static_cast<float>(row.max), 1.0F);
      Color fill{0.35F, 0.6F, 1.0F, 1.0F};
      if (row.hp) {
        fill = ratio > 0.5F    ? Color{0.4F, 0.9F, 0.45F, 1.0F}
               : ratio > 0.25F ? Color{1.0F, 0.8F, 0.3F, 1.0F}
                               : Color{1.0F, 0.35F, 0.3F, 1.0F};
      }
      p.white(x + 11 + lw, row.y + 4, free, 3, GAUGE_BACK);
      p.white(x + 11 + lw, row.y + 4, free * ratio, 3, fill);
    }
  }
}

void draw_hints(Painter& p, const KeyLabels& keys, bool can_detail) {
  const float wc = p.canvas().wc;
  struct Item {
    std::string_view key;
    std::string word;
  };
  std::vector<Item> items{{keys[0], std::string(config::tr("Choisir"))}, {keys[1], std::string(config::tr("Retour"))}};
  if (can_detail) items.push_back({keys[2], std::string(config::tr("Détails"))});
  items.push_back({keys[3], std::string(config::tr("Fermer"))});
  const auto total = [&] {
    float w = 0;
    for (const Item& it : items) w += p.width(it.key) + p.width(it.word) + 3.0F;
    return w + 8.0F * static_cast<float>(items.size() - 1);
  };
  while (items.size() >= 2 && 1.15F * total() > wc - 20.0F) items.erase(items.begin());
  // Right to left from the canvas's right edge.
  std::vector<std::pair<float, float>> edges(items.size());  // word edge, label edge
  float edge = wc - 8.0F;
  for (std::size_t i = items.size(); i-- > 0;) {
    const float label_edge = edge - p.width(items[i].word) - 3.0F;
    edges[i] = {edge, label_edge};
    edge = label_edge - p.width(items[i].key) - 8.0F;
  }
  const float leftmost = edges.front().second - p.width(items.front().key);
  p.fill(leftmost - 5.0F, 178, wc - 3.0F - (leftmost - 5.0F), 12, HINT_STRIP);
  for (std::size_t i = 0; i < items.size(); ++i) {
    p.text(items[i].word, edges[i].first, 179, HINT_WORD, Align::Right);
    p.text(items[i].key, edges[i].second, 179, GOLD, Align::Right);
  }
}

// Pictures at full size and colour.
void picture(Painter& p, const std::optional<gfx::TexId>& tex, float x, float y, float w, float h,
             std::array<float, 4> uv = gfx::kFullUv) {
  if (tex) p.push(*tex, x, y, w, h, gfx::kWhiteColor, uv);
}

// The four 8 × 8 corners around a square of `size` at (x, y); nothing without the set.
void corners(Painter& p, const std::optional<std::array<gfx::TexId, 4>>& set, float x, float y, float size) {
  if (!set) return;
  const auto& c = *set;
  p.push(c[0], x - 3, y - 3, 8, 8, gfx::kWhiteColor);
  p.push(c[1], x + size - 5, y - 3, 8, 8, gfx::kWhiteColor);
  p.push(c[2], x - 3, y + size - 5, 8, 8, gfx::kWhiteColor);
  p.push(c[3], x + size - 5, y + size - 5, 8, 8, gfx::kWhiteColor);
}

// An item's icon, 24 × 24 (or `size`), dimmed by `v`. Without its picture a
// plain cell stands in, so that the grid still shows where its items are.
void icon(Painter& p, const MenuSkin& skin, const std::optional<party::ItemIcon>& which, float x, float y, float size,
          float v) {
  std::optional<gfx::TexId> tex;
  if (which && skin.icon) tex = skin.icon(*which);
  if (tex) {
    p.push(*tex, x, y, size, size, {v, v, v, 1.0F});
  } else {
    p.white(x + 2, y + 2, size - 4, size - 4, {v, v, v, 0.35F});
  }
}

// The grid position of item `i`, four to a row.
std::pair<float, float> grid_at(float r, std::size_t i) {
  return {r + 14.0F + 26.0F * static_cast<float>(i % 4), 68.0F + 26.0F * static_cast<float>(i / 4)};
}

// The equipment screen: the member's gear beside the hole left for the
// member's model, the tabs of the slots, the item grid, its texts and the
// piece's action list.
void draw_equipment(Painter& p, const MenuSkin& skin, const party::MenuView& v, float t) {
  const party::EquipView& e = *v.equip;
  const float wc = p.canvas().wc;
  const float r = wc - 132.0F;
  const auto back = [&](float x, float y, float w, float h) {
    picture(p, skin.eq_back, x, y, w, h, {x / wc, y / 192.0F, (x + w) / wc, (y + h) / 192.0F});
  };
  back(0, 0, wc, 20);
  back(0, 138, wc, 54);
  back(0, 20, 6, 118);
  back(wc - 138.0F, 20, 138, 118);
  if (skin.frame) {
    const auto& f = *skin.frame;
    constexpr std::array<float, 4> H_MID{0.375F, 0.0F, 0.625F, 1.0F};
    constexpr std::array<float, 4> V_MID{0.0F, 0.375F, 1.0F, 0.625F};
    p.push(f[0], 3, 17, 8, 8, gfx::kWhiteColor);
    p.push(f[2], wc - 143.0F, 17, 8, 8, gfx::kWhiteColor);
    p.push(f[4], wc - 143.0F, 133, 8, 8, gfx::kWhiteColor);
    p.push(f[6], 3, 133, 8, 8, gfx::kWhiteColor);
    p.push(f[1], 11, 17, wc - 154.0F, 8, gfx::kWhiteColor, H_MID);
    p.push(f[5], 11, 133, wc - 154.0F, 8, gfx::kWhiteColor, H_MID);
    p.push(f[7], 3, 25, 8, 108, gfx::kWhiteColor, V_MID);
    p.push(f[3], wc - 143.0F, 25, 8, 108, gfx::kWhiteColor, V_MID);
  }
  picture(p, skin.eq_name_tag, r, 0, 128, 16);
  p.text(e.member, r + 8, 2, WHITE);
  p.text(config::format_named(config::tr("Niv. {level}"), {{"level", e.level}}), r + 120, 2, WHITE, Align::Right);
  if (e.order < skin.sorts.size()) picture(p, skin.sorts[e.order], 6, 2, 80, 16);
  // The sort hint, named by the handheld's button, stands after the sort
  // button when it leaves room before the name tag; else it goes down to the
  // hints' row (below).
  const std::string sort_hint(config::tr("Y : Trier"));
  const bool sort_on_top = 90.0F + p.width(sort_hint) <= r - 4.0F;
  if (sort_on_top) p.text(sort_hint, 90, 3, HINT);
  picture(p, skin.eq_frame, r, 16, 128, 176);
  const auto s = static_cast<float>(e.slot % 8);
  picture(p, skin.tabs[e.slot % 8], r + 16.0F * s - 8.0F, 16, 32, 24);
  if (e.on_slots) corners(p, skin.corners[1], r + 16.0F * s, 17, 16);
  // The header's name ends inside the frame, squeezed when it is long.
  if (e.piece) {
    if (e.icon) icon(p, skin, e.icon, r + 5, 38, 24, 1.0F);
    p.text(*e.piece, r + 31, 44, WHITE, Align::Left, 92.0F);
  } else {
    p.text(e.slot_label, r + 31, 44, WHITE, Align::Left, 92.0F);
  }
  for (std::size_t i = 0; i < e.grid.size(); ++i) {
    const auto [x, y] = grid_at(r, i);
    icon(p, skin, e.grid[i].icon, x, y, 24, e.grid[i].usable ? 1.0F : 0.4F);
    if (e.grid[i].equipped) picture(p, skin.equipped_mark, x + 12, y + 12, 12, 12);
  }
  if (e.move_mark) {
    const auto [x, y] = grid_at(r, *e.move_mark);
    corners(p, skin.corners[2], x, y, 24);
  }
  if (!e.on_slots && e.place < e.grid.size()) {
    const auto [x, y] = grid_at(r, e.place);
    corners(p, skin.corners[0], x, y, 24);
  }
  // The cursor's place among the pieces, from 1; none (0) of none.
  const std::size_t place = e.total == 0 ? 0 : e.page * party::GRID_PAGE + e.place + 1;
  p.text(fmt::format("{}", place), r + 61, 174, WHITE, Align::Right);
  p.text(fmt::format("{}", e.total), r + 70, 174, WHITE);
  const float tw = wc - 144.0F;
  p.window(6, 142, tw, 46);
  // The piece's lines wrapped in the text window (from 10 pixels inside it
  // to 6 short of its right edge), two at most, the second marked when the
  // rest of its line is left out: nothing runs into the frame beside it.
  const std::vector<std::string> lines = wrapped_lines(p, v.panel ? *v.panel : e.about, tw - 16.0F, 2, true);
  for (std::size_t i = 0; i < lines.size() && i < 2; ++i)
    p.text(lines[i], 16, 147 + 12.0F * static_cast<float>(i), WHITE);
  if (e.actions_open) {
    const float x = r - 82.0F;
    const float y = 64.0F + 26.0F * static_cast<float>(e.place / 4);
    p.window(x, y, 78, ROW * static_cast<float>(v.entries.size()) + 10.0F, true);
    const bool focus = !v.details;
    for (std::size_t i = 0; i < v.entries.size(); ++i) {
      const float row = y + 5.0F + ROW * static_cast<float>(i);
      p.text(v.entries[i].text, x + 18, row, v.entries[i].enabled ? WHITE : DISABLED);
      if (i == v.cursor) p.push(skin.cursor, x + 8 + (focus ? cursor_bob(t) : 0.0F), row + 2, 8, 8, gfx::kWhiteColor);
    }
  }
  // The hints' row at the foot of the model's hole: the details hint on the
  // right, the sort hint on the left when it left the top; squeezed to share
  // the row when the texts are long.
  const bool details = !e.actions_open && !v.details && v.can_detail;
  const std::string details_hint = details ? std::string(config::tr("Select : Détails")) : std::string();
  const float sw = sort_on_top ? 0.0F : p.width(sort_hint);
  const float dw = details ? p.width(details_hint) : 0.0F;
  const float gap = sw > 0.0F && dw > 0.0F ? 8.0F : 0.0F;
  const float room = wc - 154.0F - gap;
  const float fit = sw + dw > room && sw + dw > 0.0F ? std::max(room, 0.0F) / (sw + dw) : 1.0F;
  if (!sort_on_top) p.text(sort_hint, 12, 126, HINT, Align::Left, sw * fit);
  if (details) p.text(details_hint, wc - 142.0F, 126, HINT, Align::Right, dw * fit);
}

// The attitudes view: eight rows of the slots, and the picker over them,
// sixteen choices a page in two columns.
void draw_attitudes(Painter& p, const MenuSkin& skin, const party::MenuView& v, float t) {
  const party::AttitudeView& a = *v.attitudes;
  const float x0 = (p.canvas().wc - 256.0F) / 2.0F;
  p.window(x0 + 8, 8, 152, 168);
  p.text(a.title, x0 + 8 + (152.0F - p.width(a.title)) / 2.0F, 13, TITLE);
  constexpr std::array<float, 8> ROWS{23, 47, 71, 95, 111, 127, 143, 163};
  const bool picking = a.choice_cursor.has_value();
  for (std::size_t i = 0; i < ROWS.size(); ++i) {
    const float y = ROWS[i];
    if (i < a.slots.size()) {
      p.text(a.slots[i].first, x0 + 16, y, STATUS);
      p.text(a.slots[i].second, x0 + 51, y, WHITE);
    } else {
      p.text(a.confirm, x0 + 51, y, WHITE);
    }
    if (i == a.cursor) {
      const bool focus = !picking && !v.details;
      p.push(skin.cursor, x0 + 41 + (focus ? cursor_bob(t) : 0.0F), y + 2, 8, 8,
             focus ? gfx::kWhiteColor : gfx::Color{0.5F, 0.5F, 0.5F, 1.0F});
    }
  }
  if (!picking) return;
  constexpr std::size_t PER = 16;
  const float px = x0 + 32.0F;
  p.window(px, 8, 224, 152, true);
  const std::size_t cursor = *a.choice_cursor;
  const std::size_t page = cursor / PER;
  const std::size_t first = PER * page;
  for (std::size_t j = first; j < a.choices.size() && j < first + PER; ++j) {
    const float x = px + (j % 2 == 0 ? 18.0F : 116.0F);
    const float y = 16.0F * static_cast<float>((j - first) / 2) + 20.0F;
    p.text(a.choices[j].text, x, y, a.choices[j].enabled ? WHITE : DISABLED);
    if (j == cursor) p.push(skin.cursor, x - 10 + (v.details ? 0.0F : cursor_bob(t)), y + 2, 8, 8, gfx::kWhiteColor);
  }
  // Earlier pages lie above, later pages below: the arrows point that way.
  const float b = cursor_bob(t);
  const std::size_t pages = (a.choices.size() + PER - 1) / PER;
  if (page > 0) p.push(skin.up, x0 + 240 + b, 14, 8, 8, gfx::kWhiteColor);
  if (page + 1 < pages) p.push(skin.down, x0 + 240 + b, 146, 8, 8, gfx::kWhiteColor);
}

// The lines of a card wrapped at `w` handheld pixels, an empty line kept as a blank line.
std::vector<std::string> card_lines(const Painter& p, const std::vector<std::string>& lines, float w) {
  std::vector<std::string> out;
  const MenuCanvas& c = p.canvas();
  for (const std::string& line : lines) {
    auto pieces = p.font().wrap(line, static_cast<float>(c.px), w * c.k);
    if (pieces.empty()) pieces.emplace_back();
    for (std::string& piece : pieces) out.push_back(std::move(piece));
  }
  return out;
}

// A text cut to its first `n` code points followed by "…".
std::string cut(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0U) == 0x80U) ++i;
  }
  return std::string(s.substr(0, i)) + "…";
}

constexpr Rgb BROWN{74, 46, 20};

// A treasure map's card over the whole canvas: its location picture, the
// name and level, the fewest turns, the treasures and who found and
// conquered it, each on its cell.
void draw_map_card(Painter& p, const MenuSkin& skin, const party::MapCardFace& m) {
  const float wc = p.canvas().wc;
  if (skin.tmap_base)
    p.push(*skin.tmap_base, 0, 0, wc, 192, gfx::kWhiteColor);
  else
    p.fill(0, 0, wc, 192, {0.1F, 0.15F, 0.4F, 1.0F});
  const float a = (wc - 256.0F) / 2.0F;
  if (m.picture && skin.picture)
    if (const auto tex = skin.picture(*m.picture)) p.push(*tex, a, 0, 256, 192, gfx::kWhiteColor);
  if (skin.tmuo[0]) p.natural(*skin.tmuo[0], a + 5, 5);
  const float name = p.text(m.name, a + 11, 6, WHITE);
  p.text(m.second, a + 11 + name + 9, 6, WHITE);
  if (m.number) {
    if (skin.tmuo[2]) p.natural(*skin.tmuo[2], a + 5, 30);
    p.text(fmt::format("{}", *m.number), a + 181, 36, WHITE);
  }
  if (skin.tmuo[1]) p.natural(*skin.tmuo[1], a + 106, 130);
  for (std::size_t i = 0; i < m.rows.size() && i < 3; ++i) {
    const float y = 143.0F + 13.0F * static_cast<float>(i);
    const auto& [label, value] = m.rows[i];
    p.text(label, a + 116, y, BROWN);
    const float d = value.size() == 1 ? 125.0F : value.size() == 2 ? 120.0F : 116.0F;
    p.text(value, a + 106 + d, y, BROWN);
  }
  if (skin.tmuo[3]) p.natural(*skin.tmuo[3], a, 129);
  p.text(m.texts[0], a + 95, 149, WHITE, Align::Right);
  p.text(m.texts[1], a + 95, 173, WHITE, Align::Right);
}

// The details card over everything: a map's card, a member's card with two
// panes, its lines, its eight pieces and its footer, or else a page of text.
void draw_details(Painter& p, const MenuSkin& skin, const party::Details& d) {
  if (d.map) {
    draw_map_card(p, skin, *d.map);
    return;
  }
  const float wc = p.canvas().wc;
  std::vector<std::string> lines = d.lines;
  if (d.count) lines.insert(lines.begin(), fmt::format("× {}", *d.count));
  if (d.rows.empty()) {
    if (skin.bg_ii0) {
      const float xs[] = {0, 24, wc - 24.0F, wc};
      const float ys[] = {0, 24, 168, 192};
      const float us[] = {0, 0.09375F, 0.90625F, 1};
      const float vs[] = {0, 0.125F, 0.875F, 1};
      for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 3; ++i)
          p.push(*skin.bg_ii0, xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j], gfx::kWhiteColor,
                 {us[i], vs[j], us[i + 1], vs[j + 1]});
    } else {
      p.fill(0, 0, wc, 192, {0, 0, 0, 1});
      p.window(0, 0, wc, 192);
    }
    p.text(d.title, wc / 2.0F - p.width(d.title) / 2.0F, 14, BROWN);
    const std::vector<std::string> shown = card_lines(p, lines, wc - 48.0F);
    for (std::size_t i = 0; i < shown.size() && i < 12; ++i)
      p.text(shown[i], 24, 34 + 12.0F * static_cast<float>(i), BROWN);
    return;
  }
  if (skin.bg_st) {
    p.push(*skin.bg_st, 0, 0, wc - 128.0F, 192, gfx::kWhiteColor, {0, 0, 0.5F, 1});
    p.push(*skin.bg_st, wc - 128.0F, 0, 128, 192, gfx::kWhiteColor, {0.5F, 0, 1, 1});
  } else {
    p.fill(0, 0, wc, 192, {0, 0, 0, 1});
    p.window(0, 0, wc, 192);
  }
  const float left = wc - 136.0F;
  p.window(4, 4, left, 168);
  p.text(d.title, 12, 9, TITLE);
  const std::size_t columns = left >= 230.0F ? 2 : 1;
  const float c = (wc - 152.0F) / static_cast<float>(columns);
  std::vector<std::string> wrapped;
  for (const std::string& line : lines)
    for (std::string& piece : card_lines(p, {line}, c - 8.0F)) wrapped.push_back(std::move(piece));
  const std::size_t rows = std::min<std::size_t>((wrapped.size() + columns - 1) / columns, 12);
  for (std::size_t i = 0; rows > 0 && i < wrapped.size() && i < columns * rows; ++i)
    p.text(wrapped[i], 12 + c * static_cast<float>(i / rows), 23 + 12.0F * static_cast<float>(i % rows), WHITE);
  // The pieces by category, shown in the slot row's order, each with its icon.
  for (std::size_t r = 0; r < party::SLOT_ORDER.size(); ++r) {
    const std::size_t at = party::SLOT_ORDER[r];
    if (at >= d.rows.size()) continue;
    const float y = 40.0F + 18.0F * static_cast<float>(r);
    const party::DetailRow& row = d.rows[at];
    if (row.icon && skin.icon)
      if (const auto tex = skin.icon(*row.icon)) p.push(*tex, wc - 121.0F, y, 16, 16, gfx::kWhiteColor);
    p.text(p.width(row.label) > 94.0F ? cut(row.label, 14) : row.label, wc - 103.0F, y, WHITE);
  }
  p.text(d.footer, (wc - 128.0F) / 16.0F, 177, WHITE);
  p.text(fmt::format("{}", d.footer_number), (wc - 128.0F) * 121.0F / 128.0F, 177, WHITE);
}

void draw_page(Painter& p, const FieldMenuView& view, float t, const KeyLabels& keys, bool touch_pad) {
  const party::MenuView& v = view.menu;
  const float wc = p.canvas().wc;
  p.fill(0, 0, wc, 192, DIM);
  const auto n = static_cast<float>(v.rubrics.size());
  p.window(6, 6, 118, ROW * n + 10.0F);
  const std::size_t chosen = v.rubric.value_or(v.cursor);
  for (std::size_t i = 0; i < v.rubrics.size(); ++i) {
    const float y = ROW * static_cast<float>(i) + 11.0F;
    if (i == chosen) p.chosen(9, 112, 11, y, !v.rubric, t);
    p.text(v.rubrics[i].text, 22, y, v.rubrics[i].enabled ? WHITE : DISABLED);
  }
  if (view.gold) {
    const float gy = ROW * n + 20.0F;
    p.window(6, gy, 118, 22);
    p.text(label_of("Or : {gold}"), 14, gy + 5, STATUS);
    const float g = p.text("G", 116, gy + 5, GOLD, Align::Right);
    p.text(fmt::format("{}", *view.gold), 114.0F - g, gy + 5, WHITE, Align::Right);
  }
  ListBox list;
  if (v.rubric) list = draw_list(p, v.entries, v.cursor, v.title, !v.details, t);
  bool help = false;
  bool tall = false;
  if (v.panel) {
    const std::vector<std::string>& lines = *v.panel;
    help = lines.size() == 1 && v.rubric && (!v.title || lines.front() != *v.title);
    if (help) {
      // The help line's window at the bottom, in the party blocks' place: a
      // line too long for two rows takes the room down to the hint bar.
      const float w = wc - 12.0F;
      fitted_panel(p, 6, PARTY_TOP, w, HINT_TOP - 2.0F,
                   panel_lines(p, lines, w, std::numeric_limits<std::size_t>::max()));
    } else {
      const float y =
          v.rubric ? ROW * static_cast<float>(std::max<std::size_t>(list.shown, 1)) + list.title + 20.0F : 10.0F;
      // Above the party block (y 138) when the lines fit there; a longer
      // panel (a member's status) takes the party block's room too, down to
      // the hint bar.
      const float w = wc - 134.0F;
      std::vector<std::string> shown = panel_lines(p, lines, w, std::numeric_limits<std::size_t>::max());
      const auto count = static_cast<float>(std::max<std::size_t>(shown.size(), 1));
      tall = PANEL_STEP * count + 10.0F > PARTY_TOP - 4.0F - y;
      fitted_panel(p, 128, y, w, tall ? HINT_TOP - 2.0F : PARTY_TOP - 4.0F, std::move(shown));
    }
  }
  if (!view.party.empty() && !help && !tall) draw_party(p, view.party);
  if (!v.details && !touch_pad) draw_hints(p, keys, v.can_detail);
}

}  // namespace

KeyLabels key_labels(const config::Controls& controls, bool pad) {
  KeyLabels out;
  constexpr std::array<std::string_view, 5> ACTIONS{"Confirm", "Cancel", "Map", "Menu", "Run"};
  for (std::size_t i = 0; i < ACTIONS.size(); ++i) out[i] = input::hint_label(controls, ACTIONS[i], pad);
  return out;
}

MenuCanvas menu_canvas(float w, float h) {
  MenuCanvas c;
  c.k = std::min(h / 192.0F, w / 256.0F);
  if (!(c.k > 0.0F) || !std::isfinite(c.k)) c.k = 0.0F;
  c.wc = c.k > 0.0F ? w / c.k : 0.0F;
  c.y0 = (h - 192.0F * c.k) / 2.0F;
  c.px = static_cast<std::uint32_t>(std::max(std::round(9.0F * c.k), 8.0F));
  return c;
}

float cursor_bob(float t) { return (std::sin(7.0F * t) * 0.5F + 0.5F) * 1.5F; }

void draw_menu(gfx::Sprites& out, gfx::Textures& textures, gfx::GpuDevice& gpu, const gfx::Font& font,
               const MenuSkin& skin, const FieldMenuView& view, float w, float h, float t, const KeyLabels& keys,
               bool touch_pad_shown) {
  const MenuCanvas c = menu_canvas(w, h);
  // A minimised window has no canvas.
  if (c.k <= 0.0F) return;
  Painter p(out, textures, gpu, font, skin, c);
  const party::MenuView& v = view.menu;
  if (v.equip) draw_equipment(p, skin, v, t);
  if (v.attitudes) draw_attitudes(p, skin, v, t);
  if (!v.equip && !v.attitudes) draw_page(p, view, t, keys, touch_pad_shown);
  if (v.details) draw_details(p, skin, *v.details);
}

StoryScreens story_screens(float w, float h, float touch_width) {
  StoryScreens s;
  if (!(w > 0.0F) || !(h > 0.0F) || !std::isfinite(w) || !std::isfinite(h)) return s;
  const float a = std::max(w - std::max(touch_width, 0.0F), 0.5F * w);
  const float ks = std::min(h / 384.0F, w / 256.0F);
  const float kw = std::min(h / 192.0F, a / 512.0F);
  if (kw > ks) {
    s.k = kw;
    const float x = std::max(std::min(a - 512.0F * kw, (w - 512.0F * kw) / 2.0F), 0.0F);
    const float y = (h - 192.0F * kw) / 2.0F;
    s.map = {x, y, 256.0F * kw, 192.0F * kw};
    s.text = {x + 256.0F * kw, y, 256.0F * kw, 192.0F * kw};
  } else {
    s.k = ks;
    const float x = (w - 256.0F * ks) / 2.0F;
    const float y = (h - 384.0F * ks) / 2.0F;
    s.map = {x, y, 256.0F * ks, 192.0F * ks};
    s.text = {x, y + 192.0F * ks, 256.0F * ks, 192.0F * ks};
  }
  return s;
}

void draw_story_page(gfx::Sprites& out, gfx::Textures& textures, gfx::GpuDevice& gpu, const gfx::Font& font,
                     const StorySkin& skin, const party::StoryPage& page, float w, float h, float touch_width,
                     const std::function<void(gfx::Sprites&, gfx::Rect)>& map) {
  const StoryScreens s = story_screens(w, h, touch_width);
  if (!(s.k > 0.0F)) return;
  const float k = s.k;
  const auto sprite = [&](gfx::TexId tex, float x, float y, float sw, float sh, Color c,
                          std::array<float, 4> uv = gfx::kFullUv) {
    out.push_back(gfx::Sprite{tex, {x, y, sw, sh}, c, uv});
  };
  const auto size = [&](float n, float least) {
    return static_cast<std::uint32_t>(std::max(std::round(n * k), least));
  };
  const auto text_at = [&](std::string_view t, std::uint32_t px, float x, float y, Rgb colour) {
    if (t.empty()) return;
    const gfx::TexId tex = textures.text(gpu, font, t, px, colour);
    const gfx::GpuTexture& g = textures.get(tex);
    sprite(tex, x, y, static_cast<float>(g.width), static_cast<float>(g.height), gfx::kWhiteColor);
  };
  sprite(skin.black, -1, -1, w + 2, h + 2, {0, 0, 0, 1});
  if (map) map(out, s.map);
  const float mx = s.map[0];
  const float my = s.map[1];
  if (!page.place.empty()) {
    const std::uint32_t sp = size(11, 8);
    const float t = std::min(font.width(page.place, static_cast<float>(sp)) / k + 12.0F, 256.0F);
    sprite(skin.white, mx + (256.0F - t - 1.0F) * k, my, (t + 1.0F) * k, 17.0F * k,
           {200.0F / 255.0F, 200.0F / 255.0F, 210.0F / 255.0F, 1});
    sprite(skin.white, mx + (256.0F - t) * k, my, t * k, 16.0F * k,
           {49.0F / 255.0F, 49.0F / 255.0F, 49.0F / 255.0F, 1});
    text_at(page.place, sp, mx + (256.0F - t + 6.0F) * k, my + 2.0F * k, WHITE);
  }
  const float tx = s.text[0];
  const float ty = s.text[1];
  const auto piece = [&](gfx::TexId tex, float x, float y, float pw, float ph, std::array<float, 4> uv = gfx::kFullUv) {
    sprite(tex, tx + x * k, ty + y * k, pw * k, ph * k, gfx::kWhiteColor, uv);
  };
  if (skin.background) {
    piece(*skin.background, 0, 0, 256, 192);
  } else {
    sprite(skin.black, tx + k, ty + k, 254.0F * k, 190.0F * k, FILL);
    if (skin.frame) {
      const auto& f = *skin.frame;
      constexpr std::array<float, 4> H_MID{0.375F, 0.0F, 0.625F, 1.0F};
      constexpr std::array<float, 4> V_MID{0.0F, 0.375F, 1.0F, 0.625F};
      piece(f[0], 0, 0, 8, 8);
      piece(f[1], 8, 0, 240, 8, H_MID);
      piece(f[2], 248, 0, 8, 8);
      piece(f[3], 248, 8, 8, 176, V_MID);
      piece(f[4], 248, 184, 8, 8);
      piece(f[5], 8, 184, 240, 8, H_MID);
      piece(f[6], 0, 184, 8, 8);
      piece(f[7], 0, 8, 8, 176, V_MID);
    } else {
      piece(skin.black, 0, 0, 256, 1);
      piece(skin.black, 0, 191, 256, 1);
      piece(skin.black, 0, 0, 1, 192);
      piece(skin.black, 255, 0, 1, 192);
    }
  }
  if (skin.header) {
    piece(*skin.header, 16, 16, 224, 16);
  } else if (!skin.background) {
    text_at(config::tr("L'histoire jusqu'ici…"), size(11, 8), tx + 18.0F * k, ty + 18.0F * k, WHITE);
  }
  if (page.summary.empty()) return;
  // The largest size from 11 down to 7 at which the summary fits nine lines.
  std::vector<std::string> lines;
  std::uint32_t px = 0;
  for (const float n : {11.0F, 10.0F, 9.0F, 8.0F, 7.0F}) {
    px = size(n, 6);
    lines = font.wrap(page.summary, static_cast<float>(px), 220.0F * k);
    if (lines.size() <= 9) break;
  }
  const Rgb colour = skin.background ? Rgb{74, 46, 20} : WHITE;
  for (std::size_t i = 0; i < lines.size() && i < 9; ++i)
    text_at(lines[i], px, tx + 18.0F * k, ty + (47.0F + 16.0F * static_cast<float>(i)) * k - static_cast<float>(px),
            colour);
}

}  // namespace lumo::session
