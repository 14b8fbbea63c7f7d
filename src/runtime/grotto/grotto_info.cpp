/*
 * Expands a treasure map into a grotto. For an ordinary map, one generator seeded from the map
 * feeds a fixed chain of table lookups, and later lookups are keyed by values drawn earlier, so
 * adding, dropping or moving a draw changes what follows it for the same seed. The legendary path
 * draws nothing: it reads the legend's own entries and the parameter row of the map's level.
 */
#include "runtime/grotto/grotto_info.hpp"

#include <algorithm>

#include "formats/text.hpp"

namespace lumo::grotto {
namespace {

const RangeRow* first_match(const std::vector<RangeRow>& rows, std::uint32_t key) {
  const auto it = std::ranges::find_if(rows, [&](const RangeRow& r) { return r.matches(key); });
  return it == rows.end() ? nullptr : &*it;
}

// Without a matching row the result is 0 and no draw is taken, so the draws that follow come one
// step earlier in the sequence.
std::uint8_t pick_in(const std::vector<RangeRow>& rows, std::uint32_t key, GenState& gen) {
  const RangeRow* row = first_match(rows, key);
  return row == nullptr ? std::uint8_t{0} : static_cast<std::uint8_t>(pick(*row, gen));
}

// The boss of a 1-based span of the bosses; an index of 0 or past the list is
// an entry of weight 0 and battle 0.
void draw_boss(const Tables& t, const RangeRow& span, GenState& gen, GrottoInfo& out) {
  const int first = span.min;
  const int last = span.max;
  if (first > last) {
    // An inverted span still costs its one draw, but leaves the boss at 0.
    gen.draw();
    return;
  }
  const auto entry = [&](int index) -> BossEntry {
    if (index < 1 || static_cast<std::size_t>(index) > t.bosses.size()) return {};
    return t.bosses[static_cast<std::size_t>(index - 1)];
  };
  int total = 0;
  for (int i = first; i <= last; ++i) total += entry(i).weight;
  const int r = gen.draw();
  // With weights 10, 30 and 60, a draw of 1234 gives target 34; the running sums are 10, then 40,
  // so the second entry wins.
  const int target = total == 0 ? 0 : r % total;
  int sum = 0;
  for (int i = first; i <= last; ++i) {
    sum += entry(i).weight;
    if (target < sum) {
      out.boss = entry(i).battle;
      out.boss_index = static_cast<std::uint8_t>(i);
      return;
    }
  }
}

template <typename List, typename Match>
const RawText* text_of(const List& list, Match match) {
  const auto it = std::ranges::find_if(list, match);
  return it == list.end() ? nullptr : &it->text;
}

// The place word comes first in these languages.
bool place_word_first(std::string_view lang) { return lang == "fr" || lang == "it" || lang == "es"; }

std::string grotto_name(const Tables& t, const GrottoInfo& g) {
  const RawText* a = text_of(t.rank_words, [&](const WordEntry& w) { return w.id == g.rank_word; });
  const RawText* b = text_of(t.boss_words, [&](const WordEntry& w) { return w.id == g.boss_word; });
  const RawText* c =
      text_of(t.place_words, [&](const PlaceWord& w) { return w.id == g.place_word && w.variant == g.look; });
  RawText joined;
  const auto add = [&](const RawText* part) {
    if (part != nullptr) joined.insert(joined.end(), part->begin(), part->end());
  };
  if (place_word_first(t.lang)) {
    add(c);
    add(a);
  } else {
    add(a);
    add(c);
  }
  add(b);
  std::string name = formats::text::decode(joined);
  while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
  return name;
}

std::optional<DigSpot> spot_of(const Tables& t, std::uint8_t location) {
  if (location < 1 || location > t.spots.size()) return std::nullopt;
  return t.spots[location - 1U];
}

}  // namespace

int pick(const RangeRow& row, GenState& gen) {
  const int r = gen.draw();
  const int d = static_cast<std::int16_t>(row.max - row.min + 1);
  // A span of 0 would divide by zero, and a remainder by −1 is 0 anyway. For min 3 and max 7 the
  // span is 5: a draw of 32767 leaves 2 and gives 5.
  const int p = d == 0 || d == -1 ? 0 : r % d;
  return row.min + p;
}

GrottoInfo grotto_info(const Tables& t, const TreasureMap& map) {
  GrottoInfo g;
  GenState gen{map.seed, 0};
  // Each style tried takes its own draw until one succeeds, so the number of draws spent here
  // depends on the seed.
  for (const StyleEntry& s : t.styles) {
    if (gen.draw() % 100 < s.percent) {
      g.style = {s.a, s.b};
      break;
    }
  }
  {
    // One draw is held against the running sum: with percents 30 and 50, a p of 45 passes 30 and
    // stops at 80, the second look.
    const int p = gen.draw() % 100;
    int sum = 0;
    for (const LookEntry& l : t.looks) {
      sum += l.percent;
      if (sum > p) {
        g.look = l.look;
        break;
      }
    }
  }
  g.floors = pick_in(t.floor_ranges, map.quality, gen);
  g.rank = pick_in(t.rank_ranges, map.quality, gen);
  if (const RangeRow* span = first_match(t.boss_ranges, map.quality)) draw_boss(t, *span, gen, g);
  // A table of another length is skipped whole, draws included, which shifts the words and the
  // level below.
  if (t.extra_ranges.size() == g.extras.size()) {
    for (std::size_t k = 0; k < g.extras.size(); ++k) {
      const ExtraRange& e = t.extra_ranges[k];
      g.extras[k] = static_cast<std::uint8_t>(pick(RangeRow{0, 0, e.min, e.max}, gen) & 0xFF);
    }
  }
  g.rank_word = pick_in(t.rank_word_ranges, g.rank, gen);
  g.boss_word = pick_in(t.boss_word_ranges, g.boss_index, gen);
  g.place_word = pick_in(t.place_word_ranges, g.floors, gen);
  // Floors 10, rank 5 and boss 4 give 57, and the draw moves that by −17 to −7, so the level lands
  // on 40 to 50.
  const int level = 3 * (g.floors + g.rank + g.boss_index) + gen.draw() % 11 - 17;
  g.level = static_cast<std::uint8_t>(std::clamp(level, 1, 99));
  g.gen_state = gen.state;
  g.name = grotto_name(t, g);
  g.spot = spot_of(t, map.location);
  const auto loot = std::ranges::find_if(t.boss_treasures, [&](const BossTreasures& b) { return b.battle == g.boss; });
  if (loot != t.boss_treasures.end()) g.boss_loot = loot->slots;
  g.seed = map.seed;
  g.quality = map.quality;
  g.location = map.location;
  return g;
}

std::optional<GrottoInfo> legend_info(const Tables& t, const TreasureMap& map, const ParamSet& params) {
  const auto legend = std::ranges::find_if(t.legends, [&](const LegendEntry& l) { return l.id == map.quality; });
  if (legend == t.legends.end()) return std::nullopt;
  GrottoInfo g;
  const int level = std::clamp<int>(map.legend_level, 1, 99);
  const ParamRow& row = params.rows[static_cast<std::size_t>(level - 1)];
  // A boss_pick of 0 or 1 takes the first boss, 2 the second, anything higher the third.
  const std::size_t k = row.boss_pick <= 1 ? 0 : row.boss_pick == 2 ? 1 : 2;
  g.boss = legend->bosses[k];
  g.name = legend->title;
  g.spot = spot_of(t, map.location);
  const auto loot =
      std::ranges::find_if(t.legend_treasures, [&](const LegendTreasures& l) { return l.key == legend->params; });
  std::array<TreasureSlots, 10> rows{};
  if (loot != t.legend_treasures.end()) {
    rows = loot->rows;
  } else {
    clear_treasure_rows(rows);
  }
  g.boss_loot = rows[static_cast<std::size_t>(std::clamp<int>(row.loot_row, 1, 10) - 1)];
  g.quality = map.quality;
  g.look = 1;
  // With a single floor, floor 1 is already the boss floor, so no generated floor comes before it.
  g.floors = 1;
  g.level = static_cast<std::uint8_t>(level);
  g.location = map.location;
  return g;
}

void clear_treasure_rows(std::array<TreasureSlots, 10>& rows) {
  for (auto& r : rows) r.fill(Treasure{});
}

}  // namespace lumo::grotto
