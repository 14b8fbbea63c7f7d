/*
 * Chooses the text a character says from a table whose entries carry conditions and a line number.
 * line builds the table's path, reads and parses it, and hands it to line_in, which filters the
 * entries by night, by line number, then by story stage or quest state. The caller supplies the
 * stage; story_override_of can build one from a comma-separated value.
 */
#include "runtime/app/scenario.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"
#include "formats/text.hpp"
#include "runtime/app/options.hpp"

namespace lumo::app {
namespace {

// A signed decimal number with an optional sign, within 32 bits.
std::optional<std::int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.starts_with('+')) return std::nullopt;  // one sign only
  const auto magnitude = parse_u32(text);
  if (!magnitude) return std::nullopt;
  // Widened to 64 bits before negating, so a magnitude of 2147483648 passes with a minus sign and
  // is refused without one.
  const std::int64_t v = negative ? -std::int64_t{*magnitude} : std::int64_t{*magnitude};
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// A number of a table entry: an integer as stored (signed), a float truncated
// toward zero with saturation and NaN as 0, a text as 0.
std::int32_t number(const formats::cfgbin::Value& v) {
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) return static_cast<std::int32_t>(i->value);
  if (const auto* f = std::get_if<formats::cfgbin::Float>(&v)) return core::saturating_cast<std::int32_t>(f->value);
  return 0;
}

// The low two bits of s are compared as one number, while bits 4 and 8 are tested alone. With s =
// 6, codes 0 and 1 pass; with s = 0, as for an absent quest, only -1 does.
bool quest_test(std::int32_t code, std::uint8_t s) {
  switch (code) {
    case -1: return (s & 3) == 0;
    case 0: return (s & 3) == 2;
    case 1: return (s & 4) != 0;
    case 2: return (s & 3) == 3;
    case 3: return (s & 3) == 1;
    default: return (s & 8) != 0;
  }
}

// Whether line number n may be said for the label now.
bool line_fits(std::int32_t n, std::int32_t label, const StoryStage& story, const npc::Talker& who) {
  // A negative number never falls in a block.
  if (n < 0 || n / 80 != label / 80) return false;
  const std::int32_t o = n % 80;
  if (o < 16) return who.talks_area >= o;
  if (o < 32) return who.talks_map >= o - 16;
  if (o < 64) return n == label;
  return story.step >= o - 64;
}

}  // namespace

StoryStage story_override_of(const char* value) {
  if (value == nullptr || !core::utf8_valid(value)) return {};
  std::vector<std::int32_t> numbers;
  std::string_view rest(value);
  for (;;) {
    const auto comma = rest.find(',');
    const auto n = parse_i32(trim(rest.substr(0, comma)));
    // Parsing stops at the first bad field but keeps the earlier ones: "4,2,7,x" gives 4, 2, 7 by
    // day, while "4,2" falls back to the default stage.
    if (!n) break;
    numbers.push_back(*n);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (numbers.size() < 3) return {};
  return {numbers[0], numbers[1], numbers[2], numbers.size() > 3 && numbers[3] != 0};
}

StoryStage story_override() { return story_override_of(std::getenv("LUMO_STORY")); }

namespace npc {

char table_letter(std::int32_t major) {
  constexpr std::string_view letters = "ABCDEFGHIJSTKLMNOPQ";
  // The bound at 18 keeps the index on the last letter, Q. The letters leave alphabetical order
  // after J: major 11 gives S and 13 gives K.
  const std::int32_t index = major >= 2 ? std::min(major - 1, 18) : 0;
  return letters[static_cast<std::size_t>(index)];
}

std::string table_path(std::string_view area, std::int32_t major, std::uint32_t place_id) {
  return fmt::format("data/scenario/{}{}0.gp2/{:03}_<LG>.bin", area, table_letter(major), place_id);
}

std::optional<std::string> line_in(const formats::CfgBin& table, const StoryStage& story, const Talker& who,
                                   std::int32_t label, const QuestStates& quests) {
  const std::vector<std::uint8_t>* by_stage = nullptr;
  const std::vector<std::uint8_t>* by_quest = nullptr;
  for (const formats::Entry& e : table.entries) {
    const std::size_t count = e.values.size();
    if ((e.id != 1 && e.id != 2) || (count != 4 && count != 5)) continue;
    const auto* text = std::get_if<formats::cfgbin::Str>(&e.values[count - 1]);
    if (text == nullptr || !text->bytes) continue;
    // With five values the third is the night flag; with four it is already the line number, hence
    // the count check first.
    const bool night_only = count == 5 && number(e.values[2]) != 0;
    if (night_only && !story.night) continue;
    if (!line_fits(number(e.values[count - 2]), label, story, who)) continue;
    const std::int32_t a = number(e.values[0]);
    const std::int32_t b = number(e.values[1]);
    if (e.id == 1) {
      // A negative first value accepts every stage; otherwise minor must lie between a and b, both
      // included.
      if (a < 0 || (story.minor >= a && story.minor <= b)) by_stage = &*text->bytes;
    } else {
      const auto quest = quests.find(a);
      if (quest_test(b, quest == quests.end() ? 0 : quest->second)) by_quest = &*text->bytes;
    }
  }
  // A quest match wins even when a stage match comes later in the table.
  const auto* chosen = by_quest != nullptr ? by_quest : by_stage;
  if (chosen == nullptr) return std::nullopt;
  return formats::text::decode(*chosen);
}

std::optional<std::string> line(const Assets& assets, std::string_view area, const StoryStage& story, const Talker& who,
                                std::int32_t label, const QuestStates& quests) {
  const auto bytes = assets.read(table_path(area, story.major, who.place_id));
  if (!bytes) return std::nullopt;
  const auto table = formats::CfgBin::parse(*bytes);
  if (!table) return std::nullopt;
  return line_in(*table, story, who, label, quests);
}

}  // namespace npc
}  // namespace lumo::app
