#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/cfgbin.hpp"
#include "formats/text.hpp"

namespace {

using lumo::formats::CfgBin;
using lumo::formats::Entry;
namespace cfgbin = lumo::formats::cfgbin;

constexpr std::size_t MIB = std::size_t{1} << 20;

// A table like the game's lists: each entry a name, a few integers and a float,
// with names repeating every hundred entries, written out to just over 1 MiB.
std::vector<std::uint8_t> table_file() {
  CfgBin table;
  std::size_t size = 16;
  for (std::uint32_t i = 0; size < MIB; ++i) {
    const std::string name = "map_" + std::to_string(i % 100) + "_tr<'e>sor";
    Entry entry{static_cast<std::uint16_t>(0x64 + i % 8), {}};
    entry.values.emplace_back(cfgbin::Str{std::vector<std::uint8_t>(name.begin(), name.end())});
    for (std::uint32_t k = 0; k < 6; ++k) entry.values.emplace_back(cfgbin::Int{i * 7 + k});
    entry.values.emplace_back(cfgbin::Float{static_cast<float>(i) * 0.25F});
    size += 8 + 4 * entry.values.size();
    table.entries.push_back(std::move(entry));
  }
  return table.to_bytes().value();
}

void BM_CfgBinParse(benchmark::State& state) {
  const auto file = table_file();
  for (auto _ : state) {
    auto table = CfgBin::parse(file);
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_CfgBinParse);

// Dialogue pages: ASCII with tags for accents and quotes, and control bytes.
std::vector<std::uint8_t> game_text() {
  const std::string_view page =
      "<66>Bienvenue au village, h<'e>ros<...> Le ch<^a>teau est <`a> l<1>est.<99>\n"
      "Voulez-vous vous reposer <`a> l<1>auberge ? Il en co<^u>te 10 pi<`e>ces.\x01\n";
  std::vector<std::uint8_t> text;
  while (text.size() < MIB) text.insert(text.end(), page.begin(), page.end());
  text.resize(MIB);
  return text;
}

void BM_TextDecode(benchmark::State& state) {
  const auto text = game_text();
  for (auto _ : state) benchmark::DoNotOptimize(lumo::formats::text::decode(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TextDecode);

}  // namespace
