// The grotto tables of the cartridge ("data/tmap/tdata.gp2/tdata_{lang}.pac")
// and the level rows of the legendary bosses ("data/tmap/param.pac/p_{n}.dat").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/error.hpp"

namespace lumo {
class Assets;
}

namespace lumo::grotto {

using RawText = std::vector<std::uint8_t>;  // bytes in the cartridge's text encoding

// A key range: the first row with lo ≤ key ≤ hi of a list is used.
struct RangeRow {
  std::uint8_t lo = 0;
  std::uint8_t hi = 0;
  std::uint8_t min = 0;
  std::uint8_t max = 0;
  bool matches(std::uint32_t key) const { return lo <= key && key <= hi; }
  friend bool operator==(const RangeRow&, const RangeRow&) = default;
};

struct DigSpot {
  std::string code;
  std::uint32_t map = 0;
  glm::vec3 pos{0.0F};
  friend bool operator==(const DigSpot&, const DigSpot&) = default;
};

struct Treasure {
  std::uint16_t item = 0;
  std::uint8_t chance = 0;  // percent
  friend bool operator==(const Treasure&, const Treasure&) = default;
};
using TreasureSlots = std::array<Treasure, 3>;

struct LegendEntry {
  std::string text;
  std::string title;
  std::uint16_t params = 0;
  std::array<std::uint16_t, 3> bosses{};
  std::uint8_t id = 0;
};

struct BossEntry {
  std::uint8_t tag = 0;
  std::uint16_t battle = 0;
  std::uint8_t weight = 0;
};
struct LookEntry {
  std::uint8_t look = 0;
  std::uint8_t percent = 0;
};
struct WordEntry {
  std::uint8_t id = 0;
  RawText text;
};
struct PlaceWord {
  std::uint8_t id = 0;
  std::uint8_t variant = 0;  // 1..5, one per look
  RawText text;
};
struct StyleEntry {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t percent = 0;
};
struct ExtraRange {
  std::uint8_t id = 0;
  std::uint8_t min = 0;
  std::uint8_t max = 0;
};
struct BossTreasures {
  std::uint16_t battle = 0;
  TreasureSlots slots{};
};
struct LegendTreasures {
  std::uint16_t key = 0;
  std::array<TreasureSlots, 10> rows{};
};

struct Tables {
  std::string lang;
  std::vector<RangeRow> boss_ranges;
  std::vector<BossEntry> bosses;
  std::vector<LookEntry> looks;
  std::vector<RangeRow> rank_word_ranges;
  std::vector<WordEntry> rank_words;
  std::vector<RangeRow> floor_ranges;
  std::vector<StyleEntry> styles;
  std::vector<RangeRow> rank_ranges;
  std::vector<DigSpot> spots;
  std::vector<ExtraRange> extra_ranges;  // used only with exactly 12 entries
  std::vector<RangeRow> place_word_ranges;
  std::vector<PlaceWord> place_words;
  std::vector<RangeRow> boss_word_ranges;
  std::vector<WordEntry> boss_words;
  std::vector<BossTreasures> boss_treasures;
  std::vector<LegendEntry> legends;
  std::vector<LegendTreasures> legend_treasures;

  // The tables of language `lang` ("de", "en", "es", "fr" or "it").
  static core::Result<Tables> load(const Assets& assets, std::string_view lang);
  static core::Result<Tables> parse(std::span<const std::uint8_t> bytes, std::string_view lang);
};

std::string tables_path(std::string_view lang);

// One level row of a legendary boss.
struct ParamRow {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint16_t c = 0;
  std::uint16_t d = 0;
  std::uint16_t e = 0;
  std::uint8_t boss_pick = 0;  // 1..3 choose the legend's boss
  std::array<std::uint8_t, 4> f{};
  std::array<std::uint8_t, 4> g{};
  std::uint8_t loot_row = 0;  // 1..10 choose the row of its treasures
};

struct ParamExtra {
  std::int16_t value = 0;
  std::uint8_t flag = 0;
};

struct ParamSet {
  std::array<ParamRow, 99> rows{};  // row k is level k + 1
  std::vector<ParamExtra> extras;
};

inline constexpr std::size_t PARAM_ROWS_SIZE = 99 * 24;

// The level rows in a "p_{n}.dat"; nothing unless the 99 rows are whole.
std::optional<ParamSet> parse_params(std::span<const std::uint8_t> bytes);
// The level rows of legend file `number`; nothing for a missing or short file.
std::optional<ParamSet> grotto_params(const Assets& assets, std::uint16_t number);

}  // namespace lumo::grotto
