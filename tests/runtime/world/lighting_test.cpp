/*
 * Checks how an area's lighting and fog tables are found, decoded and turned into frame settings.
 * Tables are built in memory with CfgBinWriter, then either parsed directly or written to a
 * temporary asset folder and loaded by area name. The clock picks a slot through clock_phase, a
 * scene slot can override it, and apply_lighting combines the slot's entry with the multiplier,
 * the night tint and the battle flag. Fog is decoded separately and passed in beside the lighting.
 */
#include "runtime/world/lighting.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/temp_dir.hpp"

namespace lumo::world {
namespace {

using test::CfgBinWriter;
using test::raw_float;
using test::raw_int;
using test::raw_str;
using test::RawValue;

// A state at a clock, with setters for the rest.
struct At {
  LightingState s;
  At& scene_slot(std::uint8_t v) { return s.scene_slot = v, *this; }
  At& multiplier(float v) { return s.multiplier = v, *this; }
  At& story_night(bool v) { return s.story_night = v, *this; }
  At& outdoor(bool v) { return s.outdoor = v, *this; }
  At& battle(bool v) { return s.battle = v, *this; }
  At& fog_off(bool v) { return s.fog_off = v, *this; }
  // The reference points into this object, so a temporary from at() must be used up within the
  // statement that makes it.
  operator const LightingState&() const { return s; }  // NOLINT(google-explicit-constructor)
};
At at(std::uint32_t clock) {
  At a;
  a.s.clock = static_cast<float>(clock);
  return a;
}

formats::CfgBin parse(const CfgBinWriter& w) { return formats::CfgBin::parse(w.build()).value(); }

// Gives 15 values: slot, enable flag, colour, alpha-only flag, shift, offset, eight words of
// packed densities, and alpha.
std::vector<RawValue> fog_values(std::uint32_t slot, std::uint32_t enable = 1) {
  // Colour red 31, green 0, blue 15; shift 0x13 (low bits 3); offset 0x18001;
  // densities 0..31 with 0xFF at index 5; alpha 0x3F (low bits 31).
  std::vector<RawValue> v{raw_int(slot), raw_int(enable), raw_int(31 | 15 << 10),
                          raw_int(1),    raw_int(0x13),   raw_int(0x18001)};
  for (std::uint32_t w = 0; w < 8; ++w) {
    std::uint32_t word = 0;
    // Bytes go in lowest first: word 1 holds 4, 5, 6 and 7, and the OR below turns its second
    // byte, index 5, into 0xFF.
    for (std::uint32_t b = 0; b < 4; ++b) word |= (w * 4 + b) << (8 * b);
    if (w == 1) word |= 0xFF00;
    v.push_back(raw_int(word));
  }
  v.push_back(raw_int(0x3F));
  return v;
}

TEST(Lighting, FogEntries) {
  CfgBinWriter w;
  w.entry(FOG_TAG, fog_values(2));
  auto short_entry = fog_values(3);
  short_entry.pop_back();
  w.entry(FOG_TAG, short_entry);        // 14 values
  w.entry(FOG_TAG, fog_values(7));      // slot 7
  w.entry(FOG_TAG, fog_values(4, 0));   // disabled
  w.entry(FOG_TAG + 1, fog_values(5));  // another tag
  auto floats = fog_values(6);
  floats[0] = raw_float(6.9f);  // truncated to 6
  floats[3] = raw_float(std::numeric_limits<float>::quiet_NaN());
  w.entry(FOG_TAG, floats);
  const auto fogs = fogs_of(parse(w));

  ASSERT_TRUE(fogs[2].has_value());
  const gfx::Fog& f = *fogs[2];
  EXPECT_EQ(f.color, (std::array<float, 4>{1.0f, 0.0f, 15.0f / 31.0f, 1.0f}));
  EXPECT_TRUE(f.alpha_only);
  EXPECT_EQ(f.shift, 3u);
  EXPECT_EQ(f.offset, 1u);
  EXPECT_EQ(f.table[0], 0);
  EXPECT_EQ(f.table[4], 4);
  EXPECT_EQ(f.table[5], 127);  // 0xFF masked
  EXPECT_EQ(f.table[31], 31);
  for (std::size_t s : {0u, 1u, 3u, 4u, 5u}) EXPECT_FALSE(fogs[s].has_value()) << s;
  ASSERT_TRUE(fogs[6].has_value());
  EXPECT_FALSE(fogs[6]->alpha_only);  // NaN reads as 0
}

TEST(Lighting, FileNames) {
  test::TempDir dir;
  CfgBinWriter list;
  // Column 4 names the area and column 11 its lighting file.
  std::vector<RawValue> row(12, raw_int(0));
  row[4] = raw_str(list.string("A01"));
  row[11] = raw_str(list.string("A01X99"));
  list.entry(1, row);
  std::vector<RawValue> escape(12, raw_int(0));
  escape[4] = raw_str(list.string("B01"));
  // A listed name that climbs out of the folder yields no path at all, not the fallback an
  // unlisted area gets.
  escape[11] = raw_str(list.string("../../etc"));
  list.entry(1, escape);
  test::write_assets(dir / "assets", test::AssetMode::Folder, {{"data/map/maplist9.bin", list.build()}});
  const Assets assets = Assets::create(dir / "assets").value();
  EXPECT_EQ(lighting_path(assets, "A01"), "data/map/ats_A.ambl/A01X99.bats");
  // Unlisted areas get a name built from their own: M00 gains M0000, while the longer M001 gains
  // only 00. The first letter picks the directory.
  EXPECT_EQ(lighting_path(assets, "M00"), "data/map/ats_M.ambl/M00M0000.bats");
  EXPECT_EQ(lighting_path(assets, "M001"), "data/map/ats_M.ambl/M00100.bats");
  EXPECT_EQ(lighting_path(assets, ""), std::nullopt);
  EXPECT_EQ(lighting_path(assets, "B01"), std::nullopt);
  EXPECT_EQ(Lighting::load(assets, "M00"), std::nullopt);  // no such file
}

AdvancedEntry advanced(float base) {
  AdvancedEntry a;
  a.dirs = {{{base, 0, 0}, {0, base, 0}}};
  a.colors = {{{base, base, base}, {1, 1, 1}}};
  a.ambient = {base, 0, 0};
  a.background = {0, 0, base};
  return a;
}

std::vector<RawValue> advanced_values(std::uint32_t slot, const AdvancedEntry& a) {
  std::vector<RawValue> v{raw_int(slot)};
  // The written order is direction then colour for each light, not the struct's grouping, followed
  // by ambient and background: 19 values with the slot.
  for (const auto* t : {&a.dirs[0], &a.colors[0], &a.dirs[1], &a.colors[1], &a.ambient, &a.background})
    for (float x : *t) v.push_back(raw_float(x));
  return v;
}

TEST(Lighting, BlendEnds) {
  const AdvancedEntry a = advanced(0.25f);
  const AdvancedEntry b = advanced(0.75f);
  EXPECT_EQ(blend(a, b, 0.0f), a);
  EXPECT_EQ(blend(a, b, 1.0f), b);
  // Halfway between 0.25 and 0.75 is exactly 0.5 in binary floating point, so plain equality
  // holds. Directions are interpolated as they are, without being scaled back to unit length.
  EXPECT_EQ(blend(a, b, 0.5f), advanced(0.5f));
}

TEST(Lighting, AdvancedByPhaseAndNight) {
  test::TempDir dir;
  CfgBinWriter w;
  w.entry(ADVANCED_TAG, advanced_values(0, advanced(0.2f)));
  w.entry(ADVANCED_TAG, advanced_values(3, advanced(0.6f)));
  w.entry(FOG_TAG, fog_values(3));
  test::write_assets(dir / "assets", test::AssetMode::Folder, {{"data/map/ats_M.ambl/M00M0000.bats", w.build()}});
  const Assets assets = Assets::create(dir / "assets").value();
  const auto lighting = Lighting::load(assets, "M00");
  ASSERT_TRUE(lighting.has_value());
  const auto area_fogs = fogs(assets, "M00");

  // Only slots 0 and 3 have entries. At 418 slot 3 still counts in full; at 419 the light is
  // halfway to slot 0, (0.6 + 0.2) / 2 = 0.4, while slot 3's fog still holds.
  const struct {
    std::uint32_t clock;
    float light;  // the first light's x, which is the entry's base
    bool fog;
  } cases[] = {{100, 0.2f, false}, {400, 0.6f, true}, {418, 0.6f, true}, {419, 0.4f, true}};
  for (const auto& c : cases) {
    gfx::Frame f;
    apply_lighting(f, lighting, area_fogs, at(c.clock));
    ASSERT_TRUE(f.lights.has_value()) << c.clock;
    EXPECT_FLOAT_EQ(f.lights->dirs[0][0], c.light) << c.clock;
    EXPECT_FLOAT_EQ(static_cast<float>(f.clear[2]), c.light) << c.clock;
    EXPECT_EQ(f.fog.has_value(), c.fog) << c.clock;
    EXPECT_EQ(f.tint, (std::array<float, 3>{1, 1, 1}));
  }

  // A scene showing night in the day: night tint outdoors, light colours
  // times the multiplier; its fog switched off.
  gfx::Frame f;
  // 300 is a day phase, so slot 0 comes from the scene. The light colour is 0.2 × 0.5 = 0.1, while
  // the tint stays unscaled.
  apply_lighting(f, lighting, area_fogs, at(300).scene_slot(0).multiplier(0.5f).outdoor(true));
  EXPECT_EQ(f.tint, NIGHT_TINT);
  EXPECT_FLOAT_EQ(f.lights->colors[0][0], 0.1f);
  gfx::Frame off;
  apply_lighting(off, lighting, area_fogs, at(400).fog_off(true));
  EXPECT_FALSE(off.fog.has_value());

  // In battle: no area lights, no night tint, only the multiplier.
  gfx::Frame battle;
  apply_lighting(battle, lighting, area_fogs, at(100).multiplier(0.5f).story_night(true).outdoor(true).battle(true));
  EXPECT_FALSE(battle.lights.has_value());
  EXPECT_EQ(battle.tint, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
}

TEST(Lighting, BasicGradesAndTintsWithoutEntry) {
  CfgBinWriter w;
  w.entry(BASIC_TAG, {raw_int(2), raw_float(0.5f), raw_float(0.6f), raw_float(0.7f), raw_float(0.1f), raw_float(0.2f),
                      raw_float(0.3f), raw_float(0.3f), raw_float(0.3f)});
  const Lighting lighting = Lighting::from_table(parse(w));
  gfx::Frame day;
  apply_lighting(day, lighting, {}, at(300).multiplier(2.0f));
  ASSERT_TRUE(day.grade.has_value());
  EXPECT_EQ(day.grade->mult, (std::array<float, 3>{0.5f, 0.6f, 0.7f}));
  EXPECT_FLOAT_EQ(day.grade->contrast, 0.2f);
  EXPECT_FLOAT_EQ(static_cast<float>(day.clear[0]), 0.3f);
  // No advanced entry gives lights here, so the multiplier of 2 shows up in the tint.
  EXPECT_EQ(day.tint, (std::array<float, 3>{2, 2, 2}));

  // Night has no entry: the outdoor night tint.
  gfx::Frame night;
  apply_lighting(night, lighting, {}, at(10).story_night(true).outdoor(true));
  EXPECT_FALSE(night.grade.has_value());
  EXPECT_EQ(night.tint, NIGHT_TINT);
  // Phases change at exactly 180 and 390, the limit belonging to the later phase.
  EXPECT_EQ(clock_phase(179), 0);
  EXPECT_EQ(clock_phase(180), 1);
  EXPECT_EQ(clock_phase(389), 2);
  EXPECT_EQ(clock_phase(390), 3);
}

TEST(Lighting, PositionTable) {
  CfgBinWriter w;
  std::vector<RawValue> row{raw_int(0), raw_str(w.string("door"))};
  // The first number keeps only its low byte: 0xFF as a signed byte is -1. The float put at index
  // 3 is cut towards zero, -3.7 to -3.
  for (std::uint32_t i = 0; i < 9; ++i) row.push_back(raw_int(i == 0 ? 0x1FF : i));
  row[3] = raw_float(-3.7f);
  w.entry(POSITION_TAG, row);
  auto short_row = row;
  short_row.pop_back();
  // A name of its own makes a wrongly accepted short row show up as a second key instead of
  // colliding with door.
  short_row[1] = raw_str(w.string("short"));
  w.entry(POSITION_TAG, short_row);
  const auto table = positions_of(parse(w));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("door"), (std::array<std::int8_t, 9>{-1, -3, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace lumo::world
