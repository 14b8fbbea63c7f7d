// lumo-sample-rom OUT [MIB]: writes the sample cartridge image (with MIB MiB of
// extra file data) for trying the extraction without a cartridge.
// lumo-sample-rom --mixed OUT: writes the image of 7,700 files of every kind
// that the extraction benchmark measures, for timing whole processes on it.
// lumo-sample-rom --sav OUT: writes a handheld save file (one hero, "Ana") for
// trying `lumo-runtime import-sav` without a console.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/file.hpp"
#include "support/ds_save_writer.hpp"
#include "support/sample_rom.hpp"

namespace {

// One hero whose journal returns to the sample's village M01, the second map
// of its map list.
std::vector<std::uint8_t> sample_save() {
  auto save = lumo::test::one_hero_save();
  save.u16(0, 11476, 2).seal(0);
  return save.build();
}

}  // namespace

int main(int argc, char** argv) {
  const bool mixed = argc == 3 && std::string_view(argv[1]) == "--mixed";
  const bool sav = argc == 3 && std::string_view(argv[1]) == "--sav";
  if (argc < 2 || argc > 3 || (!mixed && !sav && std::string_view(argv[1]).starts_with("-"))) {
    std::fputs(
        "usage : lumo-sample-rom SORTIE [Mio]\n        lumo-sample-rom --mixed SORTIE\n"
        "        lumo-sample-rom --sav SORTIE\n",
        stderr);
    return 2;
  }
  const char* out = mixed || sav ? argv[2] : argv[1];
  const std::size_t mib = !mixed && !sav && argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 0;
  const auto image = sav        ? sample_save()
                     : mixed    ? lumo::test::mixed_rom()
                     : mib == 0 ? lumo::test::sample_rom_with_tables()
                                : lumo::test::sample_rom(mib << 20);
  if (auto written = lumo::core::write_file(out, image); !written) {
    std::fprintf(stderr, "lumo-sample-rom : %s\n", written.error().to_string().c_str());
    return 1;
  }
  return 0;
}
