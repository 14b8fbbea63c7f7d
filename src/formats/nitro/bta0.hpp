// Nitro texture SRT animations (BTA0 files, section SRT0): per named material,
// tracks that scale and translate its texture coordinates over time.
//
// Animation (offsets from its first byte): 0 magic 4D 00 41 54 ("M", 0, "A",
// "T"), 4 u16 frame count, 8 material dictionary. A material row holds five
// 8-byte track records (scale s, scale t, rotation, translation s,
// translation t; the rotation is not read): u16 unused, u16 flags, u32 value.
// Flags 0x2000: the value is a constant fx32; otherwise it is the offset of the
// samples, 16-bit with flag 0x1000 else 32-bit, one per 4 frames with 0x8000,
// else per 2 with 0x4000, else per frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro::bta0 {

struct Samples {
  std::vector<float> values;
  std::uint32_t step = 1;  // frames per value: 1, 2 or 4
  friend bool operator==(const Samples&, const Samples&) = default;
};

struct Constant {
  float value = 0.0f;
  friend bool operator==(const Constant&, const Constant&) = default;
};

struct Track : std::variant<Samples, Constant> {
  using variant::variant;

  // The value at `frame`: frames past the samples hold the last one; no samples give 0.
  float at(std::uint32_t frame) const;
};

struct MaterialTrack {
  std::string material;
  std::array<Track, 2> scale;        // s, t
  std::array<Track, 2> translation;  // s, t
};

struct TextureAnimation {
  std::string name;
  std::vector<MaterialTrack> materials;  // in dictionary order
  std::uint32_t frames = 0;
};

// The animations of the file's first SRT0 section, in dictionary order; none
// without one. A damaged animation fails the whole file.
Read<std::vector<TextureAnimation>> parse(Bytes file);

}  // namespace lumo::formats::nitro::bta0
