/*
 * Places pictures on screen by projecting world points to window pixels and sizing a rectangle
 * around the result. The draw methods look an entry up by id and give nothing when it is unknown,
 * has no textures, or a point cannot be projected. Those checks come before `step_frame`, so an
 * animation does not advance on a call that draws nothing, and they make it valid to dereference
 * `shown_texture`. `d_sheet` stands apart: it fills a cache owned by the caller and touches no
 * entry.
 */
#include "runtime/gfx/anchored_sprites.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include "formats/spr.hpp"
#include "runtime/assets.hpp"

namespace lumo::gfx {

namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Normalised device coordinates to window pixels.
std::array<float, 2> to_pixels(float x, float y, Extent screen) {
  // The y axis turns over, since device y points up and window y down: on a 400 × 240 screen,
  // (0.5, 0.5) gives pixel (300, 60).
  return {(x + 1) / 2 * static_cast<float>(screen.width), (1 - y) / 2 * static_cast<float>(screen.height)};
}

// The clip position of a world point, when it lies in front of the camera.
std::optional<std::array<float, 2>> project(const glm::mat4& view_proj, glm::vec3 point, Extent screen) {
  const glm::vec4 clip = view_proj * glm::vec4(point, 1.0f);
  // Written as a negated test so that a NaN w is refused too. Dividing by a w of zero or less
  // would give infinities or mirror a point behind the camera onto the screen.
  if (!(clip.w > 0.0f)) return std::nullopt;
  const auto px = to_pixels(clip.x / clip.w, clip.y / clip.w, screen);
  if (!std::isfinite(px[0]) || !std::isfinite(px[1])) return std::nullopt;
  return px;
}

// Window pixels per unit of an entry's size and offset: 192 units fill the screen's height, so a
// height of 768 gives 4.
float unit_of(Extent screen) { return static_cast<float>(screen.height) / 192.0f; }

}  // namespace

AnchoredSprite* AnchoredSprites::find(std::uint64_t id) {
  // The first entry wins when an id is present twice. The pointer goes into `entries`, so adding
  // or removing entries can invalidate it.
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const AnchoredSprite& e) { return e.id == id; });
  return it == entries.end() ? nullptr : &*it;
}

void step_frame(AnchoredSprite& entry, std::uint32_t now) {
  // An empty frame list, or a `next` past the end, stops the animation here, and `shown_texture`
  // then falls back to the first texture.
  if (entry.current >= entry.frames.size()) return;
  const AnchorFrame& frame = entry.frames[entry.current];
  // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10 it is
  // 16. At most one frame is passed per call and its time starts at `now`, so a late call does not
  // catch up on missed frames.
  if (frame.duration < static_cast<std::uint32_t>(now - entry.changed_at)) {
    entry.current = frame.next;
    entry.changed_at = now;
  }
}

std::optional<TexId> shown_texture(const AnchoredSprite& entry) {
  if (entry.textures.empty()) return std::nullopt;
  if (entry.current < entry.frames.size()) {
    const std::uint32_t t = entry.frames[entry.current].texture;
    if (t < entry.textures.size()) return entry.textures[t];
  }
  return entry.textures.front();
}

std::optional<Sprite> AnchoredSprites::draw_at_eye(std::uint64_t id, glm::vec3 eye, glm::vec3 target, float roll,
                                                   float fov_degrees, Extent screen, glm::vec3 point,
                                                   std::uint32_t tick) {
  AnchoredSprite* entry = find(id);
  if (entry == nullptr || entry->textures.empty()) return std::nullopt;
  // A degenerate camera (eye on the target, looking straight up or down, a
  // field of view of 0 or 180 degrees) draws nothing.
  const glm::vec3 forward = target - eye;
  const float length = glm::length(forward);
  // Also refuses a NaN length, before the division below spreads it.
  if (!(length > 0.0f) || !finite(forward)) return std::nullopt;
  const glm::vec3 k = forward / length;
  const glm::vec3 up0(0.0f, 1.0f, 0.0f);
  const float c = std::cos(roll);
  const float s = std::sin(roll);
  // Rodrigues' formula: the world's y axis turned by `roll` about the view direction `k`. A roll
  // of 0 gives back `up0`.
  const glm::vec3 up = up0 * c + glm::cross(k, up0) * s + k * glm::dot(k, up0) * (1 - c);
  // Looking along the y axis leaves `up` parallel to `k` whatever the roll, and `lookAtRH` would
  // then normalise a zero vector into NaN.
  if (!finite(up) || glm::length(glm::cross(k, up)) < 1e-6f) return std::nullopt;
  // The 360 both halves the angle and converts it to radians: 90 degrees gives f = 1.
  const float f = 1.0f / std::tan(fov_degrees * 3.14159265358979f / 360.0f);
  if (!std::isfinite(f) || !(f > 0.0f)) return std::nullopt;

  const glm::mat4 view = glm::lookAtRH(eye, target, up);
  const glm::vec4 v = view * glm::vec4(point, 1.0f);
  // A right-handed view looks down its negative z axis, so points ahead have a negative v.z and a
  // positive w.
  const float w = -v.z;
  if (!(w > 0.0f)) return std::nullopt;
  const float aspect = static_cast<float>(screen.width) / static_cast<float>(std::max(screen.height, 1u));
  auto px = to_pixels(f / aspect * v.x / w, f * v.y / w, screen);
  if (!std::isfinite(px[0]) || !std::isfinite(px[1])) return std::nullopt;

  // These ids are held only here; `draw_at_point` steps whichever entry it is given.
  if (id != 12 && id != 13 && id != 14) step_frame(*entry, tick);
  const float g = unit_of(screen);
  return Sprite{*shown_texture(*entry),
                {px[0] + entry->offset[0] * g, px[1] + entry->offset[1] * g, entry->size[0] * g, entry->size[1] * g},
                kWhiteColor,
                kFullUv};
}

std::optional<Sprite> AnchoredSprites::draw_at_point(std::uint64_t id, const glm::mat4& view_proj, glm::vec3 point,
                                                     Extent screen, std::uint32_t tick) {
  AnchoredSprite* entry = find(id);
  if (entry == nullptr || entry->textures.empty()) return std::nullopt;
  const auto px = project(view_proj, point, screen);
  if (!px) return std::nullopt;
  step_frame(*entry, tick);
  const float g = unit_of(screen);
  const float w = entry->size[0] * g;
  const float h = entry->size[1] * g;
  // Centred across the point with its bottom edge on it: a 64 × 64 pixel sprite at (200, 100)
  // starts at (168, 36).
  return Sprite{*shown_texture(*entry), {(*px)[0] - w / 2, (*px)[1] - h, w, h}, kWhiteColor, kFullUv};
}

std::optional<Sprite> AnchoredSprites::draw_on_plane(std::uint64_t id, const glm::mat4& view_proj, glm::vec3 centre,
                                                     glm::vec3 facing, float n, Extent screen) {
  AnchoredSprite* entry = find(id);
  if (entry == nullptr || entry->textures.empty()) return std::nullopt;
  // The plane's axes: across the facing direction, or x and y when it has none.
  glm::vec3 right(1, 0, 0);
  glm::vec3 up(0, 1, 0);
  const float length = glm::length(facing);
  if (length > 1e-6f && finite(facing)) {
    const glm::vec3 d = facing / length;
    // The helper must not be parallel to `d`, or the cross product would be zero and normalise to
    // NaN; a nearly vertical direction therefore uses z.
    const glm::vec3 helper = std::abs(d.y) < 0.999f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    right = glm::normalize(glm::cross(helper, d));
    up = glm::cross(d, right);
  }
  const float half = n * 0.048828125f * 0.5f;
  // Bounds start inside out, so the first corner sets all four.
  float x0 = INFINITY;
  float y0 = INFINITY;
  float x1 = -INFINITY;
  float y1 = -INFINITY;
  for (const float sx : {-1.0f, 1.0f}) {
    for (const float sy : {-1.0f, 1.0f}) {
      const auto px = project(view_proj, centre + right * (sx * half) + up * (sy * half), screen);
      // One corner behind the camera drops the whole picture, because the remaining corners no
      // longer bound the square.
      if (!px) return std::nullopt;
      x0 = std::min(x0, (*px)[0]);
      y0 = std::min(y0, (*px)[1]);
      x1 = std::max(x1, (*px)[0]);
      y1 = std::max(y1, (*px)[1]);
    }
  }
  return Sprite{*shown_texture(*entry), {x0, y0, x1 - x0, y1 - y0}, kWhiteColor, kFullUv};
}

std::optional<TexId> d_sheet(SheetCache& cache, const Assets& assets, GpuDevice& gpu, Textures& textures, char c,
                             std::uint32_t n) {
  const auto key = std::make_pair(c, n);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  std::optional<TexId> answer;
  // The number is padded to three digits: 'a' and 7 read "data/ani/d_a007.spr".
  if (const auto bytes = assets.read(fmt::format("data/ani/d_{}{:03}.spr", c, n))) {
    if (auto sheet = formats::spr::parse(*bytes); sheet && !sheet->frames.empty()) {
      auto& frame = sheet->frames.front();
      answer = textures.add(gpu, Image{frame.width, frame.height, std::move(frame.rgba)}, false);
    }
  }
  // The key holds only the letter and number, so a cache must stay with one `Assets` and one
  // `Textures`; ids kept from another store would be returned unchanged.
  cache.emplace(key, answer);
  return answer;
}

}  // namespace lumo::gfx
