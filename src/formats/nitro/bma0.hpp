// Nitro material animations (BMA0 files, section MAT0): per named material,
// a diffuse track (16-bit values) and an alpha track (bytes, out of 31).
//
// Animation (offsets from its first byte): 0 magic 4D 00 41 4D ("M", 0, "A",
// "M"), 4 u16 frame count, 8 material dictionary. A material row holds five
// u32 track words; word 0 is the diffuse track, word 4 the alpha track. A word
// with bit 29 is a constant (its low 16 bits); otherwise its low 16 bits are
// the offset of a sample array. Arrays carry no length: each runs to the next
// array of the animation (or its end), and its step (1, 2 or 4 frames per
// value) is the smallest whose values fit there.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro::bma0 {

struct Samples {
  std::vector<std::uint16_t> values;
  std::uint32_t step = 1;  // frames per value: 1, 2 or 4
  friend bool operator==(const Samples&, const Samples&) = default;
};

struct Constant {
  std::uint16_t value = 0;
  friend bool operator==(const Constant&, const Constant&) = default;
};

struct Track : std::variant<Samples, Constant> {
  using variant::variant;

  // The value at `frame`: frames past the values hold the last one; no values give 0.
  std::uint16_t at(std::uint32_t frame) const;
};

struct MaterialTrack {
  std::string material;
  Track diffuse;
  Track alpha;
};

struct MaterialAnimation {
  std::string name;
  std::vector<MaterialTrack> materials;  // in dictionary order
  std::uint32_t frames = 0;
};

// The animations of the file's first MAT0 section, in dictionary order; none
// without one. A damaged animation fails the whole file; a track reads its
// values up to the end of the animation, and fails only for a value past it.
Read<std::vector<MaterialAnimation>> parse(Bytes file);

}  // namespace lumo::formats::nitro::bma0
