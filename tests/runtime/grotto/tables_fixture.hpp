// Small grotto tables built in code for the table and grotto tests.
#pragma once

#include <string_view>

#include "runtime/grotto/grotto_tables.hpp"

namespace lumo::grotto::test {

inline RawText raw(std::string_view s) { return {s.begin(), s.end()}; }

// Every section holds something, so that a truncation anywhere is caught.
inline Tables full_tables() {
  Tables t;
  t.lang = "en";
  t.boss_ranges = {{0, 255, 1, 2}};
  t.bosses = {{7, 300, 1}, {8, 301, 3}};
  t.looks = {{1, 40}, {3, 60}};
  t.rank_word_ranges = {{0, 255, 1, 1}};
  t.rank_words = {{1, raw("Dark ")}};
  t.floor_ranges = {{0, 255, 5, 8}};
  t.styles = {{1, 2, 50}};
  t.rank_ranges = {{0, 255, 2, 4}};
  t.spots = {{"ab", 12, {1.5F, 0.0F, -2.0F}}, {"cd", 13, {0.0F, 0.0F, 0.0F}}};
  t.extra_ranges = {{1, 3, 4}};
  t.place_word_ranges = {{0, 255, 1, 1}};
  for (std::uint8_t v = 1; v <= 5; ++v) t.place_words.push_back({1, v, raw(v == 3 ? "Cave " : "Hole ")});
  t.boss_word_ranges = {{0, 255, 1, 1}};
  t.boss_words = {{1, raw("of Ice  ")}};
  t.boss_treasures = {{301, {{{10, 50}, {11, 20}, {0, 0}}}}};
  LegendTreasures lt;
  lt.key = 4;
  lt.rows[0] = {{{20, 100}, {0, 0}, {0, 0}}};
  lt.rows[9] = {{{29, 100}, {0, 0}, {0, 0}}};
  t.legend_treasures = {lt};
  t.legends = {{"a text", "Old Lair", 4, {500, 501, 502}, 5}};
  return t;
}

}  // namespace lumo::grotto::test
