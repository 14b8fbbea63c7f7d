// Treasure spots of a map (data/scenario/treasure.nsarc/{code}.bin), what a
// spot holds, and the random tables that pots, barrels, furniture, blue chests
// and grotto chests draw from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"
#include "runtime/map/cell_grid.hpp"

namespace lumo::map::treasure {

struct Kind {
  enum class Type { Chest, Pot, Barrel, Furniture };
  Type type = Type::Chest;
  bool blue = false;
  bool locked = false;
  std::uint32_t number = 0;  // furniture model number, from 1
  // "Chest { blue: false, locked: true }", "Pot", "Barrel", "Furniture(2)".
  std::string debug() const;
  friend bool operator==(const Kind&, const Kind&) = default;
};

struct Spot {
  Kind kind;
  std::uint32_t key = 0;     // type code << 16 | spot number
  std::int32_t content = 0;  // low 16 bits: the content code; bit 31: gold
  Vec3 pos{0.0F};
  float fourth = 0.0F;
};

struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};
struct Item {
  std::uint32_t id = 0;
  friend bool operator==(const Item&, const Item&) = default;
};
struct Gold {
  std::uint32_t amount = 0;
  friend bool operator==(const Gold&, const Gold&) = default;
};
using Content = std::variant<Nothing, Item, Gold>;

// The field's 64-bit xorshift generator.
struct Rng {
  std::uint64_t state = 1;
  std::uint64_t next();
  // A draw in 0..n−1: the next state without its low 16 bits, modulo n (0 when n is 0).
  std::uint32_t below(std::uint32_t n);
  // A state of 0 would stay 0 for good: it becomes 1.
  static Rng seeded(std::uint64_t seed);
  // From LUMO_SEED (decimal), else the clock's nanoseconds since 1970.
  static Rng from_environment();
};

// The spots of a parsed treasure table, in file order.
std::vector<Spot> spots_of(const formats::CfgBin& table);
std::vector<Spot> spots(const Assets& assets, std::string_view code);

// The rows (value 0 of entries 105) of a random table.
std::vector<std::uint32_t> rows_of(const formats::CfgBin& table);
// The weighted pick of one group at a roll of 0..99.
Content pick(std::span<const std::uint32_t> rows, std::uint32_t group, std::uint32_t roll);
// What a spot holds; the generator advances once for a drawn spot.
Content contents(const Assets& assets, const Spot& spot, Rng& rng);

std::vector<std::uint32_t> random_table(const Assets& assets);
// The first n rows of a group (bits 26 to 31).
std::vector<std::uint32_t> grotto_chest_rows(std::span<const std::uint32_t> rows, std::uint32_t group, std::size_t n);

// One material of a treasure model as the loader sees it.
struct MaterialLook {
  std::size_t index = 0;  // its index, which names its texture
  bool textured = false;
  std::uint8_t alpha = 31;  // 5 bits, 31 opaque
};
struct MaterialTexture {
  std::optional<std::size_t> texture;  // none: the plain fallback texture
  bool translucent = false;
};
// For each material its texture and whether it is drawn translucent;
// `partial_alpha[t]` tells whether texture t has a texel of alpha 1 to 254.
std::vector<MaterialTexture> treasure_material_textures(std::span<const MaterialLook> materials,
                                                        std::span<const bool> partial_alpha);

}  // namespace lumo::map::treasure
