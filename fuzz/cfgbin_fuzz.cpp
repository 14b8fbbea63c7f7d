// Any bytes either fail to parse or give a table that writes out and reads back
// the same, and whose written form is stable.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/cfgbin.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/cfgbin_writer.hpp"

namespace {

using lumo::formats::CfgBin;
using lumo::formats::Entry;
namespace cfgbin = lumo::formats::cfgbin;

std::vector<std::vector<std::uint8_t>> seeds() {
  const CfgBin table{{
      Entry{0x64, {cfgbin::Int{7}, cfgbin::Float{1.5F}, cfgbin::Str{std::vector<std::uint8_t>{'a', 'b'}}}},
      Entry{0x65,
            {cfgbin::Str{}, cfgbin::Str{std::vector<std::uint8_t>{}}, cfgbin::Int{1}, cfgbin::Int{2}, cfgbin::Int{3}}},
      Entry{0x66, {}},
  }};
  lumo::test::CfgBinWriter raw;
  const auto name = raw.string("Slime<'e>");
  raw.entry(1, {lumo::test::raw_str(name), lumo::test::raw_int(3), lumo::test::raw_float(2.0F)});
  return {table.to_bytes().value(), raw.build()};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto table = CfgBin::parse(lumo::formats::Bytes(data, size));
  if (!table) return 0;
  const auto bytes = table->to_bytes();
  if (!bytes) std::abort();  // a table that was read can always be written
  const auto back = CfgBin::parse(*bytes);
  if (!back || *back != *table) std::abort();
  if (back->to_bytes() != bytes) std::abort();
  return 0;
}
