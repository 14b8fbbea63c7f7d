#include "runtime/session/menu_view.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "config/tr.hpp"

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
constexpr Rgb DOWN{255, 80, 80};
constexpr Rgb LOW{255, 200, 80};
constexpr Color FILL{0.0F, 0.0F, 0.03F, 0.95F};
constexpr Color DIM{0.0F, 0.0F, 0.02F, 0.55F};
constexpr Color SEPARATOR{1.0F, 0.87F, 0.47F, 0.45F};
constexpr Color GAUGE_BACK{0.0F, 0.0F, 0.0F, 0.8F};
constexpr Color HINT_STRIP{0.0F, 0.0F, 0.05F, 0.75F};
// Rows of a list page, and its row pitch.
constexpr std::size_t PER_PAGE = 8;
constexpr float ROW = 13.0F;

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

  // A handheld window: the fill, then the eight frame pieces or four
  // one-pixel white lines.
  void window(float x, float y, float w, float h) {
    fill(x + 1, y + 1, w - 2, h - 2, FILL);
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

// The lines of a panel wrapped to a window `w` wide, at most `limit`.
std::vector<std::string> panel_lines(const Painter& p, const std::vector<std::string>& lines, float w,
                                     std::size_t limit) {
  std::vector<std::string> out;
  const MenuCanvas& c = p.canvas();
  for (const std::string& line : lines) {
    for (std::string& piece : p.font().wrap(line, static_cast<float>(c.px), (w - 20.0F) * c.k)) {
      if (out.size() == limit) return out;
      out.push_back(std::move(piece));
    }
  }
  return out;
}

void draw_panel_window(Painter& p, float x, float y, float w, const std::vector<std::string>& lines) {
  const float h = 12.0F * static_cast<float>(std::max<std::size_t>(lines.size(), 1)) + 10.0F;
  p.window(x, y, w, h);
  for (std::size_t i = 0; i < lines.size(); ++i) p.text(lines[i], x + 10, y + 5 + 12.0F * static_cast<float>(i), WHITE);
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

void draw_details(Painter& p, const party::Details& d) {
  const float wc = p.canvas().wc;
  std::vector<std::string> lines = d.lines;
  if (d.count) lines.insert(lines.begin(), fmt::format("× {}", *d.count));
  lines.insert(lines.end(), d.pieces.begin(), d.pieces.end());
  const std::vector<std::string> shown = panel_lines(p, lines, wc - 32.0F, 12);
  const float h = 12.0F * static_cast<float>(shown.size()) + 30.0F;
  p.window(16, 16, wc - 32.0F, h);
  p.text(d.title, 26, 21, TITLE, Align::Left, wc - 52.0F);
  p.white(24, 33, wc - 48.0F, 0.6F, SEPARATOR);
  for (std::size_t i = 0; i < shown.size(); ++i) p.text(shown[i], 26, 37 + 12.0F * static_cast<float>(i), WHITE);
}

// The equipment screen as a list: the slot's candidates under the member's name.
void draw_equipment(Painter& p, const party::EquipView& e, float t) {
  std::vector<party::MenuRow> rows;
  for (const std::string& c : e.candidates) rows.push_back({c, true});
  const std::size_t cursor = e.page * party::GRID_PAGE + e.place;
  p.fill(0, 0, p.canvas().wc, 192, DIM);
  p.window(6, 6, 118, 36);
  p.text(e.member, 14, 11, TITLE, Align::Left, 102);
  p.text(e.slot_label, 14, 24, WHITE, Align::Left, 102);
  draw_list(p, rows, cursor, e.piece, !e.on_slots, t);
  if (!e.comparison.empty()) draw_panel_window(p, 6, 46, 118, panel_lines(p, e.comparison, 118, 4));
}

// The attitudes screen as two lists: the seven directions, then the open choice.
void draw_attitudes(Painter& p, const party::AttitudeView& a, float t) {
  p.fill(0, 0, p.canvas().wc, 192, DIM);
  const float h = ROW * 8.0F + 25.0F;
  p.window(6, 6, 118, h);
  p.text(a.title, 14, 11, TITLE, Align::Left, 102);
  for (std::size_t i = 0; i <= a.slots.size(); ++i) {
    const float y = ROW * static_cast<float>(i) + 26.0F;
    if (i == a.cursor) p.chosen(9, 112, 11, y, !a.choice_cursor, t);
    const std::string text = i < a.slots.size() ? a.slots[i].first + " " + a.slots[i].second : a.confirm;
    p.text(text, 22, y, WHITE, Align::Left, 100);
  }
  if (a.choice_cursor) draw_list(p, a.choices, *a.choice_cursor, std::nullopt, true, t);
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
  if (v.panel) {
    const std::vector<std::string>& lines = *v.panel;
    help = lines.size() == 1 && v.rubric && (!v.title || lines.front() != *v.title);
    if (help) {
      draw_panel_window(p, 6, 138, wc - 12.0F, panel_lines(p, lines, wc - 12.0F, 2));
    } else {
      const float y =
          v.rubric ? ROW * static_cast<float>(std::max<std::size_t>(list.shown, 1)) + list.title + 20.0F : 10.0F;
      const float limit = std::floor((124.0F - y) / 12.0F);
      if (limit >= 1.0F)
        draw_panel_window(p, 128, y, wc - 134.0F, panel_lines(p, lines, wc - 134.0F, static_cast<std::size_t>(limit)));
    }
  }
  if (!view.party.empty() && !help) draw_party(p, view.party);
  if (!v.details && !touch_pad) draw_hints(p, keys, v.can_detail);
}

}  // namespace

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
  if (v.equip) draw_equipment(p, *v.equip, t);
  if (v.attitudes) draw_attitudes(p, *v.attitudes, t);
  if (!v.equip && !v.attitudes) draw_page(p, view, t, keys, touch_pad_shown);
  if (v.details) draw_details(p, *v.details);
}

}  // namespace lumo::session
