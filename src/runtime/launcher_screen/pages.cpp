// The drawing of the launcher screen: background, tabs, status panel, the
// page of the current tab, the hint bar, the open dialog and the veil. Sizes
// are layout units that the canvas multiplies by the screen's scale; the
// pointer zones are registered in window pixels for the next frame.
#include "runtime/launcher_screen/pages.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "config/language.hpp"
#include "config/settings.hpp"
#include "config/tr.hpp"
#include "core/checked.hpp"
#include "runtime/gfx/diagrams.hpp"
#include "runtime/gfx/figurine.hpp"
#include "runtime/input/key_labels.hpp"
#include "runtime/launcher/key_bindings.hpp"
#include "runtime/launcher/settings_tab.hpp"
#include "runtime/launcher_screen/launcher_screen.hpp"

namespace lumo::launcher_screen {

using gfx::Align;
using gfx::Rect;
using gfx::Rgb;

namespace {

// Copies the translated view into an owned string, so that labels can be stored in arrays, joined
// and compared while the page is laid out. The French wording passed in is itself the lookup key,
// so changing a literal here also changes which translation is found.
std::string tr(std::string_view key) { return std::string(config::tr(key)); }

// The part above the next lower whole number, so it stays from 0 up to 1 for negative input too:
// -0.25 gives 0.75. The blinking effects compare it with a threshold to get their on and off
// phases.
float fract(float v) { return v - std::floor(v); }

}  // namespace

// The height of a line of class 1 text in layout units: twelve times the class's pixel factor,
// divided by the scale because the canvas multiplies by it again. With a factor of 2 and a scale
// of 1.5 it is 24 pixels, or 16 units. The pages derive their row heights from it, so they follow
// the text size.
float Painter::line() const {
  const float s = canvas.scale();
  return static_cast<float>(canvas.class_px(1)) * 12.0f / s;
}

// Takes layout units and stores window pixels, the unit in which the pointer is reported. A
// negative width or height becomes 0, and `contains` is then false for every point, so a piece
// without room cannot be hit. Zones are kept in drawing order: an arrow comes after the row it
// lies on, a dialog's zones after the page's.
void Painter::zone(Rect r, std::int32_t kind, std::uint64_t index, float step, std::uint8_t extra) {
  const float s = canvas.scale();
  zones.push_back({r[0] * s, r[1] * s, std::max(r[2], 0.0f) * s, std::max(r[3], 0.0f) * s, kind, step, index, extra});
}

// The dark fill is inset by one unit on each side so that it does not show outside the frame, and
// the frame is pushed second to lie over its edge.
void Painter::boxed(Rect r) {
  canvas.push(canvas.skin().white, {r[0] + 1, r[1] + 1, std::max(r[2] - 2, 0.0f), std::max(r[3] - 2, 0.0f)},
              {0.0f, 0.0f, 0.03f, 0.92f});
  canvas.panel(r, gfx::kWhiteColor);
}

void Painter::mark(float x, float y, bool active, float clock) {
  const float shift = active && fract(2.5f * clock) < 0.5f ? 1.0f : 0.0f;
  canvas.push(cursor, {x + shift, y, 8, 8}, {1, 1, 1, active ? 1.0f : 0.5f});
}

void Painter::bar(Rect r, float alpha) { canvas.push(canvas.skin().white, r, {0.013f, 0.025f, 0.164f, alpha}); }

// Gives back the left edge of the drawn text, so that `draw_tabs` can put its mark beside it. Text
// wider than the limit is centred as if it had exactly that width: 120 units around 200 with a
// limit of 100 start at 150, and `text_fitted` makes them fit.
float Painter::centred_fitted(std::string_view text, float cx, float y, float max_width, Rgb colour) {
  const float left = cx - std::min(width(text), max_width) / 2;
  canvas.text_fitted(text, left, y, max_width, 1, colour);
  return left;
}

// Measures class 1 text without drawing it. The font is asked in whole pixels, so the size is
// rounded down first: a factor of 2 gives 24 / 1.15 = 20.87, thus 20. The result is divided by the
// scale to be comparable with the other layout units.
float Painter::width(std::string_view text) const {
  const auto size = static_cast<float>(std::floor(static_cast<float>(canvas.class_px(1)) * 12.0f / 1.15f));
  return canvas.font().width(text, size) / canvas.scale();
}

// Drops characters from the front until the rest fits behind "…", so that the end of a path stays
// readable. At least `keep` characters of the text remain, even if they are still too wide:
// "abcdef" with 4 to keep goes to "…bcdef", then to "…cdef", and stops there. A text that fits
// comes back unchanged.
std::string cut_front(const Painter& p, std::string_view text, float max_width, std::size_t keep) {
  std::string shown(text);
  std::size_t cut = 0;  // bytes dropped from the front
  // Counts characters rather than bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
  // skipped, so "é" with its two bytes counts as one.
  const auto points = [](std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  while (p.width(shown) > max_width && points(text.substr(cut)) > keep) {
    // Steps over one whole character, its first byte and then its continuation bytes. Cutting
    // between them would leave invalid UTF-8 for the font.
    do {
      ++cut;
    } while (cut < text.size() && (text[cut] & 0xC0) == 0x80);
    shown = "…" + std::string(text.substr(cut));
  }
  return shown;
}

// Unlike `cut_front`, this shortens the text already shown, so the "…" counts among the
// characters. "/home/game" becomes "…ome/game", then "…me/game". It ends at four characters, the
// "…" and three more, even when these are still too wide; a text of four characters or fewer is
// never cut.
std::string folder_shown(const Painter& p, std::string_view text, float max_width) {
  std::string shown(text);
  const auto points = [](std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  // The shown text without its first two characters, behind "…": the first
  // cut drops two of the folder's own, each later one the "…" and one more.
  while (p.width(shown) > max_width && points(shown) > 4) {
    std::size_t cut = 0;
    for (int n = 0; n < 2; ++n) {
      do {
        ++cut;
      } while (cut < shown.size() && (shown[cut] & 0xC0) == 0x80);
    }
    shown = "…" + shown.substr(cut);
  }
  return shown;
}

namespace {

// The order is that of `LauncherScreen::tab`: the position of a name is the index its zone carries
// and the number by which `draw` and `draw_status` choose their page. Moving a name means moving
// the cases with it.
constexpr std::array<std::string_view, 5> TAB_NAMES{"Journaux", "Touches", "Réglages", "Avancement", "Mods"};

}  // namespace

// Adds the same 6 units per name as `draw_tabs` does. `draw` compares the sum with the inner width
// of the bar before placing anything, so both must keep the same margins, or the bar would be
// placed for names that it then has to cut.
float tab_names_width(const Painter& p) {
  float named = 0.0f;
  for (const std::string_view name : TAB_NAMES) named += p.width(tr(name)) + 6;
  return named;
}

namespace {

void draw_tabs(Painter& p, const LauncherScreen& s, Rect r) {
  p.boxed(r);
  const float L = p.line();
  const float y = r[1] + (r[3] - L) / 2;
  std::array<std::string, 5> labels;
  std::array<float, 5> widths{};
  for (std::size_t n = 0; n < TAB_NAMES.size(); ++n) {
    labels[n] = tr(TAB_NAMES[n]);
    widths[n] = p.width(labels[n]) + 6;
  }
  // Eight units stay free at each end. A rectangle 316 wide leaves a bar of 300 and tabs of 60,
  // and equal tabs are used when the longest translated name measures 54 or less, since 6 were
  // added to each.
  const float bar = r[2] - 16;
  const float equal = bar / 5;
  const bool names_fit = std::all_of(widths.begin(), widths.end(), [&](float v) { return v <= equal; });
  if (names_fit) {
    // Five equal tabs, each name centred on its own, 4 units right.
    for (std::size_t n = 0; n < TAB_NAMES.size(); ++n) {
      const float left = r[0] + 8 + static_cast<float>(n) * equal;
      const bool current = n == s.tab;
      const float label = p.width(labels[n]);
      const float lx = left + equal / 2 + 4 - label / 2;
      p.canvas.text(labels[n], lx, y, 1, current ? GOLD : WHITE, Align::kLeft, 1.0f);
      if (current) {
        p.canvas.push(p.canvas.skin().white, {left + 10, r[1] + r[3] - 6, equal - 12, 1.5f},
                      {1.0f, 0.68f, 0.16f, 1.0f});
        if (s.tabs_focused) p.mark(lx - 10, y + (L - 8) / 2, !s.dialog, s.clock);
      }
      p.zone({left, r[1], equal, r[3]}, ZONE_TAB, n);
    }
    return;
  }
  // A bar too narrow for five equal tabs to hold their names: each tab as
  // wide as its name, the room left shared out evenly; when even that does
  // not fit, five equal tabs with the names cut.
  const float named = tab_names_width(p);
  // With a bar of 300 and names needing 270, the spare 30 gives each tab 6 more, so the widths add
  // up to the bar exactly. The zones then touch without a gap, as each tab starts where the one
  // before ends.
  for (float& v : widths) v = named <= bar ? v + (bar - named) / 5 : equal;
  float left = r[0] + 8;
  for (std::size_t n = 0; n < TAB_NAMES.size(); ++n) {
    const float v = widths[n];
    const bool current = n == s.tab;
    const float label = p.centred_fitted(labels[n], left + v / 2, y, v - 6, current ? GOLD : WHITE);
    if (current) {
      p.canvas.push(p.canvas.skin().white, {left + 6, r[1] + r[3] - 6, v - 12, 1.5f}, {1.0f, 0.68f, 0.16f, 1.0f});
      if (s.tabs_focused) p.mark(label - 10, y + (L - 8) / 2, !s.dialog, s.clock);
    }
    p.zone({left, r[1], v, r[3]}, ZONE_TAB, n);
    left += v;
  }
}

// Drawing also settles the page's state: the cursor is brought back into range and the first
// visible row is moved after it, both in the screen itself. The rows visible in this frame, and no
// others, get a pointer zone.
void draw_slots(Painter& p, LauncherScreen& s, Rect r) {
  const auto [x, y, w, h] = r;
  const float L = p.line();
  const float rh = std::max(2 * L + 10, 28.0f);
  // The gap of 3 follows each row but the last, hence the 3 added to the height. With lines of 12
  // a row is 34 high, and a page of 220 holds 223 / 37, so 6 rows. At least one row is drawn,
  // however short the page is.
  const auto t = static_cast<std::size_t>(std::max(1.0f, std::floor((h + 3) / (rh + 3))));
  std::size_t& sel = s.cursor[0];
  sel = std::min<std::size_t>(sel, SLOT_COUNT - 1);
  s.first_row[0] = follow(s.first_row[0], sel, t, SLOT_COUNT);
  const std::size_t first = s.first_row[0];
  const bool active = !s.dialog && !s.tabs_focused;
  for (std::size_t i = first; i < std::min(first + t, SLOT_COUNT); ++i) {
    const float ry = y + static_cast<float>(i - first) * (rh + 3);
    p.boxed({x, ry, w, rh});
    const bool selected = i == sel;
    if (selected) {
      p.bar({x + 4, ry + 4, w - 8, rh - 8}, active ? 0.95f : 0.5f);
      p.mark(x + 6, ry + 5 + (L - 8) / 2, active, s.clock);
    }
    p.canvas.text(std::to_string(i + 1), x + 17, ry + 5, 1, selected ? GOLD : GREY, Align::kLeft, 1.0f);
    // The names start after the width of one fixed digit, not of the row's own number, so they
    // line up in a font whose digits differ in width.
    const float c = x + 17 + p.width("0") + 6;
    const float e = x + w - 9;
    // The order of the tests matters: a slot with a summary is shown as a journal whatever the
    // damage list says, and the reason is read only once it is known to be there.
    if (!s.slots[i] && s.damaged[i]) {
      // A journal that is there but does not read: never shown as a free slot.
      p.canvas.text(tr("Journal abîmé"), c, ry + 5, 1, ORANGE, Align::kLeft, 1.0f);
      p.canvas.text_fitted(*s.damaged[i], c, ry + 5 + L, e - c, 1, SLATE);
    } else if (!s.slots[i]) {
      p.canvas.text(tr("Emplacement libre"), c, ry + 5, 1, GREY, Align::kLeft, 1.0f);
      p.canvas.text(tr("Nouvelle partie ou sauvegarde DS"), c, ry + 5 + L, 1, SLATE, Align::kLeft, 1.0f);
    } else {
      const SlotSummary& m = *s.slots[i];
      const std::string head = config::format_named(config::tr("Niv. {level}  {vocation}"),
                                                    {{"level", std::to_string(m.level)}, {"vocation", m.vocation}});
      // The right-hand text goes first because its drawn width decides how much room is left for
      // the name, which is then fitted up to 6 units before it. The second line does the same with
      // the play time and the place.
      const float hw = p.canvas.text(head, e, ry + 5, 1, WHITE, Align::kRight, 1.0f);
      p.canvas.text_fitted(m.name, c, ry + 5, e - hw - 6 - c, 1, selected ? GOLD : WHITE);
      const std::string foot = fmt::format("{}   {} G", playtime_text(m.playtime), gold_text(m.gold));
      const float fw = p.canvas.text(foot, e, ry + 5 + L, 1, PALE, Align::kRight, 1.0f);
      p.canvas.text_fitted(m.place, c, ry + 5 + L, e - fw - 6 - c, 1, PALE);
    }
    p.zone({x, ry, w, rh}, ZONE_ITEM, i);
  }
  p.canvas.scroll_arrows({x, y, w, rh * static_cast<float>(std::min<std::size_t>(t, SLOT_COUNT))}, first, t, SLOT_COUNT,
                         s.clock);
}

// Keys are labelled for the keyboard layout in use, pad buttons by their own label. An action
// without a binding shows a dash, so that its cell is not mistaken for one that failed to draw.
std::string joined(std::span<const std::string> names, bool keys, bool azerty) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += keys ? input::key_label(n, azerty) : std::string(input::button_label(n));
  }
  return out.empty() ? "—" : out;
}

// Three columns share the width less 16: 36 % for the action and 32 % each for keyboard and pad. A
// page 316 wide gives 300, so the columns start 108 and 204 after the first, and the two binding
// cells hold text 90 and 82 wide.
void draw_controls(Painter& p, LauncherScreen& s, Rect r) {
  const auto [x, y, w, h] = r;
  p.boxed(r);
  const float L = p.line();
  const float f = w - 16;
  const float xa = x + 18, xk = xa + 0.36f * f, xp = xa + 0.68f * f;
  const std::array<float, 2> cx{xk, xp};
  const std::array<float, 2> cw{0.32f * f - 6, 0.32f * f - 14};
  p.canvas.text(tr("Action"), xa, y + 7, 1, GOLD, Align::kLeft, 1.0f);
  p.canvas.text(tr("Clavier"), xk, y + 7, 1, GOLD, Align::kLeft, 1.0f);
  p.canvas.text(tr("Manette"), xp, y + 7, 1, GOLD, Align::kLeft, 1.0f);
  const float r0 = y + 7 + L + 4, pitch = L + 3;
  const auto t = static_cast<std::size_t>(std::max(1.0f, std::floor((y + h - 8 - r0) / pitch)));
  std::size_t& sel = s.cursor[1];
  sel = std::min<std::size_t>(sel, CONTROL_ROWS - 1);
  s.first_row[1] = follow(s.first_row[1], sel, t, CONTROL_ROWS);
  const std::size_t first = s.first_row[1];
  const bool active = !s.dialog && !s.tabs_focused;
  for (std::size_t i = first; i < std::min(first + t, CONTROL_ROWS); ++i) {
    const float ry = r0 + static_cast<float>(i - first) * pitch;
    if (i == sel) p.mark(x + 8, ry + (L - 8) / 2, active, s.clock);
    // Rows 0 to 13 are the entries of `DEFAULT_BINDINGS` in their order; row 14 shows the keyboard
    // layout and row 15 restores the defaults. `hints` and `draw_status` rely on the same limit of
    // 14.
    if (i < 14) {
      const auto& row = config::DEFAULT_BINDINGS[i];
      p.canvas.text_fitted(config::tr(row.label), xa, ry, 0.36f * f - 12, 1, WHITE);
      for (std::uint8_t col = 0; col < 2; ++col) {
        // The cell reaches a little beyond its text and is exactly one row pitch high, so that the
        // cells of neighbouring rows touch and the pointer finds no dead strip between them.
        const Rect cell{cx[col] - 3, ry - 1.5f, cw[col] + 6, pitch};
        if (i == sel && col == s.column)
          p.canvas.push(p.canvas.skin().white, cell, {0.021f, 0.041f, 0.267f, active ? 0.9f : 0.45f});
        // While this cell waits for a key, its bindings are not drawn: the prompt shows for 0.2 s
        // of every third of a second and the cell is blank in between. The other cells keep their
        // texts.
        if (s.capture.state != CaptureState::None && s.capture.row == i && s.capture.column == col) {
          if (fract(3.0f * s.clock) < 0.6f)
            p.canvas.text(tr(col == 0 ? "Appuyez sur une touche…" : "Appuyez sur un bouton…"), cx[col], ry, 1, GOLD,
                          Align::kLeft, 1.0f);
        } else {
          const auto names = col == 0 ? s.controls.keys_for(row.action) : s.controls.buttons_for(row.action);
          p.canvas.text_fitted(joined(names, col == 0, s.azerty()), cx[col], ry, cw[col], 1, CELL);
        }
        p.zone(cell, ZONE_CELL, i, 0, col);
      }
    } else {
      const std::string label = i == 14 ? config::format_named(config::tr("Clavier : {layout}"),
                                                               {{"layout", s.azerty() ? "AZERTY" : "QWERTY"}})
                                        : tr("Rétablir les touches par défaut");
      p.canvas.text(label, xa, ry, 1, WHITE, Align::kLeft, 1.0f);
      p.zone({x + 8, ry - 1.5f, f, pitch}, ZONE_ITEM, i);
    }
  }
  p.canvas.scroll_arrows({x, r0 - 6, w, pitch * static_cast<float>(t) + 10}, first, t, CONTROL_ROWS, s.clock);
}

}  // namespace

// The value text of the settings rows 0 to 8, numbered as in the label table of `draw_settings`.
// The rows after them are plain actions and give an empty string.
std::string setting_value(const LauncherScreen& s, std::size_t row) {
  const config::Settings& v = s.settings;
  const auto yes_no = [](bool b) { return tr(b ? "Oui" : "Non"); };
  switch (row) {
    case 0: {
      // The shared volume store comes before the saved setting when there is one. The value is
      // capped at 10, the full length of the gauge, and 0 is written as a word.
      const std::uint32_t volume = std::min(s.services.volume ? s.services.volume->get() : v.volume, 10u);
      return volume == 0 ? tr("muet") : std::to_string(volume);
    }
    case 1: return fmt::format("{} × {}", v.width, v.height);
    case 2: return yes_no(v.fullscreen);
    case 3: {
      static constexpr std::array<std::string_view, 3> TOUCH{"Automatique", "Toujours", "Jamais"};
      // The stored choice is limited to the last entry, so a value beyond the known ones cannot
      // read past the table. The text size and the mini-map corner are treated the same way.
      return tr(TOUCH[std::min<std::size_t>(static_cast<std::size_t>(v.touch), 2)]);
    }
    case 4: return yes_no(v.auto_update);
    case 5:
      // Without a chosen language the game follows the system, so the row names the language which
      // that gives at the moment. The index is limited to 4 before it is used in `ALL_LANGS`.
      if (!v.language) {
        const auto system = config::ALL_LANGS[std::min<std::size_t>(config::system_language(), 4)];
        return config::format_named(config::tr("Système ({language})"), {{"language", config::lang_name(system)}});
      }
      return v.language->display_name();
    case 6: return tr(v.font == config::FontChoice::Game ? "Du jeu" : "Lisible");
    case 7: {
      static constexpr std::array<std::string_view, 3> SIZES{"Normale", "Grande", "Très grande"};
      return tr(SIZES[std::min<std::size_t>(static_cast<std::size_t>(v.text_size), 2)]);
    }
    case 8: {
      static constexpr std::array<std::string_view, 4> CORNERS{"En bas à droite", "En bas à gauche", "En haut à droite",
                                                               "En haut à gauche"};
      return tr(CORNERS[std::min<std::size_t>(static_cast<std::size_t>(v.minimap), 3)]);
    }
    default: return {};
  }
}

namespace {

void draw_settings(Painter& p, LauncherScreen& s, Rect r) {
  const auto [x, y, w, h] = r;
  p.canvas.panel(r, gfx::kWhiteColor);
  const float F = p.line();
  // The thirteen rows closer together in a short page, never over each other.
  const float pitch = std::clamp((h - 9 - 6 - 6) / static_cast<float>(SETTING_ROWS), F + 1, F + 7);
  const float m = x + w / 2, k = w / 2 - 30;
  // The position is the row number that `setting_value`, the zones and the cursor use. Row 9 is
  // empty here because its text depends on the state of the update and is made in the loop.
  static constexpr std::array<std::string_view, 13> LABELS{"Volume",
                                                           "Taille de la fenêtre",
                                                           "Plein écran",
                                                           "Commandes tactiles",
                                                           "Mises à jour auto",
                                                           "Langue",
                                                           "Police",
                                                           "Taille du texte",
                                                           "Mini-carte",
                                                           "",
                                                           "Réimporter la ROM…",
                                                           "Rétablir les réglages par défaut",
                                                           "Quitter le jeu"};
  s.cursor[2] = std::min<std::size_t>(s.cursor[2], SETTING_ROWS - 1);
  const bool active = !s.dialog && !s.tabs_focused;
  const app::UpdateStatus update = s.update_seen;
  for (std::size_t i = 0; i < SETTING_ROWS; ++i) {
    // From row 9 on everything sits 6 units lower, which makes room for the line drawn under row 8
    // between the values and the actions.
    const float top = y + 9 + static_cast<float>(i) * pitch + (i >= 9 ? 6.0f : 0.0f);
    const std::string label = i == 9 ? app::update_texts(update) : tr(LABELS[i]);
    const bool gold = i == 9 && (update.state == app::UpdateStatus::State::Available ||
                                 update.state == app::UpdateStatus::State::Installed);
    // A long label (German ones are) shrinks into its column, short of the arrow.
    const float room = i <= 8 ? m - 8 - (x + 18) : w - 36;
    p.canvas.text_fitted(label, x + 18, top, room, 1, gold ? GOLD : WHITE);
    p.zone({x + 8, top - 3, w - 16, pitch}, ZONE_ITEM, i);
    if (i == s.cursor[2]) p.mark(x + 8, top + (F - 8) / 2, active, s.clock);
    if (i > 8) continue;
    p.canvas.text("◀", m, top, 1, WHITE, Align::kLeft, 1.0f);
    p.canvas.text("▶", m + k + 14, top, 1, WHITE, Align::kLeft, 1.0f);
    // The arrow zones are registered after the zone of the whole row and overlap it, so their
    // order must stay. They are 26 units wide, more than the sign itself, and carry the direction
    // of the change as their step.
    p.zone({m - 6, top - 3, 26, pitch}, ZONE_ARROW, i, -1.0f);
    p.zone({m + k + 6, top - 3, 26, pitch}, ZONE_ARROW, i, 1.0f);
    const std::string value = setting_value(s, i);
    if (i == 0) {
      const std::uint32_t volume = std::min(s.services.volume ? s.services.volume->get() : s.settings.volume, 10u);
      p.canvas.gauge({m + 14, top + 0.3f * F, k - 34, 0.45f * F}, static_cast<float>(volume) / 10.0f, GOLD);
      p.canvas.text(value, m + k + 10, top, 1, WHITE, Align::kRight, 1.0f);
    } else {
      // Centred in the value area (m + 14 to m + k + 10), shrunk when a
      // translation does not fit it.
      const float vw = std::min(p.width(value), k - 4);
      p.canvas.text_fitted(value, m + 14 + (k - 4 - vw) / 2, top, k - 4, 1, WHITE);
    }
    if (i == 8) p.canvas.push(p.canvas.skin().white, {x + 14, top + F + 1, w - 28, 1}, gfx::kWhiteColor);
  }
  // The two notes at the foot of the page, never over its rows: in a page too
  // short for them they are cut, or left out.
  const gfx::Paragraph para{w - 26, x + 13, F};
  const std::string note1 = tr("F11 bascule le plein écran, F9 et F10 règlent le volume en jeu.");
  const std::string note2 = tr("Les réglages et les touches sont dans le dossier saves/.");
  // The notes are wrapped at the width the paragraph uses, so that their height is known before
  // they are placed. With lines of 12 in a page of 300 the rows end at 262, and two lines of notes
  // start at 268, which leaves 8 units under them.
  const float lines =
      static_cast<float>(p.canvas.wrap(note1, 1, w - 26).size() + p.canvas.wrap(note2, 1, w - 26).size());
  const float rows_end = y + 9 + static_cast<float>(SETTING_ROWS) * pitch + 6.0f;
  const float page_end = y + h - 6;
  const float top = std::max(y + h - 8 - lines * F, rows_end);
  // `para.draw` gives the height at which the text ended, and the second note continues there.
  // Both get the same lower limit, so a first note that uses up the room leaves none for the
  // second.
  const float bottom = para.draw(p.canvas, note1, top, GREY, page_end);
  para.draw(p.canvas, note2, bottom, GREY, page_end);
}

// One function draws both levels: the list of domains with a gauge each, or the items of the
// opened domain under its name, with the selected item's note at the foot. Without a readable
// roadmap a single line says so, and no zones are registered.
void draw_roadmap(Painter& p, LauncherScreen& s, Rect r) {
  const auto [x, y, w, h] = r;
  p.canvas.panel(r, gfx::kWhiteColor);
  const float P = p.line(), C = P + 4, u = x + 8;
  float top = y + 8;
  if (!s.roadmap) {
    p.canvas.text(tr("config/progress.json illisible."), x + 10, y + 10, 1, GREY, Align::kLeft, 1.0f);
    return;
  }
  const launcher::Progress& road = *s.roadmap;
  const bool open = s.roadmap_open && s.roadmap_domain < road.domains.size();
  float note_area = 0;
  std::vector<std::string> note;
  if (open) {
    const launcher::Domain& d = road.domains[s.roadmap_domain];
    p.canvas.text_fitted(launcher::roadmap_label(d.name), u + 10, top, w - 70, 1, GOLD);
    p.canvas.text(launcher::percent_label(launcher::progress_percent(d)), x + w - 10, top, 1, WHITE, Align::kRight,
                  1.0f);
    top += 5 + P;
  }
  // `item_count` must count the level drawn here, domains or items of the opened one, because the
  // loop uses its rows as indices into that very list.
  const std::size_t rows = s.item_count();
  std::size_t& c = s.cursor[3];
  // An empty list is handled apart: the count is unsigned, and 0 - 1 would wrap to a huge limit
  // and leave the cursor out of range.
  c = rows == 0 ? 0 : std::min(c, rows - 1);
  if (open && rows > 0) {
    const auto& item = road.domains[s.roadmap_domain].items[c];
    if (item.note && !item.note->empty()) {
      // The note's height is taken from the list before the visible rows are counted, so the
      // number of rows can change as the cursor moves. Three lines, the most that are kept, take 6
      // + 36 = 42 units with lines of 12.
      note = p.canvas.wrap(launcher::roadmap_label(*item.note), 1, w - 26);
      if (note.size() > 3) note.resize(3);
      note_area = 6 + static_cast<float>(note.size()) * P;
    }
  }
  const auto E = static_cast<std::size_t>(std::max(1.0f, std::floor((y + h - 8 - note_area - top) / C)));
  s.first_row[3] = follow(s.first_row[3], c, E, rows);
  const std::size_t first = s.first_row[3];
  const bool active = !s.dialog && !s.tabs_focused;
  // The width of this one state word is reserved in front of all item names, so that they start in
  // one column whatever state each row shows.
  const float m = p.width(tr("manquant"));
  for (std::size_t i = first; i < std::min(first + E, rows); ++i) {
    const float S = top + static_cast<float>(i - first) * C;
    if (i == c) p.mark(u, S + (P - 8) / 2, active, s.clock);
    if (!open) {
      const launcher::Domain& d = road.domains[i];
      const float share = launcher::progress_percent(d);
      p.canvas.text(launcher::percent_label(share), x + w - 10, S, 1, WHITE, Align::kRight, 1.0f);
      const float bw = std::min(0.22f * w, 70.0f);
      // Room for the widest percentage is kept in every row, so the gauges line up although "5 %"
      // is narrower than "100 %".
      const float right = x + w - 14 - p.width("100 %");
      // Despite the name of the function it comes from, `share` is a fraction from 0 to 1. The
      // limit just below 1 lets a sum of rounded parts still turn the gauge green.
      p.canvas.gauge({right - bw, S + 0.3f * P, bw, 0.4f * P}, share, share >= 0.999f ? GREEN : GOLD);
      p.canvas.text_fitted(launcher::roadmap_label(d.name), u + 10, S, right - bw - 16 - (u + 10), 1, WHITE);
    } else {
      const auto& item = road.domains[s.roadmap_domain].items[i];
      static constexpr std::array<Rgb, 4> STATE{GREEN, ORANGE, RED, BLUE};
      const auto state = static_cast<std::size_t>(item.state());
      p.canvas.text(tr(launcher::state_word(item.state())), u + 10, S, 1, STATE[std::min<std::size_t>(state, 3)],
                    Align::kLeft, 1.0f);
      p.canvas.text_fitted(launcher::roadmap_label(item.name), u + 16 + m, S, w - m - 34, 1, WHITE);
    }
    p.zone({u, S - 2, w - 16, C}, ZONE_ITEM, i);
  }
  p.canvas.scroll_arrows({x, top - 6, w, static_cast<float>(E) * C + 10}, first, E, rows, s.clock);
  if (!note.empty()) {
    const float b = y + h - 8 - static_cast<float>(note.size()) * P;
    p.canvas.push(p.canvas.skin().white, {u + 6, b - 4, w - 28, 1}, gfx::kWhiteColor);
    for (std::size_t k = 0; k < note.size(); ++k)
      p.canvas.text(note[k], u + 4, b + static_cast<float>(k) * P, 1, PALE, Align::kLeft, 1.0f);
  }
}

void draw_mods(Painter& p, LauncherScreen& s, Rect r) {
  const auto [x, y, w, h] = r;
  p.canvas.panel(r, gfx::kWhiteColor);
  const float P = p.line(), pitch = P + 4, u = x + 8;
  // The four actions come before the files, so there is at least one row and the cursor limit
  // `rows - 1` cannot wrap, even in an empty folder.
  const std::size_t rows = s.mod_files.size() + MOD_ACTIONS;
  const auto E = static_cast<std::size_t>(std::max(1.0f, std::floor((h - 16) / pitch)));
  std::size_t& c = s.cursor[4];
  c = std::min(c, rows - 1);
  s.first_row[4] = follow(s.first_row[4], c, E, rows);
  const std::size_t first = s.first_row[4];
  const bool active = !s.dialog && !s.tabs_focused;
  for (std::size_t i = first; i < std::min(first + E, rows); ++i) {
    const float top = y + 8 + static_cast<float>(i - first) * pitch;
    if (i == c) p.mark(u, top + (P - 8) / 2, active, s.clock);
    p.zone({u, top - 2, w - 16, pitch}, ZONE_ITEM, i);
    const float right = x + w - 10;
    // The four actions end their turn of the loop with `continue`. Only the default case leaves
    // the switch and reaches the file part below, where row 4 is file 0.
    switch (i) {
      case 0: p.canvas.text(tr("Ouvrir le dossier des mods"), u + 10, top, 1, WHITE, Align::kLeft, 1.0f); continue;
      case 1:
        p.canvas.text(tr(s.mods_active ? "Mettre les mods de côté" : "Réactiver les mods"), u + 10, top, 1, WHITE,
                      Align::kLeft, 1.0f);
        p.canvas.text(tr(s.mods_active ? "actifs" : "de côté"), right, top, 1, s.mods_active ? GREEN : ORANGE,
                      Align::kRight, 1.0f);
        continue;
      case 2:
        p.canvas.text(tr("Actualiser la liste"), u + 10, top, 1, WHITE, Align::kLeft, 1.0f);
        p.canvas.text(
            config::format_named(config::tr("{count} fichier(s)"), {{"count", std::to_string(s.mod_files.size())}}),
            right, top, 1, GREY, Align::kRight, 1.0f);
        continue;
      case 3:
        p.canvas.text(tr("Créer une traduction"), u + 10, top, 1, WHITE, Align::kLeft, 1.0f);
        p.canvas.text(tr(s.new_language_job ? "en cours…" : "jeu et lanceur"), right, top, 1,
                      s.new_language_job ? ORANGE : GREY, Align::kRight, 1.0f);
        continue;
      default: break;
    }
    const app::ModFile& file = s.mod_files[i - MOD_ACTIONS];
    const std::string kind = tr(app::file_kind(file.path));
    // The column is as wide as the longer of the two kind words in the current language, so the
    // paths start at one place in all rows.
    const float kind_w = std::max(p.width(tr("texte")), p.width(tr("fichier")));
    p.canvas.text(kind, u + 10, top, 1, kind == tr("texte") ? BLUE : ORANGE, Align::kLeft, 1.0f);
    const float size_w = p.canvas.text(app::format_size(file.size), right, top, 1, GREY, Align::kRight, 1.0f);
    const float left = u + 10 + kind_w + 6;
    const float room = right - size_w - 6 - left;
    // The path is cut at the front since its end names the file. The size is drawn first, as its
    // width limits the room left for the path.
    p.canvas.text(cut_front(p, file.path, room, 4), left, top, 1, WHITE, Align::kLeft, 1.0f);
  }
  if (s.mod_files.empty()) {
    const gfx::Paragraph para{w - 30, u + 10, P};
    para.draw(p.canvas, tr("Aucun fichier : tout fichier posé là remplace celui du jeu de même chemin."),
              y + 8 + static_cast<float>(std::min(E, MOD_ACTIONS)) * pitch + 4, GREY);
  }
  p.canvas.scroll_arrows({x, y + 2, w, static_cast<float>(E) * pitch + 10}, first, E, rows, s.clock);
}

void draw_status(Painter& p, LauncherScreen& s, Rect r, bool preview) {
  const auto [x, y, w, h] = r;
  const float L = p.line();
  const float x0 = x + 10, tw = w - 20;
  // This panel is drawn before the page of the tab, and it is the page that corrects the cursor.
  // The index is therefore limited here on its own, and the stored cursor is left as it is.
  const std::size_t selected = std::min<std::size_t>(s.cursor[0], SLOT_COUNT - 1);
  const auto& slot = s.slots[selected];
  // A name as wide as the journal lets it be is cut to the panel, as in the
  // slot rows.
  if (preview) {
    // The hero turns behind: only the frame, and his name under him.
    p.canvas.panel(r, gfx::kWhiteColor);
    // The name stands in the strip that `preview_area` keeps free: the area ends 16 units plus one
    // line above the panel's foot, and the name begins 8 units below that.
    if (slot) p.centred_fitted(slot->name, x + w / 2, y + h - L - 8, tw, WHITE);
    return;
  }
  p.boxed(r);
  switch (s.tab) {
    case 0: {
      if (slot) {
        p.centred_fitted(slot->name, x + w / 2, y + h / 2 - 1.5f * L, tw, GOLD);
        const std::string line = fmt::format("{} · {}", slot->vocation, playtime_text(slot->playtime));
        p.centred_fitted(line, x + w / 2, y + h / 2, tw, WHITE);
        return;
      }
      // A title over a paragraph, from the panel's middle; raised when the
      // paragraph would run below the panel, and cut to the panel when even
      // that is not enough.
      const std::string title = tr(s.damaged[selected] ? "Journal abîmé" : "Emplacement libre");
      const std::string text = s.damaged[selected]
                                   ? *s.damaged[selected]
                                   : tr("Une nouvelle aventure, ou une sauvegarde de la cartouche à reprendre.");
      const float bottom = y + h - 6;
      const gfx::Paragraph para{tw, x0, L};
      const auto lines = static_cast<float>(para.lines(p.canvas, text));
      // In a panel of 100 with lines of 12, three lines of text keep the title at 32. Five need 78
      // units above the limit of 94, so it rises to 16. Eight would put it at -20; it stays at 6
      // and the text is cut at 94.
      const float top = std::max(std::min(y + h / 2 - 1.5f * L, bottom - (1.5f + lines) * L), y + 6);
      p.centred_fitted(title, x + w / 2, top, tw, GOLD);
      para.draw(p.canvas, text, top + 1.5f * L, GREY, bottom);
      return;
    }
    case 1: {
      // The two rows after the bindings have no action of their own; on them the panel keeps
      // showing the last binding.
      const auto& row = config::DEFAULT_BINDINGS[std::min<std::size_t>(s.cursor[1], 13)];
      p.canvas.text_fitted(config::tr(row.label), x0, y + 7, tw, 1, GOLD);
      const float d = std::min(tw, 176.0f);
      const float y1 = y + 7 + L + 2;
      gfx::draw_pad_diagram(p.canvas, x0 + (tw - d) / 2, y1, d, s.controls.buttons_for(row.action), s.clock);
      const float y2 = y1 + d * 100 / 176 + 4;
      // The keyboard is drawn 15 wide to 6 high, so the height left under the pad decides its
      // width: 48 units give 120. It is held between 0 and the panel's width, and with nothing
      // left it is not drawn at all.
      float k = (y + h - 8 - y2) / 6 * 15;
      k = std::isfinite(k) ? std::clamp(k, 0.0f, tw) : tw;
      if (k > 0) gfx::draw_keyboard(p.canvas, x0 + (tw - k) / 2, y2, k, s.controls.keys_for(row.action), s.azerty());
      return;
    }
    case 2: {
      float row_y = y + 8;
      const std::string pads = s.pads == 0 ? tr("aucune") : std::to_string(s.pads);
      const std::string mods = s.mods_active ? config::format_named(config::tr("{count} fichier(s)"),
                                                                    {{"count", std::to_string(s.mod_files.size())}})
                                             : tr("de côté");
      // A running job is tested first, the screen's own conversion or any import job, because
      // `movies_done` speaks only of a finished result.
      const std::string movies = s.conversion || launcher::import_job_running() ? tr("en conversion")
                                 : s.movies_done                                ? tr("converties")
                                                                                : tr("absentes");
      const std::array<std::pair<std::string, std::string>, 6> rows{{
          {tr("Version"), fmt::format("{} {}", s.services.platform ? s.services.platform->platform_name() : "PC",
                                      launcher::build_version())},
          {tr("Mise à jour"), launcher::update_status_text(s.update_seen)},
          {tr("Assets"), tr("extraits de votre ROM")},
          {tr("Cinématiques"), movies},
          {tr("Manettes"), pads},
          {tr("Mods"), mods},
      }};
      // The labels at the left, each value fitted to the panel's right 55 %.
      // In a short panel the rows that find no room are left out, the game
      // folder first.
      const float end = y + h - 6;
      const float folder_room = 4 + 2 * L;
      for (const auto& [label, value] : rows) {
        if (row_y + L > end) break;
        p.canvas.text_fitted(label, x0, row_y, 0.45f * tw - 4, 1, GREY);
        p.canvas.text_fitted(value, x0 + 0.45f * tw, row_y, 0.55f * tw, 1, WHITE);
        row_y += L + 3;
      }
      // When the loop stopped for lack of room, this test fails as well, since the folder needs
      // more than the single line that did not fit. So the folder never appears under a shortened
      // list.
      if (row_y + folder_room > end) return;
      p.canvas.text(tr("Dossier du jeu"), x0, row_y + 4, 1, GREY, Align::kLeft, 1.0f);
      const std::string folder = folder_shown(p, launcher::game_folder_text(), tw);
      p.canvas.text(folder, x0, row_y + 4 + L, 1, WHITE, Align::kLeft, 1.0f);
      return;
    }
    case 3: {
      if (!s.roadmap) return;
      const float f = launcher::overall_progress(*s.roadmap);
      p.canvas.text(tr("Avancement du portage"), x0, y + 8, 1, GREY, Align::kLeft, 1.0f);
      const float y3 = y + 8 + L + 2;
      p.canvas.text(launcher::percent_label(f), x0 + tw, y3, 1, GOLD, Align::kRight, 1.0f);
      const float big = static_cast<float>(p.canvas.class_px(2)) * 12.0f / p.canvas.scale();
      const float y4 = y3 + big + 4;
      p.canvas.gauge({x0, y4, tw, 5}, f, GOLD);
      // One counter for each state, in the order of the words and colours below; a state beyond
      // the fourth is counted with the last.
      std::array<std::size_t, 4> counts{};
      for (const auto& d : s.roadmap->domains)
        for (const auto& item : d.items) ++counts[std::min<std::size_t>(static_cast<std::size_t>(item.state()), 3)];
      static constexpr std::array<std::string_view, 4> WORDS{"faits", "partiels", "manquants", "pour la v2"};
      static constexpr std::array<Rgb, 4> COLOURS{GREEN, ORANGE, RED, BLUE};
      float ry = y4 + 10;
      for (std::size_t k = 0; k < 4; ++k) {
        p.canvas.text(std::to_string(counts[k]), x0 + 22, ry, 1, COLOURS[k], Align::kRight, 1.0f);
        p.canvas.text(tr(WORDS[k]), x0 + 28, ry, 1, WHITE, Align::kLeft, 1.0f);
        ry += L + 1;
      }
      const gfx::Paragraph para{tw, x0, L};
      para.draw(p.canvas, config::format_named(config::tr("Mis à jour le {date}."), {{"date", s.roadmap->updated}}),
                ry + 2, GREY, y + h - 6);
      return;
    }
    default: {
      const gfx::Paragraph para{tw, x0, L};
      const float bottom = y + h - 6;
      // The end of the first paragraph places the second, so they do not overlap however many
      // lines the translation takes. Both stop at the panel's foot.
      float ty =
          para.draw(p.canvas, tr("Un fichier de mods/ remplace celui du jeu de même chemin (comme dans les assets)."),
                    y + 8, WHITE, bottom);
      para.draw(p.canvas, tr("Mis de côté, ils attendent dans mods.off/."), ty + 4, GREY, bottom);
      return;
    }
  }
}

}  // namespace

// The hints follow the place of the cursor: a binding row offers four actions, other places choose
// and back, and the value rows of the settings also the arrows, put second. Paging closes the
// list. With `one_device` each action is named for the last used device, otherwise by key and pad
// button together.
std::vector<Hint> hints(const LauncherScreen& s, bool one_device) {
  const auto key = [&](input::Action a) {
    const std::string_view action = input::action_name(a);
    return one_device ? input::hint_label(s.controls, action, s.pad_in_use, s.azerty())
                      : binding_hint(s.controls, action, s.azerty());
  };
  using input::Action;
  std::vector<Hint> out;
  if (s.tab == 1 && !s.tabs_focused && s.cursor[1] < 14) {
    out = {{key(Action::Confirm), tr("Remplacer")},
           {key(Action::Menu), tr("Ajouter")},
           {key(Action::Run), tr("Vider")},
           {key(Action::Cancel), tr("Retour")}};
  } else {
    out = {{key(Action::Confirm), tr("Choisir")}, {key(Action::Cancel), tr("Retour")}};
    if (s.tab == 2 && !s.tabs_focused && s.cursor[2] <= 8) out.insert(out.begin() + 1, {"◀ ▶", tr("Régler")});
  }
  out.push_back({fmt::format("{} {}", key(Action::CameraLeft), key(Action::CameraRight)), tr("Pages")});
  return out;
}

// The height of the box that `draw_dialog` fills, so their spacings must change together. With
// lines of 12, three lines of text and two buttons: 10 + 12 + 6 + 36 + 6 = 70 above the buttons, 2
// × 18 for them and 8 below, 114 in all.
float dialog_height(std::size_t lines, std::size_t buttons, float L) {
  const float n = static_cast<float>(lines);
  const float tb = 10 + L + 6 + n * L + (lines > 0 ? 6.0f : 0.0f);
  return static_cast<float>(buttons) * (6 + L) + tb + 8;
}

namespace {

void draw_hints(Painter& p, const LauncherScreen& s, Rect r) {
  p.boxed(r);
  const float L = p.line();
  const float y = r[1] + (r[3] - L) / 2;
  // A status text takes the place of all hints, and while it shows no zone for going back is
  // registered in the bar. Below 1 its number is used directly as the opacity, above that the text
  // is fully opaque.
  if (s.status) {
    p.canvas.text(s.status->first, r[0] + r[2] / 2, y, 1, GOLD, Align::kCenter, std::min(s.status->second, 1.0f));
    return;
  }
  float x = r[0] + 10;
  const std::string back = tr("Retour");
  // Each key and its pad button; in a bar too narrow for the pairs, the one
  // of the device in use.
  std::vector<Hint> shown = hints(s);
  // Adds up the same gaps as the drawing loop below: 10 at the start, 4 between key and word, 12
  // after each pair. The shorter list is taken without being measured again.
  float width = 10;
  for (const Hint& h : shown) width += p.canvas.text_width(h.key, 1) + 4 + p.canvas.text_width(h.word, 1) + 12;
  if (width > r[2]) shown = hints(s, true);
  for (const Hint& h : shown) {
    const float left = x;
    x += p.canvas.text(h.key, x, y, 1, GOLD, Align::kLeft, 1.0f) + 4;
    x += p.canvas.text(h.word, x, y, 1, WHITE, Align::kLeft, 1.0f);
    // The hint is recognised by its translated word, so both places must use the same key. It is
    // the one hint that can be clicked; the zone starts 4 units before the key.
    if (h.word == back) p.zone({left - 4, r[1], x - left + 4, r[3]}, ZONE_BACK, 0);
    x += 12;
  }
  if (s.conversion) {
    const float percent = 100.0f * std::clamp(s.conversion->snapshot().fraction, 0.0f, 1.0f);
    p.canvas.text(config::format_named(tr("Cinématiques : {percent} %"), {{"percent", fmt::format("{:.0f}", percent)}}),
                  r[0] + r[2] - 10, y, 1, GREY, Align::kRight, 1.0f);
  }
}

void draw_dialog(Painter& p, const LauncherDialog& d, Rect area, float window_w, float window_h, float clock) {
  const auto [x, y, w, h] = area;
  p.zone({0, 0, window_w, window_h}, ZONE_AROUND, 0);  // a click beside the box closes it
  p.canvas.push(p.canvas.skin().white, {0, 0, window_w, window_h}, {0, 0, 0, 0.35f});
  const float L = p.line();
  const float bw = std::max(std::min(w - 24, 270.0f), 40.0f);
  // Wrapping comes before the height, because the number of lines decides it. The text is inset by
  // 12 on both sides, hence the 24. An empty text gives no lines and also drops the gap that would
  // follow them.
  const auto lines = d.text.empty() ? std::vector<std::string>{} : p.canvas.wrap(d.text, 1, bw - 24);
  const float bh = dialog_height(lines.size(), d.buttons.size(), L);
  // The box is centred in the page rather than in the window, while the darkening and the
  // surrounding zone cover everything. `draw` therefore has to call this after the page and the
  // hint bar.
  const float bx = x + (w - bw) / 2, by = y + (h - bh) / 2;
  p.boxed({bx, by, bw, bh});
  p.zone({bx, by, bw, bh}, ZONE_STOP, 0);  // a click on the box itself does nothing
  p.canvas.text(d.title, bx + 12, by + 8, 1, GOLD, Align::kLeft, 1.0f);
  float row = by + 8 + 6 + L;
  for (const std::string& line : lines) {
    p.canvas.text(line, bx + 12, row, 1, WHITE, Align::kLeft, 1.0f);
    row += L;
  }
  if (!lines.empty()) row += 6;
  for (std::size_t i = 0; i < d.buttons.size(); ++i) {
    if (i == d.cursor) {
      p.bar({bx + 6, row - 3, bw - 12, 6 + L}, 0.95f);
      p.mark(bx + 10, row + (L - 8) / 2, true, clock);
    }
    p.canvas.text(d.buttons[i].label, bx + 22, row, 1, WHITE, Align::kLeft, 1.0f);
    p.zone({bx + 4, row - 3, bw - 8, 6 + L}, ZONE_BUTTON, i);
    row += 6 + L;
  }
}

// Eases from 0 to 1 with a flat start and end: 0.25 gives 0.156 and 0.5 stays 0.5. Input outside
// the range is clamped, so a time before or after a phase simply gives its first or last state.
float smooth(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v * v * (3 - 2 * v);
}

// Where the glints shine on the logo, as fractions of its width and height.
constexpr std::array<std::pair<float, float>, 4> GLINT_POINTS{
    {{0.2f, 0.3f}, {0.82f, 0.24f}, {0.64f, 0.7f}, {0.3f, 0.76f}}};

// Everything follows from the time since the start. The veil lifts until 0.8 s, the logo grows
// from 0.4 to 0.9 s, the window opens from 1.6 to 1.75 s and then its text is typed. From 4.6 s
// the window closes within 0.15 s while picture, logo and black fade until 5.3 s and uncover the
// page drawn beneath.
void draw_intro(Painter& p, const LauncherScreen& s, float W, float H, gfx::TexId black) {
  const float t = s.intro_time;
  const float P = p.line();
  const float f = smooth((t - 4.6f) / 0.7f);
  p.canvas.push(black, {0, 0, W, H}, {1, 1, 1, 1 - f});
  if (s.top_picture) {
    // The largest 4:3 picture that fits: a window of 512 by 300 units gives 400 by 300. The black
    // pushed before it fills the bands at the sides.
    const float pw = std::min(W, H * 4 / 3), ph = pw * 3 / 4;
    p.canvas.push(*s.top_picture, {(W - pw) / 2, (H - ph) / 2, pw, ph}, {1, 1, 1, 1 - f});
  }
  const float wh = 2 * P + 26;
  // A tiny window leaves no room for the logo: it is not drawn rather than turned inside out.
  const float logo = std::max(std::min({W - 32, 4 * (H - wh - 40) / 3, 360.0f}), 0.0f);
  const float logo_top = std::max(8.0f, (H - 0.75f * logo - 14 - wh) / 2);
  const float ww = std::max(std::min(W - 24, 400.0f), 32.0f);
  // The logo's burst, with four glints one after the other. It fades with the
  // title picture, so that nothing of the page is left when it closes.
  const float burst = smooth((t - 0.4f) * 2);
  if (burst > 0 && logo > 0 && s.logo) {
    // The logo grows from 92 % to its full size around a fixed centre: 0.375 of its final width is
    // half of its height, from which half the current height is taken.
    const float lw = logo * (0.92f + 0.08f * burst), lh = 0.75f * lw;
    const float lx = (W - lw) / 2, ly = logo_top + 0.375f * logo - lh / 2;
    p.canvas.push(*s.logo, {lx, ly, lw, lh}, {1, 1, 1, burst * (1 - f)});
    for (std::size_t n = 0; n < GLINT_POINTS.size(); ++n) {
      // Each glint lasts half a second and they start 0.2 s apart, at 0.95, 1.15, 1.35 and 1.55 s,
      // so neighbours overlap. The sine lets one grow to 12 units at half its time and shrink to
      // nothing again.
      const float phase = (t - 0.95f - 0.2f * static_cast<float>(n)) * 2;
      if (!(phase > 0 && phase < 1)) continue;
      const float size = 12 * std::sin(std::numbers::pi_v<float> * phase);
      const auto [gx, gy] = GLINT_POINTS[n];
      p.canvas.push(s.glint, {lx + gx * lw - size / 2, ly + gy * lh - size / 2, size, size},
                    {1, 1, 1, burst * (1 - f)});
    }
  }
  const float open = t < 4.6f ? smooth((t - 1.6f) / 0.15f) : 1 - smooth((t - 4.6f) / 0.15f);
  if (open > 0) {
    const float wx = (W - ww) / 2, wy = logo_top + 0.75f * logo + 14;
    p.boxed({wx, wy, ww, 16 + (wh - 16) * open});
    // The text waits for the fully open window; during opening and closing it would stand outside
    // the low box.
    if (open >= 1.0f) {
      const std::string first = tr("Importation réussie !");
      const std::string second = tr("Le monde de Lumora vous attend.");
      const std::size_t shown = intro_characters(t);
      // Gives the first `n` characters, cut between whole UTF-8 characters, and how many there
      // were. That count is at most `n`, so the subtraction for the second line cannot wrap.
      const auto part = [](const std::string& text, std::size_t n) {
        std::size_t cut = 0, count = 0;
        while (cut < text.size() && count < n) {
          do {
            ++cut;
          } while (cut < text.size() && (text[cut] & 0xC0) == 0x80);
          ++count;
        }
        return std::pair{text.substr(0, cut), count};
      };
      const auto [a, used] = part(first, shown);
      p.canvas.text_fitted(a, wx + 14, wy + 11, ww - 28, 1, GOLD);
      // The second line gets what the first did not use up. At 2.5 s 30 characters are due: the
      // French first line takes 21 and the second shows 9.
      const auto [b, rest] = part(second, shown - used);
      p.canvas.text_fitted(b, wx + 14, wy + 11 + P + 4, ww - 28, 1, WHITE);
      // Both lines typed: the prompt mark blinks in the window's corner.
      const bool complete = b.size() == second.size() && a.size() == first.size();
      if (complete && fract(2 * s.clock) < 0.6f)
        p.canvas.push(s.cursors[1], {wx + ww - 18, wy + wh - 13, 8, 8}, gfx::kWhiteColor);
    }
  }
  // Pushed last so that it covers the whole intro, the window included, while it fades out.
  p.canvas.push(black, {0, 0, W, H}, {1, 1, 1, 1 - smooth(t / 0.8f)});
}

}  // namespace

// Forty characters a second from 1.75 s, when the window has opened: 10 at 2 s. Earlier times
// return 0 before the conversion, as a negative number must not become an unsigned one. From 4.6 s
// a count above the length of both lines shows them whole.
std::size_t intro_characters(float t) {
  if (t >= 4.6f) return std::size_t{1000};
  if (t < 1.75f) return 0;
  return static_cast<std::size_t>(std::floor((t - 1.75f) * 40.0f));
}

// A clearly upright window is made 320 units wide, any other holds at least 512 by 384. So 1280 by
// 720 gives min(1.875, 2.5) = 1.875, and 720 by 1280 gives 2.25. Below 0.5 the scale does not go;
// a tiny window then has fewer units, and a size that gives no finite number ends there too.
float screen_scale(float W, float H) {
  const float s = 0.9f * H > W ? W / 320 : std::min(H / 384, W / 512);
  return std::isfinite(s) ? std::max(s, 0.5f) : 0.5f;
}

// The inside of the panel, less one line and 8 units for the name: a panel of 184 by 200 with
// lines of 12 leaves 168 by 164. Under 16 units either way there is no preview, and the negated
// tests also turn away values that are not numbers.
std::optional<Rect> preview_area(Rect panel, float line) {
  const Rect area{panel[0] + 8, panel[1] + 8, panel[2] - 16, panel[3] - 16 - line - 8};
  if (!(area[2] >= 16) || !(area[3] >= 16)) return std::nullopt;
  return area;
}

// The largest 4:3 box in the middle of the area: 168 by 164 gives 168 by 126, moved down by 19.
Rect four_three_box(Rect area) {
  const float w = std::min(area[2], area[3] * 4 / 3);
  const float h = w * 3 / 4;
  return {area[0] + (area[2] - w) / 2, area[1] + (area[3] - h) / 2, w, h};
}

namespace {

// The preview camera, in model units before the characters' scale: the whole
// hero from a little above his waist.
constexpr glm::vec3 kPreviewEye{0.0F, 11.0F, 48.0F};
// The target has the height of the eye, so the camera looks level along the negative z axis.
// Changing one height alone would tilt the view.
constexpr glm::vec3 kPreviewTarget{0.0F, 11.0F, 0.0F};

}  // namespace

// A failed load is stored as an empty entry, so it is not tried again in every frame. Entries are
// found by slot number alone: after a slot's journal changes, its entry must be dropped or the
// former hero keeps turning. The pointer leads into the map and ends with its entry.
hero::Hero* LauncherScreen::preview_model(gfx::GpuDevice& gpu) {
  const std::size_t index = std::min<std::size_t>(cursor[0], SLOT_COUNT - 1);
  if (!slots[index]) return nullptr;
  const auto n = static_cast<std::uint8_t>(index + 1);
  auto it = previews.find(n);
  if (it == previews.end()) {
    auto made = hero::Hero::load(gpu, assets, textures, slots[index]->look);
    it = previews.emplace(n, made ? std::optional<hero::Hero>(std::move(*made)) : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

void LauncherScreen::draw_preview(gfx::GpuDevice& gpu, hero::Hero& model, Rect area, float scale, float W, float H) {
  const float s = hero::hero_scale();
  // The hero is scaled first and then turned about the vertical axis by 0.6 radians a second, a
  // full turn in about 10.5 s.
  const glm::mat4 place =
      glm::scale(glm::rotate(glm::mat4(1.0F), 0.6F * clock, glm::vec3(0, 1, 0)), glm::vec3(s, s, s));
  model.pose(gpu, "stand", model.motion_speed("stand") * clock * 1000.0F / 17.0F, true, place);
  // The area comes in layout units, but the camera works with the window's real size, so it is
  // turned into pixels before the 4:3 box is taken.
  const Rect box = four_three_box({area[0] * scale, area[1] * scale, area[2] * scale, area[3] * scale});
  const auto camera = gfx::figurine_camera(kPreviewEye, kPreviewTarget, s, box, W, H);
  if (!camera) return;
  frame_.view = camera->view;
  frame_.view_proj = camera->view_proj;
  model.draw(frame_, textures, false);
}

// Works out the layout, fills the sprites from back to front, and takes the new pointer zones from
// the same pass, so what can be clicked matches what is seen. The hero's mesh goes into the frame
// before the sprites are appended.
void LauncherScreen::draw(gfx::GpuDevice& gpu) {
  // Old text textures are dropped before the canvas draws its first text of this frame; later,
  // textures already used by this frame's sprites would go with them.
  if (texts_stale_) {
    textures.forget_texts(gpu);
    texts_stale_ = false;
  }
  frame_ = gfx::Frame{};
  frame_.clear = {0.0, 0.0, 0.0};
  sprites_.clear();
  const gfx::Extent size = gpu.size();
  // A window without area, as when minimised, leaves an empty black frame. The zones of the last
  // drawn frame remain, since they are replaced only at the end.
  if (size.width == 0 || size.height == 0) return;
  const auto W = static_cast<float>(size.width), H = static_cast<float>(size.height);
  const float sc = screen_scale(W, H);
  const float w = W / sc, h = H / sc;
  gfx::Sprites& sprites = sprites_;
  gfx::Canvas canvas(sprites, gpu, *font, textures, skin, sc, glyphs.get());
  std::vector<TouchZone> next;
  Painter p{canvas, next, cursors[0]};

  // Under 512 units the picture stands above the tabs and there is no status panel, so no hero is
  // loaded either. In a window 320 wide the picture is 240 by 180, the tabs begin at 196 and the
  // page at 226.
  const bool narrow = w < 512;
  Rect picture, tabs_rect, page, panel{};
  if (narrow) {
    // A tiny window gets empty rectangles rather than negative ones.
    const float pw = std::max(std::min(w - 64, 240.0f), 0.0f);
    picture = {(w - pw) / 2, 8, pw, 0.75f * pw};
    tabs_rect = {8, picture[1] + picture[3] + 8, std::max(w - 16, 0.0f), 26};
    page = {8, tabs_rect[1] + 30, std::max(w - 16, 0.0f), h - 30 - 24 - 4 - (tabs_rect[1] + 30)};
  } else {
    const float col = std::clamp(0.36f * w, 192.0f, 260.0f);
    // The tabs beside the picture; in a window too small for their names
    // there (the smallest ones: texts do not shrink below the font's own
    // size), the tab bar runs over the whole width and the picture and the
    // panel move down under it.
    const bool tabs_across = tab_names_width(p) > w - col - 8 - 16;
    const float top = tabs_across ? 38.0f : 8.0f;
    picture = {8, top, col - 16, (col - 16) * 0.75f};
    panel = {8, picture[1] + picture[3] + 8, col - 16, h - 30 - 4 - (picture[1] + picture[3] + 8)};
    tabs_rect = tabs_across ? Rect{8, 8, w - 16, 26} : Rect{col, 8, w - col - 8, 26};
    page = {col, 38, w - col - 8, h - 30 - 4 - 38};
  }
  page[3] = std::max(page[3], 1.0f);
  panel[3] = std::max(panel[3], 1.0f);
  const Rect hint_rect{8, h - 30, std::max(w - 16, 0.0f), 24};

  // The selected slot's hero turns in the status panel. Sprites are drawn
  // over every mesh, so the pictures behind the panel leave a hole for him.
  // A hero whose model does not load leaves the panel to the slot's summary.
  hero::Hero* model = !narrow && tab == 0 ? preview_model(gpu) : nullptr;
  // Without a hero or enough room this stays empty; the background then gets no hole and the panel
  // shows the text summary.
  const std::optional<Rect> preview = model != nullptr ? preview_area(panel, p.line()) : std::nullopt;

  // Background: the lower picture covering the window at 4:3, tinted, and the shade.
  if (bottom_picture) {
    // Covers the window completely and lets the rest hang over: at 683 by 384 units the picture is
    // 683 by 512 and starts 64 above the top edge.
    const float cover = std::max(w, h * 4 / 3);
    canvas.image_with_hole(*bottom_picture, {(w - cover) / 2, (h - cover * 3 / 4) / 2, cover, cover * 3 / 4},
                           gfx::kFullUv, {0.2f, 0.2f, 0.28f, 1.0f}, preview);
  }
  canvas.image_with_hole(shade, {0, 0.35f * h, w, 0.65f * h}, gfx::kFullUv, {1, 1, 1, 0.75f}, preview);

  if (top_picture) {
    canvas.push(*top_picture, picture, gfx::kWhiteColor);
    canvas.panel({picture[0] - 3, picture[1] - 3, picture[2] + 6, picture[3] + 6}, gfx::kWhiteColor);
  }
  draw_tabs(p, *this, tabs_rect);
  if (!narrow) draw_status(p, *this, panel, preview.has_value());
  switch (tab) {
    case 0: draw_slots(p, *this, page); break;
    case 1: draw_controls(p, *this, page); break;
    case 2: draw_settings(p, *this, page); break;
    case 3: draw_roadmap(p, *this, page); break;
    default: draw_mods(p, *this, page); break;
  }
  // From here on each layer covers the one before: hints, dialog, intro and at last the veil,
  // which has to hide everything while the screen fades.
  draw_hints(p, *this, hint_rect);
  if (dialog) draw_dialog(p, *dialog, page, w, h, clock);
  if (intro != 2) draw_intro(p, *this, w, h, black);
  if (fade > 0) canvas.push(black, {0, 0, w, h}, {1, 1, 1, fade});
  // In a window too small for the pages, pieces without room would come out
  // inside out: they are left out.
  std::erase_if(sprites, [](const gfx::Sprite& s) {
    return !(s.rect[2] >= 0.0f) || !(s.rect[3] >= 0.0f) || !std::isfinite(s.rect[0]) || !std::isfinite(s.rect[1]) ||
           !std::isfinite(s.rect[2]) || !std::isfinite(s.rect[3]);
  });
  zones = std::move(next);
  if (preview) draw_preview(gpu, *model, *preview, sc, W, H);
  gfx::append_sprites(frame_, textures, sprites);
  textures.end_frame(gpu);
}

}  // namespace lumo::launcher_screen
