// Any bytes as a handheld save file: the slot checks and the import fail
// cleanly or give a record the journal can write and read back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/save/dssave.hpp"
#include "support/ds_save_writer.hpp"
#include "support/fake_save_world.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() { return {lumo::test::one_hero_save().build()}; }

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ds = lumo::save::dssave;
  const std::span<const std::uint8_t> file(data, size);
  // Fuzzers rarely get checksums right: the data block is taken as sealed when the file says so in byte 0.
  std::vector<std::uint8_t> sealed;
  if (size > 0 && data[0] == 'S') {
    lumo::test::DsSaveWriter w(1);
    sealed = w.use(0).build();
    std::copy_n(data, std::min<std::size_t>(size, sealed.size() - 0x88), sealed.begin() + 0x88);
    w = lumo::test::DsSaveWriter(1);
    w.bytes(0, 0, sealed).seal(0);
    sealed = w.build();
  }
  const lumo::test::FakeSaveWorld world;
  for (const auto bytes : {file, std::span<const std::uint8_t>(sealed)}) {
    (void)ds::find_valid(bytes);
    auto imported = ds::import(bytes, 0, world);
    if (!imported) continue;
    auto back = lumo::save::deserialize_json(lumo::save::serialize(*imported));
    if (!back || !(*back == *imported)) std::abort();
  }
  return 0;
}
