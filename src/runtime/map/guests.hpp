// Guests: ready-made characters of the preset table
// (data/bin/presetdt.gp2/presetdt_<LG>.bin) that the story adds to the party,
// and the world queries the character decoder needs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/map/attitudes.hpp"
#include "runtime/map/cell_grid.hpp"

namespace lumo::map {

inline constexpr std::size_t PRESET_VALUES = 35;
inline constexpr std::size_t PRESET_FIRST_ROW = 7;
inline constexpr std::size_t SLOT_COUNT = 13;
inline constexpr std::size_t SLOT_RECORD = 44;

struct PresetRecord {
  std::int32_t number = 0;  // value 0
  std::string name;
  bool female = false;
  std::uint8_t value_5 = 0;  // 3 bits
  std::uint8_t value_6 = 0;  // 4 bits
  std::uint8_t value_7 = 0;  // 4 bits
  std::int32_t body = 0;
  std::array<std::optional<std::int32_t>, 10> optional_numbers{};  // values 9 to 18, present when above 0
  std::array<std::uint8_t, SLOT_COUNT> slots{};                    // values 19 to 31
  std::int32_t value_32 = 0;
  std::uint8_t value_34 = 0;  // 3 bits
};

// A build: width and height on 4096.
using Build = std::pair<std::uint16_t, std::uint16_t>;
inline constexpr Build DEFAULT_BUILD{4096, 4096};

// The build of a body type 0 to 4; any other keeps the default.
Build preset_build(bool female, std::int32_t body);

// One decoded row, or none when it has fewer than 35 values.
std::optional<PresetRecord> preset_record(const formats::Entry& row);

// A preset as the party code turns it into a member: the row, each slot's
// resolved number and the build.
struct GuestPreset {
  PresetRecord record;
  std::array<std::uint32_t, SLOT_COUNT> slots{};
  Build build = DEFAULT_BUILD;
};

// The 44-byte record list of a slot (0 to 12).
using SlotLists = std::function<std::span<const std::uint8_t>(std::size_t slot)>;

// Preset n (row n + 7 of the decoded rows); none for a negative n, a missing
// table or a row past its end.
std::optional<GuestPreset> guest_preset(const Assets& assets, std::int64_t n, const SlotLists& lists);
std::optional<GuestPreset> guest_preset_of(const formats::CfgBin& table, std::int64_t n, const SlotLists& lists);

// What the character decoder asks of the world, in this order.
class SaveWorld {
 public:
  virtual ~SaveWorld() = default;
  // Value 4 of the first entry with at least 5 values whose value 0 is `id`.
  virtual std::optional<std::string> entry_name(std::int32_t id) const = 0;
  // The arrival point of a map code.
  virtual std::optional<std::pair<Vec3, float>> map_arrival(const std::string& code) const = 0;
  // The number a treasure spot of `code` keeps under `key`.
  virtual std::optional<std::int32_t> treasure(const std::string& code, std::uint32_t key) = 0;
  // One of the two 10-bit numbers of the record `id`, the second when `second`.
  virtual std::optional<std::uint16_t> record(std::uint16_t id, bool second) const = 0;
};

// The record lookup of `record`: 32-byte records from byte 12, the count in
// the u16 at 0, the identifier the u16 at +24, the numbers in bits 0-9 and
// 10-19 of the u32 at +16.
std::optional<std::uint16_t> record_by_id(std::span<const std::uint8_t> table, std::uint16_t id, bool second);

// The world the preset reader lends: names from `names`, arrivals from the
// maps' zone files, treasures from the maps' treasure tables, records from
// `records`.
class PresetWorld final : public SaveWorld {
 public:
  PresetWorld(Assets assets, formats::CfgBin names, std::vector<std::uint8_t> records);
  std::optional<std::string> entry_name(std::int32_t id) const override;
  std::optional<std::pair<Vec3, float>> map_arrival(const std::string& code) const override;
  std::optional<std::int32_t> treasure(const std::string& code, std::uint32_t key) override;
  std::optional<std::uint16_t> record(std::uint16_t id, bool second) const override;

 private:
  Assets assets_;
  formats::CfgBin names_;
  std::vector<std::uint8_t> records_;
  std::unordered_map<std::string, std::unordered_map<std::uint32_t, std::int32_t>> treasures_;
};

// The first arrival (entry 110 of at least four values) of a map's zone file,
// as the handheld's character decoder takes it; the map's own spawn is the last.
std::optional<std::pair<Vec3, float>> first_arrival(const Assets& assets, const std::string& code);

}  // namespace lumo::map
