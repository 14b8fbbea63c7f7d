// Writers of the Nitro animation files: joint (BCA0), texture SRT (BTA0),
// material (BMA0) and pattern (BTP0) animations. Values are raw file values
// (fixed point with 4096 for 1.0). Sample arrays are named and placed after
// the rest of their animation; fields that hold their offset name them.
//
//   Bca0Desc a{.frames = 4};
//   a.arrays = {{"x", i16_array({0, 4096})}};
//   a.records = {{.flags = 0x484 & ~0x4u | 0x30, .data = {{track_info(0, 0, true), "x"}, {0}, {0}}}};
//   auto file = bca0_file({a});
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::test {

using NamedArrays = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// A file of one animation section (`tag`) listing `blocks` (name, bytes) in a
// dictionary whose rows hold each block's offset from the section start.
std::vector<std::uint8_t> animation_file(std::string_view magic, std::string_view tag,
                                         const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& blocks);

// Sample arrays.
std::vector<std::uint8_t> i16_array(std::initializer_list<std::int32_t> values);
std::vector<std::uint8_t> i32_array(std::initializer_list<std::int32_t> values);
std::vector<std::uint8_t> u16_array(std::initializer_list<std::uint16_t> values);

// ---------------------------------------------------------------- BCA0

// A joint-animation track info word: step code (0: 1, 1: 2, 2: 4 frames per
// sample), the frame from which every frame is stored, 16-bit samples.
std::uint32_t track_info(std::uint32_t step_code, std::uint32_t full_from, bool narrow);

// A basis-table entry for the first five rotation values (each kept to 13
// bits) and the magnitude `c` (0 to 1) of the sixth, spread over the entries'
// low three bits.
std::array<std::uint16_t, 5> basis_entry(std::array<float, 5> values, float c);

// One item of a record's channel data: a raw u32 word, or, when `array` names
// a sample array, the track info `word` followed by that array's offset.
struct Bca0Data {
  std::uint32_t word = 0;
  std::string array{};
};

struct Bca0Record {
  std::uint32_t flags = 0;  // node index in the top byte
  std::vector<Bca0Data> data{};
};

struct Bca0Desc {
  std::string name = "anim";
  std::uint16_t frames = 0;
  std::vector<Bca0Record> records{};
  // The record of each node-table slot; empty: one slot per record, in order.
  std::vector<std::size_t> table{};
  std::vector<std::array<std::uint16_t, 3>> pivots{};  // info, A, B
  std::vector<std::array<std::uint16_t, 5>> bases{};
  NamedArrays arrays{};
};

// The animation's bytes: header, node table, pivot and basis tables, records, arrays.
std::vector<std::uint8_t> bca0_animation(const Bca0Desc& desc);
std::vector<std::uint8_t> bca0_file(const std::vector<Bca0Desc>& animations);

// ---------------------------------------------------------------- BTA0

// A track record: flags 0x2000 makes `value` a constant; otherwise `array`
// names the samples (their offset becomes the value).
struct Bta0Track {
  std::uint16_t flags = 0x2000;
  std::uint32_t value = 0;
  std::string array{};
};

struct Bta0Material {
  std::string name = "mat";
  // Scale s, scale t, rotation (never read), translation s, translation t.
  std::array<Bta0Track, 5> tracks{Bta0Track{0x2000, 4096, {}}, Bta0Track{0x2000, 4096, {}}, Bta0Track{}, Bta0Track{},
                                  Bta0Track{}};
};

struct Bta0Desc {
  std::string name = "anim";
  std::uint16_t frames = 0;
  std::vector<Bta0Material> materials{};
  NamedArrays arrays{};
  std::uint16_t row_size = 40;  // bytes of each material row written
};

std::vector<std::uint8_t> bta0_animation(const Bta0Desc& desc);
std::vector<std::uint8_t> bta0_file(const std::vector<Bta0Desc>& animations);

// ---------------------------------------------------------------- BMA0

struct Bma0Material {
  std::string name = "mat";
  // The five track words; where `arrays[k]` names an array, its offset is
  // or-ed into the low 16 bits of word k.
  std::array<std::uint32_t, 5> words{0x20000000, 0x20000000, 0x20000000, 0x20000000, 0x20000000};
  std::array<std::string, 5> arrays{};
};

struct Bma0Desc {
  std::string name = "anim";
  std::uint16_t frames = 0;
  std::vector<Bma0Material> materials{};
  NamedArrays arrays{};  // placed end to end, in this order
  std::uint16_t row_size = 20;
};

std::vector<std::uint8_t> bma0_animation(const Bma0Desc& desc);
std::vector<std::uint8_t> bma0_file(const std::vector<Bma0Desc>& animations);

// ---------------------------------------------------------------- BTP0

struct Btp0Key {
  std::uint16_t frame = 0;
  std::uint8_t texture = 0;
  std::uint8_t palette = 0;
};

struct Btp0Material {
  std::string name = "mat";
  std::vector<Btp0Key> keys{};
};

struct Btp0Desc {
  std::string name = "anim";
  std::uint16_t frames = 0;
  std::vector<std::string> textures{};  // raw 16-byte fields, cut or padded with zeros
  std::vector<std::string> palettes{};
  std::vector<Btp0Material> materials{};
  std::uint16_t row_size = 8;
};

std::vector<std::uint8_t> btp0_animation(const Btp0Desc& desc);
std::vector<std::uint8_t> btp0_file(const std::vector<Btp0Desc>& animations);

}  // namespace lumo::test
