// The lighting of a map area: per lighting slot its lights (or its colour
// grading), its background colour and its hardware fog, read from the area's
// lighting file; and the step that fills a frame from them by the day's phase.
//
// Slots 0 to 3 are the four phases of the field clock (night, morning, day,
// evening); slots 4 to 6 are special lightings that only a scene selects.
//
// Lighting file (a cfgbin table), entries by tag:
//   100  basic entry: slot, mult r g b, brightness, contrast, then an optional
//        background r g b (0..1 floats)
//   101  advanced entry: slot, then 18 numbers: light 0 direction, light 0
//        colour, light 1 direction, light 1 colour, ambient, background
//   105  fog (see `fogs_of`)
// A file with an advanced entry is an advanced lighting; else it is basic.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/frame.hpp"

namespace lumo::world {

inline constexpr std::size_t LIGHTING_SLOTS = 7;
// The day's clock runs from 0 to DAY_LENGTH; its phases begin at these units.
inline constexpr std::uint32_t DAY_LENGTH = 420;
inline constexpr std::array<std::uint32_t, 4> PHASE_STARTS{0, 180, 210, 390};
// Clock units over which an advanced lighting blends into the next phase's.
inline constexpr float PHASE_BLEND_UNITS = 2.0f;
// The tint of an outdoor area at night.
inline constexpr std::array<float, 3> NIGHT_TINT{0.42f, 0.48f, 0.8f};

// The tags of the lighting file's entries (see above).
inline constexpr std::uint16_t BASIC_TAG = 100;
inline constexpr std::uint16_t ADVANCED_TAG = 101;
inline constexpr std::uint16_t FOG_TAG = 105;
inline constexpr std::uint16_t POSITION_TAG = 126;

// The phase 0..3 of a clock value.
std::uint8_t clock_phase(std::uint32_t clock);

struct BasicEntry {
  std::array<float, 3> mult{1.0f, 1.0f, 1.0f};
  float brightness = 0.0f;
  float contrast = 0.0f;
  std::optional<std::array<float, 3>> background;
  friend bool operator==(const BasicEntry&, const BasicEntry&) = default;
};

// 18 numbers in all: two lights of a direction and a colour, ambient, background.
struct AdvancedEntry {
  std::array<std::array<float, 3>, 2> dirs{};
  std::array<std::array<float, 3>, 2> colors{};
  std::array<float, 3> ambient{};
  std::array<float, 3> background{};
  friend bool operator==(const AdvancedEntry&, const AdvancedEntry&) = default;
};

template <typename T>
using Slots = std::array<std::optional<T>, LIGHTING_SLOTS>;

struct Lighting {
  std::variant<Slots<BasicEntry>, Slots<AdvancedEntry>> entries;

  // The area's lighting; none without a file or when it does not parse.
  static std::optional<Lighting> load(const Assets& assets, std::string_view map_code);
  static Lighting from_table(const formats::CfgBin& table);
};

// Every one of the numbers a + (b − a) × t; t is not clamped.
AdvancedEntry blend(const AdvancedEntry& a, const AdvancedEntry& b, float t);

// The game path of the area's lighting file: the map list's name for the
// code, else code + "M0000" (three characters) or code + "00". None for an
// empty code or a name that would leave its folder.
std::optional<std::string> lighting_path(const Assets& assets, std::string_view map_code);

// The fogs of a lighting file (tag 105, at least 15 values): slot, enable,
// 15-bit colour, alpha only, shift (low 4 bits), offset (low 15 bits), eight
// values of four densities each (low byte first, masked to 127), alpha (low 5
// bits / 31). A later entry for a slot replaces an earlier one.
Slots<gfx::Fog> fogs_of(const formats::CfgBin& table);
Slots<gfx::Fog> fogs(const Assets& assets, std::string_view map_code);

// The area's named positions: tag 126 entries with more than 10 values whose
// value 1 is text, values 2 to 10 as signed bytes.
using PositionTable = std::map<std::string, std::array<std::int8_t, 9>>;
PositionTable positions_of(const formats::CfgBin& table);
PositionTable positions(const Assets& assets, std::uint32_t area);

// What the field knows when it fills a frame.
struct LightingState {
  float clock = 0.0f;                      // the field clock, 0 to 420; blends run over its fractions
  std::optional<std::uint8_t> scene_slot;  // a slot a scene imposes
  float multiplier = 1.0f;                 // the scene's light multiplier
  bool story_night = false;
  bool outdoor = false;
  bool battle = false;
  bool fog_off = false;  // the scene has switched the area's fog off
};

// Fills the frame's grade or lights, clear colour, tint and fog for the state.
void apply_lighting(gfx::Frame& frame, const std::optional<Lighting>& lighting, const Slots<gfx::Fog>& area_fogs,
                    const LightingState& state);

}  // namespace lumo::world
