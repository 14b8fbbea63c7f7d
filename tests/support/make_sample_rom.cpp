// lumo-sample-rom OUT [MIB]: writes the sample cartridge image (with MIB MiB of
// extra file data) for trying the extraction without a cartridge.
// lumo-sample-rom --mixed OUT: writes the image of 7,700 files of every kind
// that the extraction benchmark measures, for timing whole processes on it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "core/file.hpp"
#include "support/sample_rom.hpp"

int main(int argc, char** argv) {
  const bool mixed = argc == 3 && std::string_view(argv[1]) == "--mixed";
  if (argc < 2 || argc > 3 || (!mixed && std::string_view(argv[1]).starts_with("-"))) {
    std::fputs("usage : lumo-sample-rom SORTIE [Mio]\n        lumo-sample-rom --mixed SORTIE\n", stderr);
    return 2;
  }
  const char* out = mixed ? argv[2] : argv[1];
  const std::size_t mib = !mixed && argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 0;
  std::vector<std::uint8_t> image;
  try {
    image = mixed      ? lumo::test::mixed_rom()
            : mib == 0 ? lumo::test::sample_rom_with_tables()
                       : lumo::test::sample_rom(mib << 20);
  } catch (const std::exception& e) {
    // The sample draws its letters with a font of the system (fonts-dejavu-core).
    std::fprintf(stderr, "lumo-sample-rom : %s\n", e.what());
    return 1;
  }
  if (auto written = lumo::core::write_file(out, image); !written) {
    std::fprintf(stderr, "lumo-sample-rom : %s\n", written.error().to_string().c_str());
    return 1;
  }
  return 0;
}
