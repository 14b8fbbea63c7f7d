// Builds bit streams of the kind the video decoder reads: bits are packed from
// the most significant bit of 16-bit words, each word stored little-endian.
//
//   BitWriter w;
//   w.bit(1).bits(5, 3).ue(4).se(-2);
//   std::vector<std::uint8_t> packet = w.take();   // padded with zeros to a whole word
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::test {

class BitWriter {
 public:
  BitWriter& bit(bool b);
  // The low `count` bits of `value`, most significant first (count <= 64).
  BitWriter& bits(std::uint64_t value, unsigned count);
  // Unsigned and signed Exp-Golomb codes.
  BitWriter& ue(std::uint32_t value);
  BitWriter& se(std::int32_t value);
  BitWriter& zeros(std::size_t count);

  std::size_t size_bits() const { return bits_.size(); }
  // The bytes, padded with zero bits to a whole 16-bit word.
  std::vector<std::uint8_t> take() const;

 private:
  std::vector<bool> bits_;
};

}  // namespace lumo::test
