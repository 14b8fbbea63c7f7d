// Any bytes as a handheld save file: the slot checks and the import fail
// cleanly or give a record the journal can write and read back.
//
// Mutated saves almost never keep their three checksums right, so each input
// is also imported with the checksums of the slots it holds made right (as the
// handheld writes them), which lets mutations reach the slots' contents.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/support/seeds.hpp"
#include "runtime/save/dssave.hpp"
#include "support/ds_save_writer.hpp"
#include "support/fake_save_world.hpp"

namespace {

namespace ds = lumo::save::dssave;

std::vector<std::vector<std::uint8_t>> seeds() {
  lumo::test::DsSaveWriter quick = lumo::test::one_hero_save();
  quick.use(1, "save0002", 1).counts(1, 0, 1, {0}).seal(1);
  return {lumo::test::one_hero_save().build(), quick.build()};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  std::vector<std::uint8_t> sealed(data, data + size);
  for (std::size_t slot = 0; slot < 2 && (slot + 1) * ds::SLOT_SIZE <= size; ++slot)
    lumo::test::seal_slot(sealed, slot);
  const lumo::test::FakeSaveWorld world;
  for (const auto bytes : {file, std::span<const std::uint8_t>(sealed)}) {
    (void)ds::find_valid(bytes);
    for (std::uint8_t slot = 0; slot < 2; ++slot) {
      auto imported = ds::import(bytes, slot, world);
      if (!imported) continue;
      auto back = lumo::save::deserialize_json(lumo::save::serialize(*imported));
      if (!back || !(*back == *imported)) std::abort();
    }
  }
  return 0;
}
