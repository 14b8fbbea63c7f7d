/*
 * Turns touches into pad input and draws the pad. Each finger is given a role when it lands, kept
 * in touches_ until it lifts or the touches are cleared; moving it changes its position and, among
 * the face buttons, its zone. Once per frame feed turns these records into buttons, stick and
 * drag, and sprites draws from the same records. All positions depend on the unit k_ set by
 * layout, so handle_event and update both run layout before they use the zones.
 */
#include "runtime/input/touch_pad.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "core/checked.hpp"

namespace lumo::input {
namespace {

using Color = std::array<float, 4>;

struct ZoneSpec {
  std::string_view label;
  Button button;
  bool circle;
};

// The index is shared with zones_ in layout and with the labels in Graphics, so the three must
// keep one order. The code also relies on positions: 0 to 3 are the face buttons, between which a
// finger may slide, and 5 is the right shoulder, counted in right_inset.
constexpr std::array<ZoneSpec, TouchPad::ZONES> ZONE_SPECS{{
    {"A", Button::South, true},
    {"B", Button::East, true},
    {"X", Button::North, true},
    {"Y", Button::West, true},
    {"L", Button::LeftTrigger, false},
    {"R", Button::RightTrigger, false},
    {"SELECT", Button::Select, false},
    {"START", Button::Start, false},
}};

constexpr Color IDLE{0.16f, 0.18f, 0.32f, 0.45f};
constexpr Color HELD{0.95f, 0.78f, 0.32f, 0.6f};
constexpr Color RING{1.0f, 1.0f, 1.0f, 0.55f};
constexpr Color STICK_RING{1.0f, 1.0f, 1.0f, 0.45f};
constexpr Color KNOB_USED{0.95f, 0.78f, 0.32f, 0.7f};
constexpr Color KNOB_IDLE{0.85f, 0.85f, 0.95f, 0.45f};

// A stick vector this short counts as centred.
constexpr float STICK_DEAD = 0.15f;
// Stick directions press above ON and let go below OFF.
constexpr float DIR_ON = 0.55f;
// Between the two limits a direction keeps its state: at 0.45 it stays pressed if it was pressed
// and stays released if it was not, so a trembling finger does not make it flicker.
constexpr float DIR_OFF = 0.35f;

float length(glm::vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A window measure as the layout takes it: finite and not negative.
float measure(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

gfx::Sprite quad(gfx::TexId tex, float cx, float cy, float hw, float hh, Color color) {
  return gfx::Sprite{.tex = tex, .rect = {cx - hw, cy - hh, 2 * hw, 2 * hh}, .color = color, .uv = gfx::kFullUv};
}

}  // namespace

std::string_view touch_mode_name(config::TouchMode mode) {
  switch (mode) {
    case config::TouchMode::Auto: return "Automatique";
    case config::TouchMode::Always: return "Toujours";
    case config::TouchMode::Never: return "Jamais";
  }
  return "Automatique";
}

gfx::Image shape_image(std::uint32_t width, std::uint32_t height, float radius, bool ring) {
  gfx::Image img{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255)};
  const float cx = static_cast<float>(width) / 2;
  const float cy = static_cast<float>(height) / 2;
  // A 192 × 96 image with radius 48 has cx = 96 and so a half axis of 48; a 128 × 128 one with
  // radius 64 has none and becomes a circle.
  const float straight = std::max(cx - radius, 0.0f);  // half length of the capsule's axis
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Distances are taken at pixel centres, hence the 0.5. Beside the straight part ax is 0, so
      // only the vertical distance counts there.
      const float ax = std::max(std::fabs(static_cast<float>(x) + 0.5f - cx) - straight, 0.0f);
      const float dy = static_cast<float>(y) + 0.5f - cy;
      const float d = std::sqrt(ax * ax + dy * dy);
      // With radius 64 the filled shape is opaque up to d = 62.5 and gone at 63.5. The ring is
      // centred on d = 60: opaque from 57.5 to 62.5, gone at 56.5 and 63.5.
      const float a = ring ? 1.0f - std::max(std::fabs(d - (radius - 4.0f)) - 2.5f, 0.0f) : radius - 1.0f - d + 0.5f;
      img.rgba[(std::size_t{y} * width + x) * 4 + 3] =
          core::saturating_cast<std::uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f);
    }
  }
  return img;
}

TouchPad::TouchPad(config::TouchMode mode, bool shown, bool forced)
    : mode_(mode), visible_(shown || forced), forced_(forced) {}

TouchPad TouchPad::create(bool not_desktop) {
  const char* env = std::getenv("LUMO_TOUCH");
  const bool forced = env && std::strcmp(env, "1") == 0;
  TouchPad pad(config::Settings::load().touch, not_desktop, forced);
  fmt::print("lumo : manette tactile {} ({})\n",
             pad.visible_ ? "visible"
                          : "cach\xC3\xA9"
                            "e",
             touch_mode_name(pad.mode_));
  std::fflush(stdout);
  return pad;
}

bool TouchPad::active() const {
  // Also true before the first layout, as k_ starts at 0. The divisions by k_ in feed rely on this
  // check.
  if (k_ <= 0) return false;  // a minimised window: no size to lay the pad out in
  return mode_ == config::TouchMode::Always || (mode_ == config::TouchMode::Auto && visible_);
}

void TouchPad::layout(float width, float height, float scale) {
  width = measure(width);
  height = measure(height);
  scale = measure(scale);
  // The sizes have been through measure, so none is NaN, which would never compare equal and would
  // rebuild the zones on each call. The empty test lets the first layout through.
  if (!zones_.empty() && width == width_ && height == height_ && scale == scale_) return;
  width_ = width;
  height_ = height;
  scale_ = scale;
  // The pad shrinks in low windows. At scale 1 a height of 720 gives 2.51, capped to k = 1, while
  // a height of 200 gives 120 / 172, about 0.7. A zero scale is kept out of the division.
  k_ = scale > 0 ? std::min(1.0f, 0.6f * height / (172.0f * scale)) * scale : 0.0f;
  const float k = k_, w = width, h = height;
  // The face buttons form a diamond around (w - 106k, h - 106k), each 56k from its centre: A
  // right, B below, X above, Y left.
  zones_ = {
      {w - 50 * k, h - 106 * k, 30 * k, 30 * k},
      {w - 106 * k, h - 50 * k, 30 * k, 30 * k},
      {w - 106 * k, h - 162 * k, 30 * k, 30 * k},
      {w - 162 * k, h - 106 * k, 30 * k, 30 * k},
      {58 * k, 40 * k, 38 * k, 20 * k},
      {w - 58 * k, 40 * k, 38 * k, 20 * k},
      {w / 2 - 44 * k, h - 34 * k, 36 * k, 14 * k},
      {w / 2 + 44 * k, h - 34 * k, 36 * k, 14 * k},
  };
}

std::optional<std::size_t> TouchPad::hit(glm::vec2 p) const {
  // Each zone accepts touches 8k beyond its edges, and circles are tested as boxes too. The
  // widened boxes of A and B overlap at a corner; the lower index wins there, so A gets the touch.
  const float margin = 8 * k_;
  for (std::size_t i = 0; i < zones_.size(); ++i) {
    const PadZone& z = zones_[i];
    if (std::fabs(p.x - z.cx) <= z.hw + margin && std::fabs(p.y - z.cy) <= z.hh + margin) return i;
  }
  return std::nullopt;
}

bool TouchPad::over_pad(glm::vec2 p) const { return active() && hit(p).has_value(); }

float TouchPad::right_inset() const {
  if (!active() || zones_.empty()) return 0;
  float left = std::numeric_limits<float>::max();
  // Takes the leftmost edge of the zones on the right, touch margin included. Y reaches furthest,
  // 162k + 30k + 8k, so the inset is 200k.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u}) left = std::min(left, zones_[i].cx - zones_[i].hw - 8 * k_);
  return std::max(width_ - left, 0.0f);
}

// start gives the stick and the drag to one finger at a time, so the first match is the only one
// for those kinds. The pointer is valid until that touch is erased.
const TouchPad::Touch* TouchPad::find(Kind kind) const {
  for (const auto& [id, t] : touches_)
    if (t.kind == kind) return &t;
  return nullptr;
}

void TouchPad::start(std::uint64_t id, glm::vec2 p) {
  visible_ = true;
  // This must come before the find calls below, or the finger's old stick or drag record would
  // keep it from taking that role again.
  touches_.erase(id);  // a second start of the same finger replaces its record
  Touch t;
  t.at = p;
  // Zones are tested first, so a pad button lying over the game's screen still gets its touch.
  // After the screen, the left 45 % of the window goes to the stick and the rest to the drag.
  const std::optional<std::size_t> zone = hit(p);
  const bool on_screen = screen_ && p.x >= screen_->x && p.x < screen_->x + screen_->w && p.y >= screen_->y;
  if (zone) {
    t.kind = Kind::Button;
    t.zone = *zone;
  } else if (on_screen && p.y < screen_->y + screen_->h) {
    t.kind = Kind::Ignored;  // the game's touch screen has it
  } else if (p.x < 0.45f * width_) {
    // A second finger on this side keeps the default kind, Ignored, and does not disturb the
    // stick.
    if (!find(Kind::Stick)) {
      const float edge = 82 * k_;
      t.kind = Kind::Stick;
      // The centre stays 82k from the left, top and bottom edges: 56k for the ring plus 26k for
      // the knob. Only the centre is moved, not the finger's position, so with k = 1 a touch at x
      // = 54 has its centre at 82 and starts half pushed to the left.
      t.start = {std::max(p.x, edge), std::clamp(p.y, edge, std::max(edge, height_ - edge))};
    }
  } else if (!find(Kind::Drag)) {
    t.kind = Kind::Drag;
    t.start = p;
  }
  touches_[id] = t;
}

void TouchPad::move(std::uint64_t id, glm::vec2 p) {
  const auto it = touches_.find(id);
  // Ends here for a finger with no record, such as the mouse moving with its button up.
  if (it == touches_.end()) return;
  Touch& t = it->second;
  if (t.kind == Kind::Button && t.zone < 4) {
    // A finger slides across the face buttons, but not off them onto another control.
    if (const std::optional<std::size_t> zone = hit(p); zone && *zone < 4) t.zone = *zone;
  }
  t.at = p;
}

void TouchPad::handle_event(const TouchPadEvent& event, float width, float height, float scale) {
  if (mode_ == config::TouchMode::Never) return;
  // A point that is no number would poison every position derived from it.
  if (!std::isfinite(event.at.x) || !std::isfinite(event.at.y)) return;
  layout(width, height, scale);
  switch (event.kind) {
    // Without this a control held at that moment would stay held if its release never reached the
    // window.
    case TouchPadEvent::Kind::FocusLost: touches_.clear(); break;
    case TouchPadEvent::Kind::CursorMoved:
      if (forced_) {
        // Remembered because a left-button event made by left_button carries no position; the
        // press starts at the last cursor point.
        mouse_ = event.at;
        move(MOUSE, mouse_);
      }
      break;
    case TouchPadEvent::Kind::LeftButton:
      if (!forced_) break;
      if (event.pressed)
        start(MOUSE, mouse_);
      else
        touches_.erase(MOUSE);
      break;
    case TouchPadEvent::Kind::Touch:
      switch (event.phase) {
        case TouchPhase::Started: start(event.id, event.at); break;
        case TouchPhase::Moved: move(event.id, event.at); break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: touches_.erase(event.id); break;
      }
      break;
    case TouchPadEvent::Kind::Other: break;
  }
}

void TouchPad::feed(Input& input) {
  if (!active()) {
    // Dropping the records and sending an empty state releases whatever was held when the pad
    // became inactive.
    touches_.clear();
    directions_.clear();
    input.set_touch_pad({}, {0, 0}, 0);
    return;
  }
  glm::vec2 stick{0, 0};
  if (const Touch* s = find(Kind::Stick)) {
    const glm::vec2 d = s->at - s->start;
    // Full deflection is 56k, and y is flipped because window y grows downwards. With k = 1, 28
    // pixels up gives (0, 0.5).
    stick = {d.x / (56 * k_), -d.y / (56 * k_)};
    const float len = length(stick);
    if (len > 1) stick /= len;
    if (len <= STICK_DEAD) stick = {0, 0};
  }
  const auto step = [&](Button b, bool on, bool off) {
    if (on) directions_.insert(b);
    if (off) directions_.erase(b);
  };
  // A full diagonal gives about 0.71 on both axes and presses two directions. With no finger on
  // the stick the vector is zero, which is inside every release limit, so all four let go.
  step(Button::DPadRight, stick.x > DIR_ON, stick.x < DIR_OFF);
  step(Button::DPadLeft, stick.x<-DIR_ON, stick.x> - DIR_OFF);
  step(Button::DPadUp, stick.y > DIR_ON, stick.y < DIR_OFF);
  step(Button::DPadDown, stick.y<-DIR_ON, stick.y> - DIR_OFF);

  // A copy, so that zone buttons last for this frame only while directions_ carries over to the
  // next.
  ButtonSet buttons = directions_;
  for (const auto& [id, t] : touches_)
    if (t.kind == Kind::Button) buttons.insert(ZONE_SPECS[t.zone].button);
  float drag = 0;
  // Moving the finger left gives a positive drag, full at 48k: with k = 1, 24 pixels left gives
  // 0.5.
  if (const Touch* d = find(Kind::Drag)) drag = std::clamp(-(d->at.x - d->start.x) / (48 * k_), -1.0f, 1.0f);
  input.set_touch_pad(buttons, stick, drag);
}

void TouchPad::update(gfx::GpuDevice& gpu, gfx::Textures& textures, const gfx::Font& font, float scale) {
  const gfx::Extent size = gpu.size();
  layout(static_cast<float>(size.width), static_cast<float>(size.height), scale);
  // active depends on the k_ that layout has just set, so the order matters. Once made, the
  // textures are kept and later calls stop here.
  if (!active() || graphics_) return;
  Graphics g;
  g.circle = textures.add(gpu, shape_image(128, 128, 64, false), true);
  g.circle_ring = textures.add(gpu, shape_image(128, 128, 64, true), true);
  g.pill = textures.add(gpu, shape_image(192, 96, 48, false), true);
  g.pill_ring = textures.add(gpu, shape_image(192, 96, 48, true), true);
  for (std::size_t i = 0; i < ZONES; ++i) {
    gfx::Image label = font.render(ZONE_SPECS[i].label, 32, {255, 255, 255});
    // Taken before the image is moved away below. The 1 prevents a division by zero, and an empty
    // label gets aspect 0, which sprites skips.
    g.aspects[i] = static_cast<float>(label.width) / static_cast<float>(std::max<std::uint32_t>(label.height, 1));
    g.labels[i] = textures.add(gpu, std::move(label), !font.is_bitmap());
  }
  graphics_ = g;
}

gfx::Sprites TouchPad::sprites() const {
  gfx::Sprites out;
  if (!active() || !graphics_ || zones_.size() != ZONES) return out;
  const Graphics& g = *graphics_;
  std::array<bool, ZONES> held{};
  for (const auto& [id, t] : touches_)
    if (t.kind == Kind::Button) held[t.zone] = true;
  for (std::size_t i = 0; i < ZONES; ++i) {
    const PadZone& z = zones_[i];
    const bool circle = ZONE_SPECS[i].circle;
    out.push_back(quad(circle ? g.circle : g.pill, z.cx, z.cy, z.hw, z.hh, held[i] ? HELD : IDLE));
    out.push_back(quad(circle ? g.circle_ring : g.pill_ring, z.cx, z.cy, z.hw, z.hh, RING));
    const float aspect = g.aspects[i];
    if (aspect > 0) {
      const float s = i <= 5 ? 1.1f * z.hh : z.hh;
      // The label takes at most 80 % of the zone's width, and its height follows from the width to
      // keep its proportions. For SELECT at k = 1 an aspect of 5 would want 70 pixels: it is cut
      // to 57.6 wide and 11.5 high.
      const float w = std::min(1.6f * z.hw, s * aspect);
      out.push_back(quad(g.labels[i], z.cx, z.cy, w / 2, w / aspect / 2, {1, 1, 1, held[i] ? 1.0f : 0.8f}));
    }
  }
  const Touch* stick = find(Kind::Stick);
  // With no finger down the stick rests 88k from the left and bottom edges.
  const glm::vec2 base = stick ? stick->start : glm::vec2{88 * k_, height_ - 88 * k_};
  glm::vec2 offset = stick ? stick->at - stick->start : glm::vec2{0, 0};
  // The drawn knob stops at the ring, the same 56k at which feed reaches full deflection, however
  // far the finger goes.
  if (const float len = length(offset); len > 56 * k_) offset *= 56 * k_ / len;
  const glm::vec2 knob = base + offset;
  const bool used = stick || knob != base;
  out.push_back(quad(g.circle, base.x, base.y, 56 * k_, 56 * k_, {0.16f, 0.18f, 0.32f, used ? 0.45f : 0.3f}));
  out.push_back(quad(g.circle_ring, base.x, base.y, 56 * k_, 56 * k_, STICK_RING));
  out.push_back(quad(g.circle, knob.x, knob.y, 26 * k_, 26 * k_, used ? KNOB_USED : KNOB_IDLE));
  return out;
}

bool TouchPad::hide_after(std::span<const Key> keys, std::span<const Button> buttons, bool pad_activity) {
  if (keys.empty() && buttons.empty() && !pad_activity) return false;
  // A finger still down keeps the pad, since hiding it would make the next feed drop that touch.
  if (mode_ != config::TouchMode::Auto || !visible_ || forced_ || !touches_.empty()) return false;
  visible_ = false;
  std::string key_list, button_list;
  for (Key k : keys) key_list += fmt::format("{}{}", key_list.empty() ? "" : ", ", key_name(k));
  for (Button b : buttons) button_list += fmt::format("{}{}", button_list.empty() ? "" : ", ", button_name(b));
  fmt::print(
      "lumo : manette tactile cach\xC3\xA9"
      "e (touches [{}], boutons [{}])\n",
      key_list, button_list);
  std::fflush(stdout);
  return true;
}

}  // namespace lumo::input
