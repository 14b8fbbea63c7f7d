// Any bytes as the journal of a slot, read as the launcher lists its slots:
// the slot shows a summary (its hero, vocation, place, level, play time and
// gold, in the texts the list draws) or is damaged with the reader's words.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/support/scratch.hpp"
#include "fuzz/support/seeds.hpp"
#include "runtime/launcher_screen/journal_slots.hpp"
#include "runtime/save/save.hpp"
#include "support/save_fixture.hpp"

namespace {

namespace ls = lumo::launcher_screen;

lumo::fuzz::Scratch scratch("journal");

// The journal file of every slot, for the save library's path of a slot.
const bool journal_set = [] {
  scratch.fresh();
  return ::setenv("LUMO_SAVE", (scratch.path() / "journal.json").c_str(), 1) == 0;
}();

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string full = lumo::save::serialize(lumo::test::full_save());
  lumo::save::SaveData small;
  small.map = "M01";
  small.name = "Ana";
  small.playtime = 11'220.5;
  small.gold = 1'234'567;
  const std::string plain = lumo::save::serialize(small);
  return {{full.begin(), full.end()}, {plain.begin(), plain.end()}};
}

ls::SummaryTables tables() {
  ls::SummaryTables t;
  for (std::uint32_t v = 0; v < 13; ++v) t.texts.str_tm[2100 + v] = "Métier " + std::to_string(v);
  t.texts.map_codes = {{"M01", 5}, {"M02", 7}};
  t.texts.mapname = {{5, "Village"}, {7, "[c]Grotte[/c]"}};
  t.levels = [](std::uint32_t vocation) {
    std::vector<std::array<std::int32_t, 11>> rows(vocation % 5 * 20);
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r][0] = static_cast<std::int32_t>(r * r * 100);
    return rows;
  };
  t.clean = [](std::string_view text) {
    std::string out;
    for (const char c : text)
      if (c != '[' && c != ']') out += c;
    return out;
  };
  return t;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!journal_set) std::abort();
  std::ofstream(lumo::save::path_of(1), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  static const ls::SummaryTables t = tables();
  const auto slot = ls::read_slot(1, t);
  const auto parsed = lumo::save::parse(std::span<const std::uint8_t>(data, size));
  if (slot.has_value() != parsed.has_value()) std::abort();  // damaged exactly when unreadable
  if (!slot) return 0;
  if (!*slot) std::abort();  // the file is there
  const ls::SlotSummary& s = **slot;
  if (s.name != parsed->name || s.gold != parsed->gold || s.level < 1) std::abort();
  const std::string time = ls::playtime_text(s.playtime);
  const std::string gold = ls::gold_text(s.gold);
  if (time.find(" h ") == std::string::npos || gold.empty() || gold.size() > 13) std::abort();
  return 0;
}
