// MODS video container: a fixed header, a run of packets (one coded picture
// each, in display order) and a table of key frames.
//
//   offset  size  meaning
//   0       8     magic "MODSN3\n\0"
//   8       u32   frame count (kept, not checked)
//   12      u32   width in pixels (non-zero, multiple of 16)
//   16      u32   height in pixels (non-zero, multiple of 16)
//   20      u32   frame rate, frames per second times 2^24 (non-zero)
//   24      16    not interpreted
//   40      u32   key-frame table offset (also the end of the packet run)
//   44      u32   key-frame table row count
//
// Key-frame table: rows of {u32 first word, u32 file offset}; the first row's
// offset is where the packet run begins. Each packet is a u32 header whose bits
// 14..31 give the payload length, followed by the payload.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bytes.hpp"

namespace lumo::formats {

struct KeyFrame {
  std::uint32_t first = 0;  // carried unchanged
  std::uint32_t offset = 0;
  friend bool operator==(const KeyFrame&, const KeyFrame&) = default;
};

// Borrows the file's bytes: the packets are slices of them.
struct Mods {
  std::uint32_t frame_count = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t rate = 0;  // frames per second times 0x1000000
  std::vector<KeyFrame> key_frames;
  std::vector<Bytes> packets;  // payloads, headers excluded, in file order

  static Read<Mods> parse(Bytes data);
};

}  // namespace lumo::formats
