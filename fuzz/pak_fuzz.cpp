// Any bytes either fail with an Invalid error or give an index whose every
// entry lies inside the pack.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/pak.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/pak_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  return {lumo::test::PakWriter().file("data/a.bin", {1, 2, 3}).file("data/b", {}).file("a", {4}).build()};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto index = lumo::formats::read_pak_index(lumo::formats::Bytes(data, size));
  if (!index) {
    if (index.error().invalid() == nullptr) std::abort();
    return 0;
  }
  for (const auto& [name, entry] : *index)
    if (entry.offset > size || entry.size > size - entry.offset) std::abort();
  return 0;
}
