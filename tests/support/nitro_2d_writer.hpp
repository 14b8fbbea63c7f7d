// Writers of the blocks of 2D Nitro files: character graphics (RAHC, SOPC),
// palettes (TTLP, PMCP), cell banks (KBEC, LBAL) and cell animations (KNBA).
// Each returns a whole block (tag, size, body); nitro_2d_file of
// support/nitro_writer.hpp puts blocks into a file.
//
//   auto rgcn = nitro_2d_file("RGCN", {rahc_block({.height = 1, .width = 1, .data = tile})});
//   auto rlcn = nitro_2d_file("RLCN", {ttlp_block({.colours = {0, 0x7FFF}})});
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {

struct RahcFields {
  std::uint16_t height = 0;
  std::uint16_t width = 0;
  std::uint32_t depth = 3;  // 3: 4 bits, 4: 8 bits
  std::uint32_t mapping = 0;
  std::uint32_t linear = 0;  // the 32-bit field at 0x14
  std::vector<std::uint8_t> data{};
  // The size written at 0x18, when it should differ from data.size().
  std::optional<std::uint32_t> declared_size{};
};
// The character data follows the header at 0x20 (offset field 0x1C holds 0x18).
std::vector<std::uint8_t> rahc_block(const RahcFields& f);
std::vector<std::uint8_t> sopc_block(std::uint16_t width, std::uint16_t height);

struct TtlpFields {
  std::uint32_t depth = 3;
  std::uint32_t extended = 0;
  std::vector<std::uint16_t> colours{};
  std::optional<std::uint32_t> declared_size{};  // bytes; default 2 × colours
};
// The colours follow the header at 0x18 (offset field 0x14 holds 0x10).
std::vector<std::uint8_t> ttlp_block(const TtlpFields& f);
std::vector<std::uint8_t> pmcp_block(const std::vector<std::uint16_t>& ids);

// One object: attributes 0, 1 and 2 as the 2D engine lays them out.
using Obj = std::array<std::uint16_t, 3>;
// attribute 0 and 1 of an object at (x, y) of the given shape and size; the
// other bits are or-ed in by the caller.
Obj object_at(int x, int y, unsigned shape, unsigned size, std::uint16_t tile = 0, unsigned palette = 0);

struct CellDesc {
  std::vector<Obj> objects{};
  std::uint16_t attributes = 0;
  // The four 16-bit values of extended records at 0x08, 0x0A, 0x0C, 0x0E.
  std::array<std::int16_t, 4> extra{};
};
struct KbecFields {
  std::vector<CellDesc> cells{};
  std::uint16_t kind = 0;  // 1: extended 16-byte records
  std::uint32_t mapping = 0;
};
// The cell table follows the header at 0x20 (offset field 0x0C holds 0x18); the objects
// follow the table, each cell's after the previous one's.
std::vector<std::uint8_t> kbec_block(const KbecFields& f);
// A name table: one u32 offset per name, then the names with their NUL.
std::vector<std::uint8_t> lbal_block(const std::vector<std::string>& names);

struct FrameDesc {
  std::uint16_t duration = 1;
  std::vector<std::uint8_t> element{};  // as element_0/1/2 build it
};
struct AnimationDesc {
  std::vector<FrameDesc> frames{};
  std::uint16_t kind = 0;
  std::uint32_t mode = 1;
  std::uint16_t loop_start = 0;
};
std::vector<std::uint8_t> element_0(std::uint16_t cell);
std::vector<std::uint8_t> element_1(std::uint16_t cell, std::uint16_t rotation, std::int32_t scale_x,
                                    std::int32_t scale_y, std::int16_t x, std::int16_t y);
std::vector<std::uint8_t> element_2(std::uint16_t cell, std::int16_t x, std::int16_t y);
// Animation table at 0x20, then the frame records of every animation in
// order, then the elements of every frame in order.
std::vector<std::uint8_t> knba_block(const std::vector<AnimationDesc>& animations);

}  // namespace lumo::test
