/*
 * Turns an area's lighting table into per-slot lights, grading and fog, and writes the entry for
 * the current moment into a frame. Loading runs from map code to path to table to slots, and a
 * missing path or table gives an empty result, not an error. The parsers check an entry's value
 * count before they index it, because the small reading helpers do not. The frame step keeps no
 * state: it picks one slot from the clock or the scene and uses it for both lighting and fog.
 */
#include "runtime/world/lighting.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/utf8.hpp"

namespace lumo::world {
namespace {

using formats::CfgBin;
using formats::Entry;
namespace cfgbin = formats::cfgbin;

constexpr std::string_view MAP_LIST = "data/map/maplist9.bin";
constexpr std::size_t FOG_VALUES = 15;
constexpr std::size_t ADVANCED_VALUES = 19;  // the slot and 18 numbers
constexpr std::size_t BASIC_VALUES = 6;

// A number as the lighting tables give it: an integer word, or a float
// truncated towards zero (NaN 0, saturating); text reads as 0.
std::int64_t number(const cfgbin::Value& v) {
  if (const auto* i = std::get_if<cfgbin::Int>(&v)) return i->value;
  if (const auto* f = std::get_if<cfgbin::Float>(&v)) return core::saturating_cast<std::int64_t>(f->value);
  return 0;
}

// A float value; integers are read as signed words, text as 0.
float real(const cfgbin::Value& v) {
  // Infinities and NaN become 0 here, so they cannot spread through the blending and scaling.
  if (const auto* f = std::get_if<cfgbin::Float>(&v)) return std::isfinite(f->value) ? f->value : 0.0f;
  if (const auto* i = std::get_if<cfgbin::Int>(&v)) return static_cast<float>(static_cast<std::int32_t>(i->value));
  return 0.0f;
}

std::optional<std::string> text(const cfgbin::Value& v) {
  const auto* s = std::get_if<cfgbin::Str>(&v);
  if (s == nullptr || !s->bytes) return std::nullopt;
  return core::utf8_lossy(*s->bytes);
}

// The caller must have checked that values at to at + 2 exist.
std::array<float, 3> triple(const Entry& e, std::size_t at) {
  return {real(e.values[at]), real(e.values[at + 1]), real(e.values[at + 2])};
}

// The slot of an entry, or none above 6.
std::optional<std::size_t> slot_of(const Entry& e) {
  const std::int64_t s = number(e.values[0]);
  // Negative numbers are refused before the cast, which would turn them into huge indices.
  if (s < 0 || s >= static_cast<std::int64_t>(LIGHTING_SLOTS)) return std::nullopt;
  return static_cast<std::size_t>(s);
}

std::optional<CfgBin> read_table(const Assets& assets, std::string_view path) { return assets.table(path); }

std::array<float, 3> scaled(std::array<float, 3> c, float k) { return {c[0] * k, c[1] * k, c[2] * k}; }
std::array<double, 3> as_clear(std::array<float, 3> c) { return {c[0], c[1], c[2]}; }

}  // namespace

std::uint8_t clock_phase(std::uint32_t clock) {
  // 179 is still phase 0 and 180 is phase 1; anything from 390 up is phase 3, with no upper limit.
  if (clock < PHASE_STARTS[1]) return 0;
  if (clock < PHASE_STARTS[2]) return 1;
  if (clock < PHASE_STARTS[3]) return 2;
  return 3;
}

// One pass fills both kinds, since either tag may come first. A single advanced entry with a valid
// slot makes the whole table advanced and drops its basic entries; within a kind, a later entry
// for a slot replaces the earlier one.
Lighting Lighting::from_table(const CfgBin& table) {
  Slots<BasicEntry> basic;
  Slots<AdvancedEntry> advanced;
  bool is_advanced = false;
  for (const Entry& e : table.entries) {
    if (e.id == ADVANCED_TAG && e.values.size() >= ADVANCED_VALUES) {
      const auto slot = slot_of(e);
      if (!slot) continue;
      is_advanced = true;
      // Values 1..18: direction 0, colour 0, direction 1, colour 1, ambient, background.
      advanced[*slot] =
          AdvancedEntry{{triple(e, 1), triple(e, 7)}, {triple(e, 4), triple(e, 10)}, triple(e, 13), triple(e, 16)};
    } else if (e.id == BASIC_TAG && e.values.size() >= BASIC_VALUES) {
      const auto slot = slot_of(e);
      if (!slot) continue;
      BasicEntry b{triple(e, 1), real(e.values[4]), real(e.values[5]), std::nullopt};
      // The background is values 6 to 8, so an entry needs nine values to have one.
      if (e.values.size() >= BASIC_VALUES + 3) b.background = triple(e, 6);
      basic[*slot] = b;
    }
  }
  if (is_advanced) return Lighting{advanced};
  return Lighting{basic};
}

std::optional<Lighting> Lighting::load(const Assets& assets, std::string_view map_code) {
  const auto path = lighting_path(assets, map_code);
  if (!path) return std::nullopt;
  const auto table = read_table(assets, *path);
  if (!table) return std::nullopt;
  return from_table(*table);
}

AdvancedEntry blend(const AdvancedEntry& a, const AdvancedEntry& b, float t) {
  const auto mix3 = [t](const std::array<float, 3>& x, const std::array<float, 3>& y) {
    return std::array<float, 3>{x[0] + (y[0] - x[0]) * t, x[1] + (y[1] - x[1]) * t, x[2] + (y[2] - x[2]) * t};
  };
  return AdvancedEntry{{mix3(a.dirs[0], b.dirs[0]), mix3(a.dirs[1], b.dirs[1])},
                       {mix3(a.colors[0], b.colors[0]), mix3(a.colors[1], b.colors[1])},
                       mix3(a.ambient, b.ambient),
                       mix3(a.background, b.background)};
}

std::optional<std::string> lighting_path(const Assets& assets, std::string_view map_code) {
  if (map_code.empty()) return std::nullopt;
  std::optional<std::string> name;
  if (const auto list = read_table(assets, MAP_LIST)) {
    for (const Entry& e : list->entries) {
      if (e.values.size() <= 11) continue;
      const auto code = text(e.values[4]);
      if (!code || *code != map_code) continue;
      // A matching row without a text name is passed over, and the search goes on to later rows.
      if (auto file = text(e.values[11])) {
        name = std::move(file);
        break;
      }
    }
  }
  if (!name) name = fmt::format("{}{}", map_code, map_code.size() == 3 ? "M0000" : "00");
  // The name is one file of the area's folder: nothing that leaves it.
  if (name->empty() || name->find_first_of("/\\") != std::string::npos || name->find("..") != std::string::npos ||
      map_code.find_first_of("/\\.") == 0)
    return std::nullopt;
  // The empty code was refused above, so front() has a character to read. Code "q01" without a
  // list row gives data/map/ats_q.ambl/q01M0000.bats.
  return fmt::format("data/map/ats_{}.ambl/{}.bats", map_code.front(), *name);
}

Slots<gfx::Fog> fogs_of(const CfgBin& table) {
  Slots<gfx::Fog> out;
  for (const Entry& e : table.entries) {
    if (e.id != FOG_TAG || e.values.size() < FOG_VALUES) continue;
    const auto slot = slot_of(e);
    if (!slot) continue;
    // A disabled entry is skipped, not stored as empty, so an earlier enabled fog for the same
    // slot stays.
    if (number(e.values[1]) == 0) continue;
    gfx::Fog fog;
    const auto colour = static_cast<std::uint32_t>(number(e.values[2]));
    // Red is in the lowest five bits: 0x7C1F gives red 1, green 0, blue 1.
    fog.color = {static_cast<float>(colour & 31u) / 31.0f, static_cast<float>(colour >> 5 & 31u) / 31.0f,
                 static_cast<float>(colour >> 10 & 31u) / 31.0f,
                 static_cast<float>(static_cast<std::uint32_t>(number(e.values[14])) & 31u) / 31.0f};
    fog.alpha_only = number(e.values[3]) != 0;
    fog.shift = static_cast<std::uint32_t>(number(e.values[4])) & 0xFu;
    fog.offset = static_cast<std::uint32_t>(number(e.values[5])) & 0x7FFFu;
    for (std::size_t i = 0; i < fog.table.size(); ++i) {
      // Density i is byte i % 4 of value 6 + i / 4: i = 5 reads bits 8 to 15 of value 7.
      const auto word = static_cast<std::uint32_t>(number(e.values[6 + i / 4]));
      fog.table[i] = static_cast<std::uint8_t>(word >> (8 * (i % 4)) & 0x7Fu);
    }
    out[*slot] = fog;
  }
  return out;
}

Slots<gfx::Fog> fogs(const Assets& assets, std::string_view map_code) {
  const auto path = lighting_path(assets, map_code);
  if (!path) return {};
  const auto table = read_table(assets, *path);
  if (!table) return {};
  return fogs_of(*table);
}

PositionTable positions_of(const CfgBin& table) {
  PositionTable out;
  for (const Entry& e : table.entries) {
    if (e.id != POSITION_TAG || e.values.size() <= 10) continue;
    auto key = text(e.values[1]);
    if (!key) continue;
    std::array<std::int8_t, 9> values{};
    // Just the low byte of each number counts, read as signed: 255 becomes -1.
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<std::int8_t>(static_cast<std::uint8_t>(number(e.values[2 + i]) & 0xFF));
    out[*key] = values;
  }
  return out;
}

PositionTable positions(const Assets& assets, std::uint32_t area) {
  // The area number is not padded: area 3 reads Z03M01.ambl/Z03M0100.bpos.
  const auto table = read_table(assets, fmt::format("data/map/Z0{}M01.ambl/Z0{}M0100.bpos", area, area));
  if (!table) return {};
  return positions_of(*table);
}

// Grade, lights and clear colour change only when the chosen slot has an entry that supplies them;
// otherwise the frame keeps the caller's values. The tint may be scaled in place, so a second call
// on the same frame can apply the multiplier twice.
void apply_lighting(gfx::Frame& frame, const std::optional<Lighting>& lighting, const Slots<gfx::Fog>& area_fogs,
                    const LightingState& state) {
  // The finite check must come first: clamp would let NaN through to the integer cast below.
  const float clock = std::isfinite(state.clock) ? std::clamp(state.clock, 0.0f, static_cast<float>(DAY_LENGTH)) : 0.0f;
  const std::uint8_t phase = clock_phase(std::min(static_cast<std::uint32_t>(clock), DAY_LENGTH - 1));
  const std::size_t slot =
      state.scene_slot && *state.scene_slot < LIGHTING_SLOTS ? std::size_t{*state.scene_slot} : std::size_t{phase};
  // A scene that imposes another phase decides night by its slot: slot 0 is night, 1 to 3 are not.
  // With the clock's own phase or slots 4 to 6, story_night decides.
  const bool night = slot < 4 && slot != phase ? slot == 0 : state.story_night;
  const float k = std::isfinite(state.multiplier) ? state.multiplier : 1.0f;

  bool lit = false;
  if (lighting && !state.battle) {
    if (const auto* basic = std::get_if<Slots<BasicEntry>>(&lighting->entries); basic && (*basic)[slot]) {
      const BasicEntry& b = *(*basic)[slot];
      frame.grade = gfx::Grade{b.mult, b.brightness, b.contrast};
      if (b.background) frame.clear = as_clear(*b.background);
      // A basic entry has no light colours, so the multiplier goes into the tint; the advanced
      // branch scales its two light colours and leaves ambient and background alone.
      frame.tint = scaled(frame.tint, k);
      lit = true;
    } else if (const auto* adv = std::get_if<Slots<AdvancedEntry>>(&lighting->entries); adv && (*adv)[slot]) {
      AdvancedEntry a = *(*adv)[slot];
      const std::size_t next = (slot + 1) % 4;
      // Blending needs the clock's own phase, so a different slot imposed by a scene stays
      // constant.
      if (slot == phase && (*adv)[next]) {
        const float end = static_cast<float>(phase == 3 ? DAY_LENGTH : PHASE_STARTS[phase + 1u]);
        // In phase 0 the end is 180, so clock 179.5 gives (179.5 - 178) / 2 = 0.75. At 420 t
        // reaches 1, which matches slot 0 at the day's start.
        const float t = std::clamp((clock - (end - PHASE_BLEND_UNITS)) / PHASE_BLEND_UNITS, 0.0f, 1.0f);
        if (t > 0.0f) a = blend(a, *(*adv)[next], t);
      }
      frame.lights = gfx::Lights{a.dirs, {scaled(a.colors[0], k), scaled(a.colors[1], k)}, a.ambient};
      frame.clear = as_clear(a.background);
      if (night && state.outdoor) frame.tint = NIGHT_TINT;
      lit = true;
    }
  }
  // Battles, missing lightings and empty slots end here. The night tint is set before the scaling
  // so that the multiplier acts on it too.
  if (!lit) {
    if (night && state.outdoor && !state.battle) frame.tint = NIGHT_TINT;
    frame.tint = scaled(frame.tint, k);
  }
  // Fog ignores whether a light entry was found, and an empty slot clears any fog the frame
  // already had.
  frame.fog = state.fog_off ? std::nullopt : area_fogs[slot];
}

}  // namespace lumo::world
