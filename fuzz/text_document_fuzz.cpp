// Translation documents from outside bytes. The first byte picks the
// direction: a game table turned into a document (which must then read back
// without a crash), or any text read as a document against a fixed nat table.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cfgbin.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/nat_writer.hpp"
#include "text/document.hpp"

namespace {

using lumo::formats::CfgBin;
namespace cfgbin = lumo::formats::cfgbin;

const char* const kPaths[] = {"data/msg/a_fr.bin", "data/msg/a_fr.nat", "data/item/itemname_de.nat",
                              "data/mon/mon_data_it.nat"};

std::vector<std::uint8_t> nat_table() {
  return lumo::test::nat_file(lumo::test::nat_header(2, 8), {0, 1, 3, 2}, std::string_view("ab\0cd\0\0\0", 8));
}

std::vector<std::uint8_t> with_mode(std::uint8_t mode, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out{mode};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const CfgBin table{{{1, {cfgbin::Int{7}, cfgbin::Float{1.5F}, cfgbin::Str{std::vector<std::uint8_t>{'a'}}}}}};
  const std::string doc =
      R"({"source": "data/msg/a_fr.nat", "format": "nat", "text_columns": [1], "records": [[0, "x"], [3, "cd"]]})";
  return {with_mode(0, table.to_bytes().value()), with_mode(1, nat_table()),
          with_mode(4, std::vector<std::uint8_t>(doc.begin(), doc.end()))};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  const std::vector<std::uint8_t> table = nat_table();
  if (mode < 4) {
    const char* path = kPaths[mode];
    const auto doc = lumo::text::write_text_document(path, body);
    if (!doc || !*doc) return 0;
    const lumo::text::Loader load = [&](std::string_view) -> lumo::core::Result<std::vector<std::uint8_t>> {
      return std::vector<std::uint8_t>(body.begin(), body.end());
    };
    // Its own document reads back unless a table rule refuses the rebuilt table.
    (void)lumo::text::read_text_document(**doc, path, load);
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  const lumo::text::Loader load = [&](std::string_view) -> lumo::core::Result<std::vector<std::uint8_t>> {
    return table;
  };
  const auto read = lumo::text::read_text_document(text, "data/msg/a_fr.nat", load);
  if (read && read->source != "data/msg/a_fr.nat") std::abort();
  return 0;
}
