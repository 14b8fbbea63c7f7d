// Nitro texture-pattern animations (BTP0 files, section PAT0): per named
// material, keys that switch it to another texture and palette from a frame on.
//
// Animation (offsets from its first byte): 0 magic 4D 00 50 54 ("M", 0, "P",
// "T"), 4 u16 frame count, 6 u8 texture-name count, 7 u8 palette-name count,
// 8 u16 texture-name table offset, 10 u16 palette-name table offset, 12
// material dictionary. Name tables hold 16-byte names. A material row: 0 u16
// key count, 6 u16 key list offset; a key: u16 frame, u8 texture index, u8
// palette index. Indices are not checked against the tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats::nitro::btp0 {

struct Key {
  std::uint16_t frame = 0;
  std::uint8_t texture = 0;
  std::uint8_t palette = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

struct Pattern {
  std::uint8_t texture = 0;
  std::uint8_t palette = 0;
  friend bool operator==(const Pattern&, const Pattern&) = default;
};

struct PatternTrack {
  std::string material;
  std::vector<Key> keys;  // in file order

  // The key in force at `frame`: the last key in the list whose frame is at
  // most `frame`, else the first key; none without keys.
  std::optional<Pattern> at(std::uint32_t frame) const;
};

struct PatternAnimation {
  std::string name;
  std::vector<std::string> textures;
  std::vector<std::string> palettes;
  std::vector<PatternTrack> materials;  // in dictionary order
  std::uint32_t frames = 0;
};

// `count` 16-byte names from `offset`: each cut at its first zero byte, lossy UTF-8.
Read<std::vector<std::string>> read_names16(Bytes data, std::uint64_t offset, std::uint64_t count);

// The animations of the file's first PAT0 section, in dictionary order; none
// without one. A damaged animation fails the whole file.
Read<std::vector<PatternAnimation>> parse(Bytes file);

}  // namespace lumo::formats::nitro::btp0
