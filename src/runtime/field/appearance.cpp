#include "runtime/field/appearance.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "core/checked.hpp"

namespace lumo::field {
namespace {

std::uint32_t env_u32(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fallback;
  const std::string_view s(text);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? value : fallback;
}

// The build's fixed-point values. Products of the inverses reach 3.4e10 for a
// build of (1, 1), so everything is 64-bit.
struct Fixed {
  std::int64_t h = 4096;
  std::int64_t wh = 4096;  // H × W in the same fixed point, rounded
  std::int64_t ih = 4096;  // 16777216 / H
  std::int64_t iwh = 4096;
};

Fixed fixed(const Build& b) {
  Fixed f;
  f.h = b.height < 1 ? 4096 : b.height;
  const std::int64_t w = b.width < 1 ? 4096 : b.width;
  f.wh = (f.h * w + 2048) >> 12;
  f.ih = 16777216 / f.h;
  f.iwh = 16777216 / (f.wh == 0 ? 1 : f.wh);
  return f;
}

// trunc(v × 0.065) / 266 with the product in single precision.
float body_axis(std::int64_t v) {
  return static_cast<float>(core::saturating_cast<std::int32_t>(static_cast<float>(v) * 0.065f)) / 266.0f;
}

float fixed_to_float(std::int64_t v) { return static_cast<float>(v) / 4096.0f; }

}  // namespace

glm::vec3 Build::body() const {
  const Fixed f = fixed(*this);
  const float xz = body_axis(f.wh < 1 ? 1 : f.wh);
  return {xz, body_axis(f.h), xz};
}

glm::vec3 Build::part(Scaled scaled) const {
  const Fixed f = fixed(*this);
  if (scaled == Scaled::Held) {
    const float xz = fixed_to_float(f.iwh);
    return {xz, fixed_to_float(f.ih), xz};
  }
  const std::int64_t m = f.h - (f.h >> 1) + 2048;  // half-way between the height and 1.0, rounded up
  const float xz = fixed_to_float((f.iwh * m + 2048) >> 12);
  return {xz, fixed_to_float((f.ih * m + 2048) >> 12), xz};
}

Appearance Appearance::initial() {
  Appearance look;
  look.skin = env_u32("LUMO_SKIN", 3);
  look.eyes = env_u32("LUMO_EYES", 0);
  return look;
}

}  // namespace lumo::field
