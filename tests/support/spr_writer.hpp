// Builds spr sprite sheets in memory.
//
//   auto sheet = SprWriter()
//                    .frame({.width = 16, .height = 8, .parts = {{.x = -4, .values = nibbles}}})
//                    .colours({0, 0x7FFF})
//                    .animation({.name = "walk_up", .keys = {{0, 0, 1}}})
//                    .build();
//
// Without animation() the file ends after the colours (no animation section);
// with_animation_section() writes an empty one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {

struct SprPart {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t width_code = 0;  // 8 << min(code, 4) pixels
  std::uint16_t height_code = 0;
  // One 4-bit value per pixel, row by row; missing values are 0.
  std::vector<std::uint8_t> values{};
};

struct SprFrame {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<SprPart> parts{};
};

struct SprAnimation {
  std::string name;                                  // written into a 30-byte field, cut or NUL-padded
  std::vector<std::array<std::uint32_t, 3>> keys{};  // first, second, frame
  std::optional<std::uint32_t> declared_keys{};      // the count written, when it should differ
};

class SprWriter {
 public:
  SprWriter& frame(const SprFrame& f);
  SprWriter& colours(std::vector<std::uint16_t> c);
  // The colour count written, when it should differ from the colours given.
  SprWriter& declared_colours(std::uint32_t n);
  SprWriter& animation(const SprAnimation& a);
  SprWriter& with_animation_section();
  std::vector<std::uint8_t> build() const;

 private:
  std::vector<SprFrame> frames_;
  std::vector<std::uint16_t> colours_;
  std::optional<std::uint32_t> declared_colours_;
  std::vector<SprAnimation> animations_;
  bool animation_section_ = false;
};

}  // namespace lumo::test
