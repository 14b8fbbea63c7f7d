/*
 * Turns environment variables into the settings of a test battle. BattleHooks::read asks the given
 * lookup for each variable and hands the text to a parser for foes, seed, forced action or
 * tactics, or merely notes that the variable is set. The parsers rest on parse_unsigned and report
 * bad input through an empty result or a skipped item, without raising errors.
 */
#include "runtime/battle/flow/flow_hooks.hpp"

#include <cstdlib>
#include <limits>
#include <string>

namespace lumo::battle {

namespace {

// The bound is tested before the multiplication, so value never wraps. For 32 bits, 429496729
// followed by 5 passes and gives 4294967295, while a following 6 lowers the bound to 429496728 and
// gives none.
template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused as well as empty text.
  if (text.empty()) return std::nullopt;
  T value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<T>(c - '0');
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

Getenv process_env() {
  return [](std::string_view name) -> std::optional<std::string_view> {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy of
    // the name. The returned view points into the environment itself, so it holds until that
    // variable is changed.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
  };
}

std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_unsigned<std::uint32_t>(text); }
std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_unsigned<std::uint64_t>(text); }

std::optional<std::vector<FoeGroup>> parse_foes(std::string_view text) {
  std::vector<FoeGroup> groups;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    const auto colon = piece.find(':');
    const std::string_view species = trim(piece.substr(0, colon));
    // A piece without a colon counts one foe, but "12:" has an empty count and is skipped.
    const std::string_view count = colon == std::string_view::npos ? "1" : trim(piece.substr(colon + 1));
    const auto s = parse_u32(species);
    const auto n = parse_u32(count);
    if (s && n) groups.push_back({*s, *n});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (groups.empty()) return std::nullopt;
  return groups;
}

std::optional<std::pair<std::uint32_t, std::uint64_t>> parse_forced_action(std::string_view text) {
  const auto colon = text.find(':');
  const auto action = parse_u32(text.substr(0, colon));
  if (!action) return std::nullopt;
  if (colon == std::string_view::npos) return std::pair{*action, std::uint64_t{0}};
  // No blanks are trimmed here, and a bad fighter voids the whole value: "300: 2" gives none, not
  // (300, 0).
  const auto fighter = parse_u64(text.substr(colon + 1));
  if (!fighter) return std::nullopt;
  return std::pair{*action, *fighter};
}

std::vector<std::uint8_t> parse_tactics(std::string_view text) {
  std::vector<std::uint8_t> out;
  while (true) {
    const auto comma = text.find(',');
    // The byte test comes before the cap: 200 becomes 5, but 300 is skipped. A skipped item leaves
    // no gap, so "3,x,7" gives 3, 5.
    if (const auto v = parse_u32(trim(text.substr(0, comma))); v && *v <= 0xFF)
      out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(*v, 5)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

BattleHooks BattleHooks::read(const Getenv& env) {
  BattleHooks h;
  if (const auto v = env("LUMO_FOES")) h.foes = parse_foes(*v);
  if (const auto v = env("LUMO_SEED")) h.seed = parse_u64(*v);
  // The switches look at presence alone: even an empty value or "0" turns them on.
  h.auto_battle = env("LUMO_AUTO").has_value();
  if (const auto v = env("LUMO_ACTION")) h.forced = parse_forced_action(*v);
  h.auto_items = env("LUMO_AUTO_ITEMS").has_value();
  h.debug = env("LUMO_DEBUG_BATTLE").has_value();
  h.check = env("LUMO_BATTLE_CHECK").has_value();
  h.fight_dump = env("LUMO_FIGHT_DUMP").has_value();
  if (const auto v = env("LUMO_TACTICS")) h.tactics = parse_tactics(*v);
  h.fight_gear = env("LUMO_FIGHT_GEAR").has_value();
  h.debug_camera = env("LUMO_DEBUG_CAMERA").has_value();
  h.debug_fx = env("LUMO_DEBUG_FX").has_value();
  return h;
}

}  // namespace lumo::battle
