// Any bytes either fail to parse or give a table that builds back to the very
// same bytes; reading its texts never fails other than with an error value.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/text.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nat_writer.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  using namespace std::string_view_literals;
  using lumo::test::nat_file;
  using lumo::test::nat_header;
  return {nat_file(nat_header(3, 10), {0, 0, 1, 6, 2, 9}, "Slime\0Bat\0"sv),
          nat_file(nat_header(1, 4), {0, 1, 2, 3}, "ab\0\0"sv)};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumo::formats::Bytes input(data, size);
  const auto table = lumo::formats::nat::parse(input);
  if (!table) return 0;
  for (const auto& record : table->records)
    for (const auto cell : record) (void)table->string(cell);
  const auto bytes = lumo::formats::nat::build(*table);
  if (!bytes || !std::equal(bytes->begin(), bytes->end(), input.begin(), input.end())) std::abort();
  return 0;
}
