/*
 * Turns numbers, paths and marked texts into file names, weapon kinds and text parts, through
 * small fixed tables and string checks. The functions are independent and keep no state. Input
 * that fits no rule gives nullopt, except in parse_yes_no, which then returns the whole text as
 * the question.
 */
#include "runtime/battle/flow/show_names.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

namespace lumo::battle {

std::optional<std::string> effect_model(std::int64_t number) {
  // Keeps the table index below within 0 to 4, since 1,000,000 to 5,999,999 divides down to 1 to
  // 5.
  if (number < 1'000'000 || number >= 6'000'000) return std::nullopt;
  struct Kind {
    std::string_view prefix;
    int digits;
  };
  static constexpr std::array<Kind, 5> kinds{{{"em", 4}, {"et", 4}, {"eb", 4}, {"b", 6}, {"z", 6}}};
  const Kind& k = kinds[static_cast<std::size_t>(number / 1'000'000 - 1)];
  // The width is a minimum with zero fill, so 3,000,012 gives "effect/eb0012.chr" while 3,012,345
  // keeps all its digits as "effect/eb12345.chr".
  return fmt::format("effect/{}{:0{}}.chr", k.prefix, number % 1'000'000, k.digits);
}

std::optional<std::string> status_effect_file(std::int64_t id) {
  static constexpr std::array<std::pair<std::int64_t, std::string_view>, 12> files{{
      {1, "bin/btarc.nsarc/eb0000.chr"},
      {2, "bin/btarc.nsarc/eb0100.chr"},
      {3, "bin/btarc.nsarc/eb0010.chr"},
      {14, "bin/btarc.nsarc/eb0280.chr"},
      {25, "effect/ex0910.chr"},
      {26, "effect/z053221.chr"},
      {27, "effect/eb0060.chr"},
      {31, "effect/et2860.chr"},
      {32, "effect/et0710.chr"},
      {34, "effect/eb0001.chr"},
      {35, "effect/et1240.chr"},
      {36, "effect/eb0011.chr"},
  }};
  for (const auto& [n, file] : files)
    if (n == id) return std::string(file);
  return std::nullopt;
}

std::optional<std::string> ms_model_name(std::string_view path) {
  constexpr std::string_view head = "chara/";
  constexpr std::string_view tail = ".chr";
  // Prefix and suffix together take ten characters, so a path that passes holds both whole and the
  // subtraction for the name's length can't wrap.
  if (path.size() <= 9 || !path.starts_with(head) || !path.ends_with(tail)) return std::nullopt;
  const std::string_view name = path.substr(head.size(), path.size() - head.size() - tail.size());
  if (name.size() < 2 || !name.starts_with("ms")) return std::nullopt;
  std::size_t i = 2;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  // The bounds tests guard the indexing: a name that stops after its digits, such as "ms12", or
  // after the underscore, such as "ms12_", gives none.
  if (i >= name.size() || name[i] != '_' || i + 1 >= name.size()) return std::nullopt;
  return std::string(name);
}

std::optional<std::uint32_t> weapon_kind(std::uint32_t item) {
  static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 12> kinds{{{20000, 0},
                                                                                  {20500, 1},
                                                                                  {19000, 2},
                                                                                  {20400, 3},
                                                                                  {20300, 4},
                                                                                  {20600, 5},
                                                                                  {20800, 6},
                                                                                  {20100, 7},
                                                                                  {20200, 8},
                                                                                  {19100, 9},
                                                                                  {20700, 10},
                                                                                  {20900, 11}}};
  // Integer division drops the last two digits, so 20534 becomes 20500 and gives kind 1, while
  // 21000 matches no row.
  const std::uint32_t hundred = item / 100 * 100;
  for (const auto& [at, kind] : kinds)
    if (at == hundred) return kind;
  return std::nullopt;
}

std::tuple<std::string, std::string, std::string> parse_yes_no(std::string_view text) {
  constexpr std::string_view marker = "<YESNO>";
  const auto at = text.find(marker);
  if (at == std::string_view::npos) return {std::string(text), {}, {}};
  std::string_view rest = text.substr(at + marker.size());
  // The tag before the yes answer is optional; its five characters are cut so they don't end up in
  // the answer.
  if (rest.starts_with("<YES>")) rest.remove_prefix(5);
  const auto no = rest.find("<NO>");
  // Without a no part, all that follows is the yes answer and the no answer stays empty.
  if (no == std::string_view::npos) return {std::string(text.substr(0, at)), std::string(rest), {}};
  return {std::string(text.substr(0, at)), std::string(rest.substr(0, no)), std::string(rest.substr(no + 4))};
}

}  // namespace lumo::battle
