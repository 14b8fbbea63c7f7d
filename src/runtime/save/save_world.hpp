// What the handheld save import asks of the game's own data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

}  // namespace lumo::save
