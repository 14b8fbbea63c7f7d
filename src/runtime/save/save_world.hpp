// What the handheld save import asks of the game's own data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "runtime/battle/data/data.hpp"

namespace lumo::save {

class SaveWorld {
 public:
  virtual ~SaveWorld() = default;
  // The map code of a handheld map number ("M01"), or none.
  virtual std::optional<std::string> map_code_of(std::uint32_t ds_map) const = 0;
  // Where the hero arrives on a map: position and facing, or none.
  virtual std::optional<std::pair<std::array<float, 3>, float>> arrival(std::string_view map_code) const = 0;
  // The chest id of a handheld chest number, or none.
  virtual std::optional<std::uint32_t> chest_of(std::uint32_t ds_chest) const = 0;
  // The look number of a worn item (face or hair piece) for that sex, or none.
  virtual std::optional<std::uint32_t> look_of(std::uint32_t item, bool female) const = 0;
};

// The resolver over the extracted game files:
//   map codes   data/map/maplist9.bin, entries of at least five values: value 0
//               the handheld map number, value 4 the code;
//   arrivals    the map's zone file data/map/{code}.amdj/{base}.bmbl (or
//               {code}.bmbl; folders "a" then "b" for a split map), the first
//               entry 110 of at least four numbers: x, y, z, facing;
//   chests      every chest spot (entry 103: value 0 spot << 16 | content,
//               value 1 the type) of the tables data/scenario/treasure.nsarc/*.bin,
//               keyed (type << 16) | spot for types 0, 4, 8 and 9, the first of
//               a spot number winning; built on first use;
//   looks       the item data table: record j's item at 32j + 36 and its look
//               word at 32j + 28, bits 0-9 for a man and 10-19 for a woman.
// Missing or broken files give no answers, never an error. One import uses it
// on one thread (the chest table is built on first use, without a lock).
class GameSaveWorld final : public SaveWorld {
 public:
  explicit GameSaveWorld(battle::data::CartridgeTables tables) : tables_(std::move(tables)) {}

  std::optional<std::string> map_code_of(std::uint32_t ds_map) const override;
  std::optional<std::pair<std::array<float, 3>, float>> arrival(std::string_view map_code) const override;
  std::optional<std::uint32_t> chest_of(std::uint32_t ds_chest) const override;
  std::optional<std::uint32_t> look_of(std::uint32_t item, bool female) const override;

 private:
  battle::data::CartridgeTables tables_;
  mutable std::optional<std::unordered_map<std::uint32_t, std::uint32_t>> chests_;
};

// The resolver of an asset store (reads the map list and the item data table once).
GameSaveWorld item_names(const Assets& assets);

}  // namespace lumo::save
