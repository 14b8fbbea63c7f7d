// A journal that reads is written back to a text that reads as the same
// record and is written again byte for byte the same. Anything else fails
// cleanly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/json_write.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/save/save.hpp"
#include "runtime/save/save_data.hpp"
#include "support/save_fixture.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string full = lumo::save::serialize(lumo::test::full_save());
  lumo::save::SaveData small;
  small.map = "M01";
  const std::string compact = lumo::core::json::to_text(small, lumo::core::json::Writer::Style::Compact);
  return {{full.begin(), full.end()}, {compact.begin(), compact.end()}};
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = lumo::save::parse(text);
  if (!first) return 0;
  const std::string written = lumo::save::serialize(*first);
  auto second = lumo::save::deserialize_json(written);
  // The journal reader repairs what reads as non-finite, so every record read is written whole.
  if (!second || !(*second == *first)) std::abort();
  if (lumo::save::serialize(*second) != written) std::abort();
  return 0;
}
