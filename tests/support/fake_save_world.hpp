// A small world for the handheld save import: a few maps, chests and looks.
#pragma once

#include "runtime/save/save_world.hpp"

namespace lumo::test {

// Maps 1900 → "M01" (arrival (1, 2, 3) facing 0.5) and 50 → "M50" (no arrival);
// chest n → 100000 + n except chest 7; look of an item: item mod 1000, none for item 5555.
class FakeSaveWorld final : public save::SaveWorld {
 public:
  std::optional<std::string> map_code_of(std::uint32_t ds_map) const override {
    if (ds_map == 1900) return "M01";
    if (ds_map == 50) return "M50";
    return std::nullopt;
  }
  std::optional<std::pair<std::array<float, 3>, float>> arrival(std::string_view code) const override {
    if (code == "M01") return std::pair{std::array<float, 3>{1, 2, 3}, 0.5F};
    return std::nullopt;
  }
  std::optional<std::uint32_t> chest_of(std::uint32_t n) const override {
    if (n == 7) return std::nullopt;
    return 100000 + n;
  }
  std::optional<std::uint32_t> look_of(std::uint32_t item, bool) const override {
    if (item == 5555) return std::nullopt;
    return item % 1000;
  }
};

}  // namespace lumo::test
