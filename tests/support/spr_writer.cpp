/*
 * Collects frames, colours and animations in call order and serialises them in build(), which
 * leaves the collected data unchanged. Frames come first, then the colour table, then the
 * animation section if one was asked for. Declared counts can be made to disagree with the data
 * that follows them.
 */
#include "support/spr_writer.hpp"

#include <algorithm>

#include "support/byte_writer.hpp"

namespace lumo::test {

SprWriter& SprWriter::frame(const SprFrame& f) {
  frames_.push_back(f);
  return *this;
}

SprWriter& SprWriter::colours(std::vector<std::uint16_t> c) {
  colours_ = std::move(c);
  return *this;
}

SprWriter& SprWriter::declared_colours(std::uint32_t n) {
  declared_colours_ = n;
  return *this;
}

SprWriter& SprWriter::animation(const SprAnimation& a) {
  animations_.push_back(a);
  animation_section_ = true;
  return *this;
}

SprWriter& SprWriter::with_animation_section() {
  animation_section_ = true;
  return *this;
}

std::vector<std::uint8_t> SprWriter::build() const {
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(frames_.size())).u16(0xEEEE);
  for (const auto& f : frames_) {
    w.u16(f.width).u16(f.height).u16(static_cast<std::uint16_t>(f.parts.size())).u16(0xEEEE);
    for (const auto& p : f.parts) {
      w.i16(p.x).i16(p.y).u16(p.width_code).u16(p.height_code);
      // The codes are clamped for the pixel count but written above as given. Width code 1 and
      // height code 0 make 16 * 8 = 128 pixels, so 64 bytes whatever the length of values.
      const std::size_t count = (std::size_t{8} << std::min<std::uint16_t>(p.width_code, 4)) *
                                (std::size_t{8} << std::min<std::uint16_t>(p.height_code, 4));
      for (std::size_t k = 0; k < count; k += 2) {
        const auto at = [&](std::size_t i) { return i < p.values.size() ? (p.values[i] & 0x0F) : 0; };
        w.u8(static_cast<std::uint8_t>(at(k) | (at(k + 1) << 4)));
      }
    }
  }
  w.u32(declared_colours_.value_or(static_cast<std::uint32_t>(colours_.size())));
  for (const auto c : colours_) w.u16(c);
  if (!animation_section_) return w.take();

  w.fill(30, 0xEE);
  w.u32(static_cast<std::uint32_t>(animations_.size()));
  for (const auto& a : animations_) {
    const std::size_t n = std::min<std::size_t>(a.name.size(), 30);
    w.tag(std::string_view(a.name).substr(0, n)).fill(30 - n);
  }
  for (const auto& a : animations_) {
    w.u32(a.declared_keys.value_or(static_cast<std::uint32_t>(a.keys.size())));
    // Keys are stored by column: {1, 2, 3} and {4, 5, 6} go out as 1, 4, 2, 5, 3, 6.
    for (std::size_t field = 0; field < 3; ++field) {
      for (const auto& k : a.keys) w.u32(k[field]);
    }
  }
  return w.take();
}

}  // namespace lumo::test
