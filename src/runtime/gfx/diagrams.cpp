/*
 * Paints the gamepad picture on the CPU and pushes diagrams and paragraphs to the canvas as
 * sprites. Shapes given as signed distances are blended into one RGBA image; draw_pad_diagram
 * later lays glows over the pad from a separate spot table in the same pad pixels, so the two
 * tables have to agree. The keyboard runs from a table of rows through draw_key_cap, which asks
 * key_cap_labels for a long and a short text and shows the first that fits. Paragraph counts and
 * draws through the same line breaking, so both see the same lines.
 */
#include "runtime/gfx/diagrams.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "config/tr.hpp"
#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "runtime/input/key_labels.hpp"

namespace lumo::gfx {

namespace {

// Signed distances in pad pixels, negative inside.
struct Disc {
  float cx, cy, r;
  float distance(float x, float y) const { return std::hypot(x - cx, y - cy) - r; }
};

// The half sizes hx and hy exclude the rounding, which adds r on every side. The min term measures
// inside the box, the hypot term outside it, corners included. For {46, 5.5, 9, 2, 3} at (60,
// 5.5), qx = 5 and qy = -2, so the result is 0 + 5 - 3 = 2: the right edge is at 46 + 9 + 3 = 58.
struct RoundedBox {
  float cx, cy, hx, hy, r;
  float distance(float x, float y) const {
    const float qx = std::abs(x - cx) - hx;
    const float qy = std::abs(y - cy) - hy;
    return std::min(std::max(qx, qy), 0.0f) + std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) - r;
  }
};

// A union of primitives with its colour.
struct PadShape {
  std::vector<Disc> discs;
  std::vector<RoundedBox> boxes;
  Rgb color;

  float distance(float x, float y) const {
    // Infinity is the neutral start of the minimum; a shape without primitives keeps it and covers
    // no pixel.
    float d = INFINITY;
    for (const auto& disc : discs) d = std::min(d, disc.distance(x, y));
    for (const auto& box : boxes) d = std::min(d, box.distance(x, y));
    return d;
  }
};

// Ordered back to front, because build_pad_image paints each shape over those before it. The body
// comes twice, with radius 24 and then 22.5 on top, which leaves a rim 1.5 pad pixels wide.
std::vector<PadShape> pad_shapes() {
  const auto body = [](float r) { return PadShape{{{40, 72, r}, {136, 72, r}}, {{88, 42, 48, 3, r}}, {}}; };
  PadShape outline = body(24);
  outline.color = {128, 140, 176};
  PadShape inside = body(22.5f);
  inside.color = {46, 54, 80};
  return {
      {{}, {{46, 5.5f, 9, 2, 3}, {130, 5.5f, 9, 2, 3}}, {64, 72, 96}},  // rear triggers
      {{}, {{46, 13, 14, 1, 4}, {130, 13, 14, 1, 4}}, {92, 102, 132}},  // shoulder buttons
      outline,
      inside,
      {{}, {{52, 50, 3, 10, 2}, {52, 50, 10, 3, 2}}, {22, 26, 40}},                  // direction pad
      {{{66, 65, 9}, {110, 65, 9}}, {}, {22, 26, 40}},                               // stick wells
      {{{66, 65, 6}, {110, 65, 6}}, {}, {60, 68, 92}},                               // sticks
      {{}, {{78.5f, 40.5f, 2, 0, 2.5f}, {97.5f, 40.5f, 2, 0, 2.5f}}, {22, 26, 40}},  // select, start
      {{{88, 28, 4.5f}}, {}, {200, 205, 220}},                                       // mode
      {{{124, 57, 5.5f}}, {}, {96, 176, 96}},                                        // bottom face button
      {{{135, 46, 5.5f}}, {}, {206, 88, 88}},                                        // right
      {{{113, 46, 5.5f}}, {}, {86, 128, 210}},                                       // left
      {{{124, 35, 5.5f}}, {}, {216, 186, 76}},                                       // top
  };
}

struct NamedSpot {
  std::string_view name;
  PadSpot spot;
};

// The centres repeat those of pad_shapes, so a button moved there has to move here too. Face
// button radii are 1 larger than the painted discs (6.5 against 5.5), which lets the glow show
// around them.
constexpr std::array<NamedSpot, 17> kPadButtonSpots{{
    {"South", {124, 57, 6.5f}},
    {"East", {135, 46, 6.5f}},
    {"West", {113, 46, 6.5f}},
    {"North", {124, 35, 6.5f}},
    {"LeftTrigger", {46, 13, 8}},
    {"RightTrigger", {130, 13, 8}},
    {"LeftTrigger2", {46, 4, 7}},
    {"RightTrigger2", {130, 4, 7}},
    {"Select", {78.5f, 40.5f, 5}},
    {"Start", {97.5f, 40.5f, 5}},
    {"Mode", {88, 28, 5.5f}},
    {"LeftThumb", {66, 65, 10}},
    {"RightThumb", {110, 65, 10}},
    {"DPadUp", {52, 41, 5.5f}},
    {"DPadDown", {52, 59, 5.5f}},
    {"DPadLeft", {43, 50, 5.5f}},
    {"DPadRight", {61, 50, 5.5f}},
}};

struct KeySlot {
  std::string_view name;  // empty: a gap
  float width;            // key units
};

// The widths of each row, gaps included, add up to 15 units, the number draw_keyboard divides by;
// a row with another sum would end short of the right edge or run past it. ArrowDown has no slot,
// since it shares the one of ArrowUp. The table is built on the first call and then reused.
const std::array<std::vector<KeySlot>, 6>& keyboard_rows() {
  static const std::array<std::vector<KeySlot>, 6> rows{{
      {{"Escape", 1},
       {"", 1},
       {"F1", 1},
       {"F2", 1},
       {"F3", 1},
       {"F4", 1},
       {"", 0.5f},
       {"F5", 1},
       {"F6", 1},
       {"F7", 1},
       {"F8", 1},
       {"", 0.5f},
       {"F9", 1},
       {"F10", 1},
       {"F11", 1},
       {"F12", 1}},
      {{"Backquote", 1},
       {"Digit1", 1},
       {"Digit2", 1},
       {"Digit3", 1},
       {"Digit4", 1},
       {"Digit5", 1},
       {"Digit6", 1},
       {"Digit7", 1},
       {"Digit8", 1},
       {"Digit9", 1},
       {"Digit0", 1},
       {"Minus", 1},
       {"Equal", 1},
       {"Backspace", 2}},
      {{"Tab", 1.5f},
       {"KeyQ", 1},
       {"KeyW", 1},
       {"KeyE", 1},
       {"KeyR", 1},
       {"KeyT", 1},
       {"KeyY", 1},
       {"KeyU", 1},
       {"KeyI", 1},
       {"KeyO", 1},
       {"KeyP", 1},
       {"BracketLeft", 1},
       {"BracketRight", 1},
       {"Backslash", 1.5f}},
      {{"CapsLock", 1.75f},
       {"KeyA", 1},
       {"KeyS", 1},
       {"KeyD", 1},
       {"KeyF", 1},
       {"KeyG", 1},
       {"KeyH", 1},
       {"KeyJ", 1},
       {"KeyK", 1},
       {"KeyL", 1},
       {"Semicolon", 1},
       {"Quote", 1},
       {"Enter", 2.25f}},
      {{"ShiftLeft", 2.25f},
       {"KeyZ", 1},
       {"KeyX", 1},
       {"KeyC", 1},
       {"KeyV", 1},
       {"KeyB", 1},
       {"KeyN", 1},
       {"KeyM", 1},
       {"Comma", 1},
       {"Period", 1},
       {"Slash", 1},
       {"ShiftRight", 2.75f}},
      {{"ControlLeft", 1.5f},
       {"AltLeft", 1.5f},
       {"Space", 6},
       {"AltRight", 1.5f},
       {"ControlRight", 1.5f},
       {"ArrowLeft", 1},
       {"ArrowUp", 1},
       {"ArrowRight", 1}},
  }};
  return rows;
}

// Keys whose label depends on the layout but whose names lack the "Key" or "Digit" prefix that
// key_cap_labels tests for.
constexpr std::array<std::string_view, 11> kPunctuationKeys{"Backquote",    "Minus",     "Equal",     "BracketLeft",
                                                            "BracketRight", "Backslash", "Semicolon", "Quote",
                                                            "Comma",        "Period",    "Slash"};

std::uint8_t byte_of(float v) { return core::saturating_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

Image build_pad_image() {
  const auto shapes = pad_shapes();
  Image image{kPadImageWidth, kPadImageHeight,
              std::vector<std::uint8_t>(std::size_t{kPadImageWidth} * kPadImageHeight * 4)};
  for (std::uint32_t i = 0; i < kPadImageHeight; ++i) {
    // Samples at the pixel's centre: row 0 gives 0.125 and row 399 gives 99.875 pad pixels.
    const float py = (static_cast<float>(i) + 0.5f) * 0.25f;
    for (std::uint32_t j = 0; j < kPadImageWidth; ++j) {
      const float px = (static_cast<float>(j) + 0.5f) * 0.25f;
      std::array<float, 3> premultiplied{};
      float alpha = 0.0f;
      for (const auto& shape : shapes) {
        // Coverage of the pixel: the factor 4 turns pad pixels into image pixels, so an edge fades
        // over one image pixel. A distance of -0.125 gives 1, 0 gives 0.5 and 0.125 gives 0.
        const float c = std::clamp(0.5f - 4.0f * shape.distance(px, py), 0.0f, 1.0f);
        if (!(c > 0.0f)) continue;
        for (std::size_t k = 0; k < 3; ++k)
          premultiplied[k] = c * (static_cast<float>(shape.color[k]) / 255.0f) + (1.0f - c) * premultiplied[k];
        // The same "over" blend as for the colours: two layers of coverage 0.5 give 0.5, then
        // 0.75.
        alpha += (1.0f - alpha) * c;
      }
      const std::size_t at = (std::size_t{i} * kPadImageWidth + j) * 4;
      // The blend leaves colours multiplied by alpha; dividing stores them straight, so a half
      // covered edge keeps its shape's full colour. The small floor avoids 0 / 0 where nothing was
      // painted, and such pixels end up all zero.
      for (std::size_t k = 0; k < 3; ++k)
        image.rgba[at + k] = byte_of(std::min(premultiplied[k] / std::max(alpha, 0.000001f), 1.0f) * 255.0f);
      image.rgba[at + 3] = byte_of(alpha * 255.0f);
    }
  }
  return image;
}

std::optional<PadSpot> pad_button_spot(std::string_view button) {
  for (const auto& s : kPadButtonSpots) {
    if (s.name == button) return s.spot;
  }
  return std::nullopt;
}

void draw_pad_diagram(Canvas& canvas, float x, float y, float width, std::span<const std::string> bound_buttons,
                      double time) {
  const float s = width / 176.0f;
  const WindowSkin& skin = canvas.skin();
  canvas.push(skin.pad, {x, y, 176 * s, 100 * s}, kWhiteColor);
  // Swings between 0.65 and 1, so a glow does not vanish; the absolute value makes it repeat every
  // π / 4 s, about 0.79 s.
  const auto pulse = static_cast<float>(std::abs(std::sin(4.0 * time)) * 0.35 + 0.65);
  for (const auto& name : bound_buttons) {
    const auto spot = pad_button_spot(name);
    if (!spot) continue;
    const auto [cx, cy, r] = *spot;
    // A wide faint halo goes first and the bright core second. At s = 1 South (radius 6.5) gets a
    // halo 23.4 wide and a core 13 wide, both centred on (124, 57).
    canvas.push(skin.disc, {x + (cx - 1.8f * r) * s, y + (cy - 1.8f * r) * s, 3.6f * r * s, 3.6f * r * s},
                linear_color({255, 240, 190}, 0.45f * pulse));
    canvas.push(skin.disc, {x + (cx - r) * s, y + (cy - r) * s, 2 * r * s, 2 * r * s},
                linear_color({255, 250, 225}, pulse));
  }
}

float draw_keyboard(Canvas& canvas, float x, float y, float width, std::span<const std::string> bound_keys,
                    bool azerty) {
  // With a width of 300, u is 20 and a cap is 17 high, leaving 3 between rows. The returned 120
  // includes that gap below the last row.
  const float u = width / 15.0f;
  const float kh = 0.85f * u;
  for (std::size_t k = 0; k < keyboard_rows().size(); ++k) {
    const float top = y + static_cast<float>(k) * u;
    float left = x;
    for (const auto& [name, w] : keyboard_rows()[k]) {
      // One slot holds two half-height caps with 0.6 between them: for kh = 17 they cover 0 to 8.2
      // and 8.8 to 17.
      if (name == "ArrowUp") {
        draw_key_cap(canvas, bound_keys, azerty, "ArrowUp", {left + 0.5f, top, w * u - 1, kh / 2 - 0.3f});
        draw_key_cap(canvas, bound_keys, azerty, "ArrowDown",
                     {left + 0.5f, top + kh / 2 + 0.3f, w * u - 1, kh / 2 - 0.3f});
      } else if (!name.empty()) {
        draw_key_cap(canvas, bound_keys, azerty, name, {left + 0.5f, top, w * u - 1, kh});
      }
      // Gaps advance the pen as well; they only draw no cap.
      left += w * u;
    }
  }
  return 6 * u;
}

std::pair<std::string, std::string> key_cap_labels(std::string_view name, bool azerty) {
  const auto same = [](std::string_view label) { return std::pair{std::string(label), std::string(label)}; };
  const auto tr = [](std::string_view text) { return std::string(config::tr(text)); };
  if (name == "Escape") return {"Esc", tr("Ec")};
  // F1 to F9 use their name for both labels, and F10 to F12 shorten to the bare number. Other
  // names made of F and digits, such as F0 or F13, get no label.
  if (name.size() >= 2 && name[0] == 'F' &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (name == "F10" || name == "F11" || name == "F12") return {std::string(name), std::string(name.substr(1))};
    if (name.size() == 2 && name[1] != '0') return same(name);
    return {};
  }
  // The only labels that depend on `azerty`; the remaining keys have the same ones in either
  // layout.
  if (name.starts_with("Key") || name.starts_with("Digit") ||
      std::find(kPunctuationKeys.begin(), kPunctuationKeys.end(), name) != kPunctuationKeys.end())
    return same(input::key_label(name, azerty));
  if (name == "Backspace") return {tr("Retour"), "<-"};
  if (name == "Tab") return same("Tab");
  if (name == "CapsLock") return {tr("Verr"), tr("Vr")};
  if (name == "Enter") return {tr("Entrée"), tr("Ent")};
  if (name == "ShiftLeft" || name == "ShiftRight") return same(tr("Maj"));
  if (name == "ControlLeft" || name == "ControlRight") return {"Ctrl", "Ct"};
  if (name == "AltLeft") return same("Alt");
  if (name == "AltRight") return {"AltGr", "AGr"};
  if (name == "Space") return {tr("Espace"), tr("Esp")};
  if (name == "ArrowUp") return same("^");
  if (name == "ArrowDown") return same("v");
  if (name == "ArrowLeft") return same("<");
  if (name == "ArrowRight") return same(">");
  return {};
}

// `name` has to match an entry of `bound_keys` exactly. The cap is drawn even when its label is
// not.
void draw_key_cap(Canvas& canvas, std::span<const std::string> bound_keys, bool azerty, std::string_view name,
                  Rect rect) {
  const bool bound = std::find(bound_keys.begin(), bound_keys.end(), name) != bound_keys.end();
  const auto [x, y, w, h] = rect;
  const TexId white = canvas.skin().white;
  // The border is a full rectangle whose middle the smaller second one covers, leaving 0.6 visible
  // on each side.
  canvas.push(white, rect, linear_color(bound ? Rgb{255, 232, 150} : Rgb{92, 100, 132}));
  canvas.push(white, {x + 0.6f, y + 0.6f, w - 1.2f, h - 1.2f},
              linear_color(bound ? Rgb{242, 190, 72} : Rgb{24, 28, 50}));

  const float scale = canvas.scale();
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;  // no text size at scale 0
  const Rgb label_color = bound ? Rgb{40, 26, 0} : Rgb{200, 205, 225};
  // Text size is a whole multiplier of at least 1, and th is the resulting height back in layout
  // units. At scale 3, 1.5 rounds to 2 and th is 2 * 12 / 3 = 8.
  const std::uint32_t px = std::max(core::saturating_cast<std::uint32_t>(std::round(6.0f * scale / 12.0f)), 1u);
  const float th = static_cast<float>(px) * 12.0f / scale;
  const auto [full, short_label] = key_cap_labels(name, azerty);
  // The full label has priority; if the short one is too wide as well, the cap stays blank.
  for (const std::string& label : {full, short_label}) {
    if (label.empty()) continue;
    // The label's colour does not change its width: measuring with the texture
    // that is then drawn spares a second one.
    const float width = static_cast<float>(canvas.textures().get(canvas.text_tex(label, 0, label_color)).width) / scale;
    // Allows one window pixel beyond w - 1: at scale 2 a cap 19 wide takes a label of up to 18.5.
    if (width <= w - 1 + 1 / scale) {
      canvas.text(label, x + w / 2, y + (h - th) / 2, 0, label_color, Align::kCenter, 1.0f);
      return;
    }
  }
}

namespace {

// The lines with every line wider than `width` (a word with no space in it,
// such as a long path) broken between its characters, each piece as long as
// fits.
std::vector<std::string> broken_lines(const Canvas& canvas, std::vector<std::string> lines, float width) {
  std::vector<std::string> out;
  for (std::string& line : lines) {
    if (canvas.text_width(line, 1) <= width) {
      out.push_back(std::move(line));
      continue;
    }
    std::string piece;
    float used = 0.0f;
    for (const char32_t c : core::code_points(line)) {
      std::string one;
      core::append_utf8(one, c);
      const float w = canvas.text_width(one, 1);
      // A new piece starts only if the current one has a character, so a character wider than
      // `width` gets a line of its own instead of leaving an empty one before it. With characters
      // 6 wide and a width of 20, seven of them split into 3, 3 and 1.
      if (!piece.empty() && used + w > width) {
        out.push_back(std::move(piece));
        // A moved-from string has unspecified contents, so it must be emptied before reuse.
        piece.clear();
        used = 0.0f;
      }
      piece += one;
      used += w;
    }
    out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

// Ignores any `bottom`: a draw that is cut short shows fewer lines than this.
std::size_t Paragraph::lines(Canvas& canvas, std::string_view text) const {
  return broken_lines(canvas, canvas.wrap(text, 1, width), width).size();
}

float Paragraph::draw(Canvas& canvas, std::string_view text, float top, Rgb color, std::optional<float> bottom) const {
  auto lines = broken_lines(canvas, canvas.wrap(text, 1, width), width);
  // With a bottom, only the lines that end above it; the last of them says that more followed.
  bool cut = false;
  if (bottom && line_height > 0.0f) {
    // The small addend keeps a line that fits exactly from being lost to float rounding. From top
    // 10 to bottom 46 with lines of 12, room is 3.
    const float room = std::floor((*bottom - top) / line_height + 1e-3f);
    // The cap at 1e6 keeps the conversion to an integer in range. With no room, or NaN, nothing is
    // drawn, not even the "…", and `top` is returned.
    const std::size_t fit = room > 0.0f ? static_cast<std::size_t>(std::min(room, 1e6f)) : 0;
    cut = fit < lines.size();
    if (cut) lines.resize(fit);
  }
  const float scale = canvas.scale();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const float y = top + static_cast<float>(n) * line_height;
    // Tested before the empty-line skip, so the mark appears even when the last kept line is
    // blank.
    if (cut && n + 1 == lines.size()) {
      canvas.text_fitted(lines[n] + "…", left, y, width, 1, color);
      continue;
    }
    // A blank line needs no texture but keeps its height, as y comes from the index.
    if (lines[n].empty()) continue;
    const TexId tex = canvas.text_tex(lines[n], 1, color);
    const auto& t = canvas.textures().get(tex);
    // Sprites are in window pixels: the position is rounded to whole pixels and the size is the
    // texture's own, so texels line up with pixels and the text stays sharp.
    canvas.sprites().push_back(Sprite{
        tex,
        {std::round(left * scale), std::round(y * scale), static_cast<float>(t.width), static_cast<float>(t.height)},
        kWhiteColor,
        kFullUv});
  }
  return top + line_height * static_cast<float>(lines.size());
}

}  // namespace lumo::gfx
