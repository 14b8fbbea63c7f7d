// lumo-sample-rom OUT [MIB]: writes the sample cartridge image (with MIB MiB of
// extra file data) for trying the extraction without a cartridge.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file.hpp"
#include "support/sample_rom.hpp"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage : lumo-sample-rom SORTIE [Mio]\n", stderr);
    return 2;
  }
  const std::size_t mib = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 0;
  const auto image = mib == 0 ? lumo::test::sample_rom_with_tables() : lumo::test::sample_rom(mib << 20);
  if (auto written = lumo::core::write_file(argv[1], image); !written) {
    std::fprintf(stderr, "lumo-sample-rom : %s\n", written.error().to_string().c_str());
    return 1;
  }
  return 0;
}
