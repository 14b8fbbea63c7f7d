// Packs GX commands as the 3D engine reads them: four command bytes, then the
// parameter words of each command in turn. Empty command slots are 0x00.
//
//   auto list = GxWriter().begin(0).vtx16(0, 0, 0).vtx16(4096, 0, 0).vtx16(0, 4096, 0).end().build();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lumo::test {

class GxWriter {
 public:
  // Any command byte with its words, raw.
  GxWriter& command(std::uint8_t opcode, std::initializer_list<std::uint32_t> words = {});
  GxWriter& command(std::uint8_t opcode, const std::vector<std::uint32_t>& words);

  GxWriter& begin(std::uint32_t primitive) { return command(0x40, {primitive}); }
  GxWriter& end() { return command(0x41); }
  GxWriter& store(std::uint32_t index) { return command(0x13, {index}); }
  GxWriter& restore(std::uint32_t index) { return command(0x14, {index}); }
  GxWriter& identity() { return command(0x15); }
  // Raw fx32 values.
  GxWriter& scale(std::int32_t x, std::int32_t y, std::int32_t z);
  GxWriter& translate(std::int32_t x, std::int32_t y, std::int32_t z);
  // 5-bit channels.
  GxWriter& color(unsigned r, unsigned g, unsigned b);
  // Signed 10-bit fields (512 is 1.0).
  GxWriter& normal(int x, int y, int z);
  // Texel coordinates times 16.
  GxWriter& texcoord(std::int16_t s, std::int16_t t);
  // fx16 coordinates (4096 is 1.0).
  GxWriter& vtx16(std::int16_t x, std::int16_t y, std::int16_t z);
  GxWriter& vtx10(int x, int y, int z);  // signed 10-bit fields, 64 is 1.0
  GxWriter& vtx_xy(std::int16_t x, std::int16_t y) { return command(0x25, {pair(x, y)}); }
  GxWriter& vtx_xz(std::int16_t x, std::int16_t z) { return command(0x26, {pair(x, z)}); }
  GxWriter& vtx_yz(std::int16_t y, std::int16_t z) { return command(0x27, {pair(y, z)}); }
  GxWriter& vtx_diff(int x, int y, int z);  // signed 10-bit fields, 4096 is 1.0

  // The packed list; an unfinished packet is completed with 0x00 commands.
  std::vector<std::uint8_t> build() const;

  static std::uint32_t pair(std::int16_t low, std::int16_t high);
  static std::uint32_t tens(int x, int y, int z);

 private:
  struct Command {
    std::uint8_t opcode;
    std::vector<std::uint32_t> words;
  };
  std::vector<Command> commands_;
};

}  // namespace lumo::test
