// A fuzz target's input read a value at a time, most significant byte first;
// past its end every byte reads 0, so that any input drives a whole run.
//
//   ByteReader in(data, size);
//   while (in.more()) step(in.byte(), in.u32());
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumo::fuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t u32() { return static_cast<std::uint32_t>(bytes(4)); }
  std::uint64_t u64() { return bytes(8); }
  bool more() const { return pos_ < size_; }

 private:
  std::uint64_t bytes(int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8U | byte();
    return v;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace lumo::fuzz
