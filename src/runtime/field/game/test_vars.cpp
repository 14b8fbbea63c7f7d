/*
 * Reads the field's start settings from text variables through a lookup that the caller supplies.
 * FieldTestVars::read asks for each variable by name and hands its text to a parser, and the list
 * parsers cut it at commas and pass the parts to the number parsers. A number parser takes the
 * whole text or gives none, so malformed text leaves a setting unset or at its default instead of
 * raising an error. No state is kept between calls.
 */
#include "runtime/field/game/test_vars.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/utf8.hpp"

namespace lumo::field {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The parts are views into `text`, which must outlive them. Empty parts are kept: "1,,2" gives
// three, and an empty text gives one empty part, which the number parsers then reject.
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> out;
  while (true) {
    const auto comma = text.find(',');
    out.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

template <typename T>
std::optional<T> parse_whole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "12x" would pass as 12 without
  // the check on the end. Overflow comes back in ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // The character after the optional "+" must be a digit, so "++5", "+-5" and a lone "+" give
  // none.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  return parse_whole<T>(text);
}

}  // namespace

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    std::string s(v);
    // Malformed bytes are replaced in the lossy copy, so a copy that differs from the value means
    // it was not valid UTF-8, and the variable counts as unset.
    if (core::utf8_lossy(s) != s) return std::nullopt;
    return s;
  };
}

std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_unsigned<std::uint32_t>(text); }
std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_unsigned<std::uint64_t>(text); }

std::optional<std::int32_t> parse_i32(std::string_view text) {
  // from_chars accepts a "-" but no "+", so the plus sign is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  return parse_whole<std::int32_t>(text);
}

std::optional<float> parse_finite(std::string_view text) {
  const auto v = parse_whole<float>(text);
  // from_chars also reads "inf" and "nan" as floats, which would spoil positions and angles.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::uint32_t env_u32(const EnvLookup& env, std::string_view name, std::uint32_t fallback) {
  const auto v = env(name);
  if (!v) return fallback;
  return parse_u32(*v).value_or(fallback);
}

std::optional<StoryStart> parse_story(std::string_view text) {
  std::vector<std::int32_t> n;
  for (const auto part : split(text))
    if (const auto v = parse_i32(trim(part))) n.push_back(*v);
  // Entries that did not parse are already gone, so "2,x,4,5" reads as stage (2, 4, 5) by day.
  if (n.size() < 3) return std::nullopt;
  return StoryStart{.major = n[0], .minor = n[1], .step = n[2], .night = n.size() > 3 && n[3] != 0};
}

std::vector<std::int32_t> parse_flags(std::string_view text) {
  std::vector<std::int32_t> out;
  for (const auto part : split(text))
    if (const auto v = parse_i32(trim(part))) out.push_back(*v);
  return out;
}

std::vector<std::uint32_t> parse_party(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (const auto part : split(text)) {
    if (out.size() == 3) break;
    // Entries are not trimmed here, unlike in the other lists: "1, 2,3" gives 1 and 3.
    if (const auto v = parse_u32(part)) out.push_back(*v);
  }
  return out;
}

std::optional<PlaceStart> parse_place(std::string_view text) {
  std::vector<float> n;
  for (const auto part : split(text))
    if (const auto v = parse_finite(trim(part))) n.push_back(*v);
  if (n.size() < 3) return std::nullopt;
  PlaceStart p{.position = {n[0], n[1], n[2]}, .facing = std::nullopt};
  if (n.size() > 3) p.facing = n[3];
  return p;
}

std::uint64_t seed_of(std::optional<std::uint64_t> stated, std::int64_t nanoseconds_since_1970) {
  // A clock at or before 1970 gives 1, as a negative count cast to unsigned would become a huge
  // number.
  const std::uint64_t seed =
      stated ? *stated : (nanoseconds_since_1970 > 0 ? static_cast<std::uint64_t>(nanoseconds_since_1970) : 1U);
  return seed == 0 ? 1 : seed;
}

FieldTestVars FieldTestVars::read(const EnvLookup& env) {
  FieldTestVars v;
  if (const auto s = env("LUMO_EVENT")) v.event = parse_i32(*s);
  v.map = env("LUMO_MAP");
  if (const auto s = env("LUMO_STORY")) v.story = parse_story(*s);
  if (const auto s = env("LUMO_FLAGS")) v.flags = parse_flags(*s);
  // The range is checked before narrowing: 256 cast to eight bits would become realm 0 by
  // wrapping, whereas here it is ignored and the default stays.
  if (const auto s = env("LUMO_REALM"))
    if (const auto n = parse_u32(*s); n && *n <= 255) v.realm = static_cast<std::uint8_t>(*n);
  if (const auto s = env("LUMO_SEED")) v.seed = parse_u64(*s);
  if (const auto s = env("LUMO_GOLD")) v.gold = parse_u32(*s);
  if (const auto s = env("LUMO_PARTY")) v.party = parse_party(*s);
  if (const auto s = env("LUMO_POS")) v.place = parse_place(*s);
  if (const auto s = env("LUMO_BATTLE")) v.battle = parse_i32(*s);
  if (const auto s = env("LUMO_INDOOR_YAW")) v.indoor_yaw = parse_finite(trim(*s));
  v.net = env("LUMO_NET");
  // The debug switches look at presence alone, so a value of "0" or an empty one still turns a
  // trace on.
  v.debug_npc = env("LUMO_DEBUG_NPC").has_value();
  v.debug_gather = env("LUMO_DEBUG_GATHER").has_value();
  v.debug_treasure = env("LUMO_DEBUG_TREASURE").has_value();
  return v;
}

}  // namespace lumo::field
