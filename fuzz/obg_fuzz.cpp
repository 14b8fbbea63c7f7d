// obg::decode never fails unsafely, and every picture it gives is 8w × 8h
// pixels of 4 bytes, within what the file's header claims.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/obg.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/obg_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using lumo::test::ObgWriter;
  return {
      ObgWriter(2, 1).colour(1, 0x7FFF).solid_tile(1).solid_tile(0).map({0, 0x0401}).build(),
      ObgWriter(1, 1).build(),
      ObgWriter(3, 2).colour(5, 0x1234).solid_tile(5).map({0, 1, 2, 0x3FF, 0, 0}).build(),
  };
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = lumo::formats::obg::decode(lumo::formats::Bytes(data, size));
  if (!image) return 0;
  if (size < 2) std::abort();
  if (image->width != 8U * data[0] || image->height != 8U * data[1]) std::abort();
  if (image->width == 0 || image->height == 0) std::abort();
  if (image->rgba.size() != std::uint64_t{image->width} * image->height * 4) std::abort();
  return 0;
}
