// Any bytes as NARC, GPC1 or GPC2, through the parsers and the listing.
#include <cstdint>

#include "formats/gpc.hpp"
#include "formats/narc.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/rom_writer.hpp"

// Hands the same input to three parsers and then to the shared listing, dropping the results
// because a refusal is as good an outcome as a success.
LUMO_FUZZ_SEEDS([] {
  using lumo::test::ByteVec;
  return std::vector<ByteVec>{
      lumo::test::NarcWriter().file("a/b", {1, 2}).file("c", {0x10, 2, 0, 0, 0, 'x', 'y'}).build(),
      lumo::test::Gpc2Writer().file("n", lumo::test::corvan_header(0, 2, {1, 2})).file("m", {3}).build(),
      lumo::test::Gpc1Writer().file("x", {1, 2, 3}).build()};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::formats::Bytes bytes(data, size);
  (void)lumo::formats::narc::parse(bytes);
  (void)lumo::formats::gpc1::parse(bytes);
  (void)lumo::formats::gpc2::parse(bytes);
  // kind is not taken from the input, so each input is also listed as the formats it was not
  // written for.
  for (std::uint32_t kind = 0; kind < 3; ++kind) (void)lumo::formats::archive::files(kind, bytes);
  return 0;
}
