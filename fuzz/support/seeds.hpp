// Seeds a fuzz target's corpus with valid files built by the fixture writers,
// so that a short run starts from files that pass the first checks.
//
//   LUMO_FUZZ_SEEDS([] { return std::vector<std::vector<std::uint8_t>>{NarcWriter().build()}; })
//
// The seeds are written into the first corpus folder named on the command line
// (as "seed-N") before libFuzzer reads it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumo::fuzz {

inline void write_seeds(int argc, char** argv, const std::vector<std::vector<std::uint8_t>>& seeds) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.empty() || arg[0] == '-') continue;
    const std::filesystem::path dir(arg);
    if (!std::filesystem::is_directory(dir)) return;
    for (std::size_t n = 0; n < seeds.size(); ++n) {
      std::ofstream out(dir / ("seed-" + std::to_string(n)), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(seeds[n].data()), static_cast<std::streamsize>(seeds[n].size()));
    }
    return;
  }
}

}  // namespace lumo::fuzz

// Variadic so that a lambda with commas needs no extra parentheses.
#define LUMO_FUZZ_SEEDS(...)                                     \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
    ::lumo::fuzz::write_seeds(*argc, *argv, (__VA_ARGS__)());    \
    return 0;                                                    \
  }
