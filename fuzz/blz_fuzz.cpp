// Any bytes: a BLZ block is refused cleanly or decodes to the length its
// footer announces, with the plain head unchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/compression/blz.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/compression_writer.hpp"

namespace {

using namespace lumo::formats;

std::vector<std::vector<std::uint8_t>> seeds() {
  std::vector<std::vector<std::uint8_t>> out;
  out.push_back(lumo::test::encode_blz(lumo::test::sample_text(2000)).value());
  out.push_back(lumo::test::encode_blz(lumo::test::sample_binary(2000), 100).value());
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes in(data, size);
  const auto out = blz::decompress(in);
  if (!out) return 0;
  const std::uint64_t increment = read_u32(in, size - 4).value();
  if (out->size() != size + increment) std::abort();
  if (increment == 0) {
    if (!std::equal(out->begin(), out->end(), in.begin(), in.end())) std::abort();
    return 0;
  }
  const std::uint64_t plain = size - (read_u32(in, size - 8).value() & 0xFFFFFF);
  if (!std::equal(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(plain), out->begin())) std::abort();
  return 0;
}
