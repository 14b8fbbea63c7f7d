// Any bytes as a cartridge image: every accessor answers or fails cleanly.
#include <cstdint>

#include "formats/nds.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/rom_writer.hpp"

LUMO_FUZZ_SEEDS([] {
  std::array<std::uint16_t, 16> palette{};
  palette[1] = 0x7FFF;
  return std::vector<std::vector<std::uint8_t>>{
      lumo::test::RomWriter()
          .arm9(std::vector<std::uint8_t>(64, 0), 8)
          .overlay9({}, {1, 2, 3})
          .overlay7({}, {4})
          .file("a/b.bin", {5, 6})
          .file("c.bin", {7})
          .banner({"a", "b", "c", "d", "e", "f"}, palette, std::vector<std::uint8_t>(512, 0x12))
          .build()};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto rom = lumo::formats::Rom::parse({data, size});
  if (!rom) return 0;
  (void)rom->arm9();
  (void)rom->arm7();
  (void)rom->module_params();
  (void)rom->banner();
  for (const auto& list : {rom->overlays9(), rom->overlays7()}) {
    if (!list) continue;
    for (const auto& o : *list) (void)rom->overlay_file(o);
  }
  if (const auto names = rom->file_names()) {
    for (const auto& f : *names) {
      if (!rom->file(f.file_id)) __builtin_trap();  // listed files are readable ranges
    }
  }
  return 0;
}
