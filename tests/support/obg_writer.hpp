// Builds minimap pictures (".obg") for tests: a size in tiles, a palette, tiles
// of 64 colour indexes and a tile map, written as the reader expects them,
// with the header's tile count and the file's length open to tampering.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumo::test {

class ObgWriter {
 public:
  ObgWriter(std::uint8_t width, std::uint8_t height) : width_(width), height_(height) {}
  ObgWriter& colour(std::size_t index, std::uint16_t bgr555) {
    palette_.at(index) = bgr555;
    return *this;
  }
  // A tile of 64 colour indexes, rows from the top; its number is its order.
  ObgWriter& tile(const std::array<std::uint8_t, 64>& pixels) {
    tiles_.push_back(pixels);
    return *this;
  }
  // A tile of one colour index.
  ObgWriter& solid_tile(std::uint8_t index) {
    std::array<std::uint8_t, 64> pixels{};
    pixels.fill(index);
    return tile(pixels);
  }
  // The tile map, row by row; missing entries are written as 0.
  ObgWriter& map(std::vector<std::uint16_t> entries) {
    map_ = std::move(entries);
    return *this;
  }
  // The tile count written instead of the true one.
  ObgWriter& count(std::uint16_t n) {
    count_ = n;
    return *this;
  }
  std::vector<std::uint8_t> build() const;

 private:
  std::uint8_t width_;
  std::uint8_t height_;
  std::array<std::uint16_t, 16> palette_{};
  std::vector<std::array<std::uint8_t, 64>> tiles_;
  std::vector<std::uint16_t> map_;
  std::optional<std::uint16_t> count_;
};

}  // namespace lumo::test
