// The test variables the field reads when it loads, parsed once by pure
// functions from a lookup, so that tests give their own values and no test
// needs to change the process environment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::field {

// A variable's value, or none when it is unset or not valid Unicode.
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;
// The process environment.
EnvLookup process_env();

// An unsigned 32-bit decimal: one optional leading "+", digits only, no
// spaces, no overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);
// A finite float, the whole text.
std::optional<float> parse_finite(std::string_view text);
// `parse_u32` of the variable, else `fallback`.
std::uint32_t env_u32(const EnvLookup& env, std::string_view name, std::uint32_t fallback);

struct StoryStart {
  std::int32_t major = 1;
  std::int32_t minor = 1;
  std::int32_t step = 1;
  bool night = false;
  friend bool operator==(const StoryStart&, const StoryStart&) = default;
};

struct PlaceStart {
  std::array<float, 3> position{};
  std::optional<float> facing;
  friend bool operator==(const PlaceStart&, const PlaceStart&) = default;
};

// "major,minor,step[,night]": at least three integers.
std::optional<StoryStart> parse_story(std::string_view text);
// Comma-separated signed numbers, spaces around each allowed; others skipped.
std::vector<std::int32_t> parse_flags(std::string_view text);
// Comma-separated vocations; the first three valid ones.
std::vector<std::uint32_t> parse_party(std::string_view text);
// "x,y,z[,facing]": the finite numbers, invalid entries skipped before
// counting; at least three.
std::optional<PlaceStart> parse_place(std::string_view text);
// The generator's seed: a stored 0 would freeze the generator, so 0 becomes 1.
std::uint64_t seed_of(std::optional<std::uint64_t> stated, std::int64_t nanoseconds_since_1970);

struct FieldTestVars {
  std::optional<std::int32_t> event;   // LUMO_EVENT
  std::optional<std::string> map;      // LUMO_MAP
  std::optional<StoryStart> story;     // LUMO_STORY
  std::vector<std::int32_t> flags;     // LUMO_FLAGS
  std::uint8_t realm = 0;              // LUMO_REALM
  std::optional<std::uint64_t> seed;   // LUMO_SEED
  std::optional<std::uint32_t> gold;   // LUMO_GOLD
  std::vector<std::uint32_t> party;    // LUMO_PARTY
  std::optional<PlaceStart> place;     // LUMO_POS
  std::optional<std::int32_t> battle;  // LUMO_BATTLE
  std::optional<float> indoor_yaw;     // LUMO_INDOOR_YAW
  std::optional<std::string> net;      // LUMO_NET
  // The traces of the cast, the gather points and the treasures.
  bool debug_npc = false;       // LUMO_DEBUG_NPC
  bool debug_gather = false;    // LUMO_DEBUG_GATHER
  bool debug_treasure = false;  // LUMO_DEBUG_TREASURE

  static FieldTestVars read(const EnvLookup& env);
};

}  // namespace lumo::field
