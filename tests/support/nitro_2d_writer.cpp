/*
 * Builds the blocks of 2D Nitro files from plain descriptions: each block function fills a body
 * and has nitro_section wrap it with its tag. Offsets in the block headers count from the body's
 * start, 8 bytes into the block. The element functions return bare bytes instead, which go into a
 * FrameDesc for knba_block to place.
 */
#include "support/nitro_2d_writer.hpp"

#include "support/byte_writer.hpp"
#include "support/nitro_writer.hpp"

namespace lumo::test {

std::vector<std::uint8_t> rahc_block(const RahcFields& f) {
  ByteWriter w;  // offsets below are those of the block, 8 more than in the body
  w.u16(f.height).u16(f.width).u32(f.depth).u32(f.mapping).u32(f.linear);
  // declared_size changes only this field; all of the data is still written.
  w.u32(f.declared_size.value_or(static_cast<std::uint32_t>(f.data.size()))).u32(0x18);
  w.bytes(f.data);
  return nitro_section("RAHC", w.data());
}

std::vector<std::uint8_t> sopc_block(std::uint16_t width, std::uint16_t height) {
  ByteWriter w;
  w.u32(0).u16(width).u16(height);
  return nitro_section("SOPC", w.data());
}

std::vector<std::uint8_t> ttlp_block(const TtlpFields& f) {
  ByteWriter w;
  w.u32(f.depth).u32(f.extended);
  w.u32(f.declared_size.value_or(static_cast<std::uint32_t>(2 * f.colours.size()))).u32(0x10);
  for (const auto c : f.colours) w.u16(c);
  return nitro_section("TTLP", w.data());
}

std::vector<std::uint8_t> pmcp_block(const std::vector<std::uint16_t>& ids) {
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(ids.size())).u16(0xBEEF).u32(8);
  for (const auto id : ids) w.u16(id);
  return nitro_section("PMCP", w.data());
}

Obj object_at(int x, int y, unsigned shape, unsigned size, std::uint16_t tile, unsigned palette) {
  // Negative positions wrap into 8 bits for y and 9 for x: -8 becomes 0xF8 and 0x1F8. Shape and
  // size take the top two bits of their words, so both must be 0 to 3.
  const auto a0 = static_cast<std::uint16_t>((static_cast<unsigned>(y) & 0xFFu) | (shape << 14));
  const auto a1 = static_cast<std::uint16_t>((static_cast<unsigned>(x) & 0x1FFu) | (size << 14));
  const auto a2 = static_cast<std::uint16_t>((tile & 0x3FFu) | (palette << 12));
  return {a0, a1, a2};
}

std::vector<std::uint8_t> kbec_block(const KbecFields& f) {
  // Extended records carry four more 16-bit values, making 16 bytes instead of 8.
  const bool extended = f.kind == 1;
  ByteWriter w;
  w.u16(static_cast<std::uint16_t>(f.cells.size())).u16(f.kind).u32(0x18).u32(f.mapping).u32(0).u32(0).u32(0);
  std::uint32_t objects = 0;
  for (const auto& c : f.cells) {
    // Objects take 6 bytes each, and the offset counts from the start of the object area: cells
    // with 2 and 1 objects get 0 and 12.
    w.u16(static_cast<std::uint16_t>(c.objects.size())).u16(c.attributes).u32(6 * objects);
    if (extended) {
      for (const auto v : c.extra) w.i16(v);
    }
    objects += static_cast<std::uint32_t>(c.objects.size());
  }
  // Has to visit the cells in the same order as the loop above, which fixed their offsets.
  for (const auto& c : f.cells) {
    for (const auto& o : c.objects) w.u16(o[0]).u16(o[1]).u16(o[2]);
  }
  return nitro_section("KBEC", w.data());
}

std::vector<std::uint8_t> lbal_block(const std::vector<std::string>& names) {
  ByteWriter w;
  std::uint32_t at = 0;
  for (const auto& n : names) {
    w.u32(at);
    // The extra byte is the NUL, so "ab" and "c" start at 0 and 3, counted from the first name.
    at += static_cast<std::uint32_t>(n.size() + 1);
  }
  for (const auto& n : names) w.cstr(n);
  return nitro_section("LBAL", w.data());
}

std::vector<std::uint8_t> element_0(std::uint16_t cell) {
  ByteWriter w;
  w.u16(cell);
  return w.take();
}

std::vector<std::uint8_t> element_1(std::uint16_t cell, std::uint16_t rotation, std::int32_t scale_x,
                                    std::int32_t scale_y, std::int16_t x, std::int16_t y) {
  ByteWriter w;
  w.u16(cell).u16(rotation).i32(scale_x).i32(scale_y).i16(x).i16(y);
  return w.take();
}

std::vector<std::uint8_t> element_2(std::uint16_t cell, std::int16_t x, std::int16_t y) {
  ByteWriter w;
  // The word after the cell index puts x at byte 4 and brings the element to 8 bytes.
  w.u16(cell).u16(0xCCCC).i16(x).i16(y);
  return w.take();
}

std::vector<std::uint8_t> knba_block(const std::vector<AnimationDesc>& animations) {
  // The frames are counted first because the header holds the offsets of tables written after it.
  // Two animations with three frames in all put the frame table at 0x20 + 32 = 0x40 and the
  // elements at 0x40 + 24 = 0x58.
  std::size_t frame_count = 0;
  for (const auto& a : animations) frame_count += a.frames.size();
  const std::size_t animation_table = 0x20;
  const std::size_t frame_table = animation_table + 16 * animations.size();
  const std::size_t elements = frame_table + 8 * frame_count;

  ByteWriter w;  // the body starts at block offset 8
  w.u16(static_cast<std::uint16_t>(animations.size())).u16(static_cast<std::uint16_t>(frame_count));
  w.u32(static_cast<std::uint32_t>(animation_table - 8))
      .u32(static_cast<std::uint32_t>(frame_table - 8))
      .u32(static_cast<std::uint32_t>(elements - 8));
  w.u32(0).u32(0);
  std::uint32_t first = 0;
  for (const auto& a : animations) {
    w.u16(static_cast<std::uint16_t>(a.frames.size())).u16(a.loop_start).u16(a.kind).u16(0xAAAA);
    // Byte offset of the animation's first record within the frame table, at 8 bytes a record.
    w.u32(a.mode).u32(8 * first);
    first += static_cast<std::uint32_t>(a.frames.size());
  }
  // Runs on across animations and adds no padding: a 2-byte element puts the next one at offset 2.
  std::uint32_t element_at = 0;
  for (const auto& a : animations) {
    for (const auto& fr : a.frames) {
      w.u32(element_at).u16(fr.duration).u16(0xBBBB);
      element_at += static_cast<std::uint32_t>(fr.element.size());
    }
  }
  // The elements must follow in the order in which their offsets were given out above.
  for (const auto& a : animations) {
    for (const auto& fr : a.frames) w.bytes(fr.element);
  }
  return nitro_section("KNBA", w.data());
}

}  // namespace lumo::test
