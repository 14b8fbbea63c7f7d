/*
 * Turns treasure tables into spots and decides what a spot yields. The spot reader packs each
 * usable entry into a key and a content word; contents later unpacks that word, answering plain
 * chests from it directly and sending other kinds through a weighted row pick. The caller's
 * generator carries the state from one draw to the next, so for a given seed the order in which
 * spots are opened decides what they give.
 */
#include "runtime/map/treasure.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "runtime/map/cfg_value.hpp"

namespace lumo::map::treasure {
namespace {

constexpr std::uint32_t kGoldBit = 0x80000000U;

std::optional<formats::CfgBin> table_at(const Assets& assets, const std::string& path) { return assets.table(path); }

std::optional<Kind> kind_of(std::uint32_t type) {
  switch (type) {
    case 0:
    case 4:
    case 8: return Kind{};
    case 9: return Kind{Kind::Type::Chest, false, true, 0};
    case 16: return Kind{Kind::Type::Pot, false, false, 0};
    case 32: return Kind{Kind::Type::Barrel, false, false, 0};
    case 48: return Kind{Kind::Type::Furniture, false, false, 0};
    case 64: return Kind{Kind::Type::Chest, true, false, 0};
    default: return std::nullopt;
  }
}

// The roll is taken before the table is read, so the generator advances by one step even when the
// table is missing and the result is Nothing.
Content draw(const Assets& assets, std::string_view name, std::uint32_t group, Rng& rng) {
  const std::uint32_t roll = static_cast<std::uint32_t>((rng.next() >> 16) % 100);
  const auto t = table_at(assets, fmt::format("data/scenario/treasure.nsarc/{}", name));
  if (!t) return Nothing{};
  return pick(rows_of(*t), group, roll);
}

}  // namespace

std::string Kind::debug() const {
  switch (type) {
    case Type::Chest: return fmt::format("Chest {{ blue: {}, locked: {} }}", blue, locked);
    case Type::Pot: return "Pot";
    case Type::Barrel: return "Barrel";
    case Type::Furniture: return fmt::format("Furniture({})", number);
  }
  return {};
}

std::uint64_t Rng::next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

std::uint32_t Rng::below(std::uint32_t n) {
  // The state advances before n is tested, so a call with n of 0 still uses up a draw.
  const std::uint64_t x = next() >> 16;
  return n == 0 ? 0 : static_cast<std::uint32_t>(x % n);
}

Rng Rng::seeded(std::uint64_t seed) { return Rng{seed == 0 ? 1 : seed}; }

Rng Rng::from_environment() {
  if (const char* text = std::getenv("LUMO_SEED")) {
    std::uint64_t seed = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, seed);
    // The whole text must parse: "12x", an empty value or a number too large for 64 bits falls
    // through to the clock.
    if (ec == std::errc{} && ptr == end) return seeded(seed);
  }
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return seeded(ns > 0 ? static_cast<std::uint64_t>(ns) : 1);
}

std::vector<Spot> spots_of(const formats::CfgBin& table) {
  std::vector<Spot> out;
  std::uint32_t furniture = 0;
  for (const formats::Entry& e : table.entries) {
    const std::size_t n = e.values.size();
    if (e.id != 103 || n < 3) continue;
    const std::uint32_t packed = cfg::as_bits(cfg::at(e, 0));
    const std::uint32_t type = cfg::as_bits(cfg::at(e, 1));
    auto kind = kind_of(type);
    if (!kind) continue;
    // Numbers count accepted furniture entries in file order, so skipping or reordering entries
    // would give later pieces another model.
    if (kind->type == Kind::Type::Furniture) kind->number = ++furniture;
    Spot s;
    s.kind = *kind;
    // With type 16 and a packed value of 0x00030005 the key is 0x00100003 and the content code is
    // 5.
    s.key = (type << 16) | (packed >> 16);
    // Type 0 drops its code, which makes contents return Nothing for it.
    const std::uint32_t code = type == 0 ? 0 : packed & 0xFFFFU;
    s.content = static_cast<std::int32_t>(code | (type == 4 ? kGoldBit : 0));
    if (n >= 5) {
      const auto num = [&](std::size_t k) { return cfg::as_finite(cfg::at(e, k)); };
      s.pos = {num(2), num(3), num(4)};
      s.fourth = num(5);
    }
    out.push_back(s);
  }
  return out;
}

std::vector<Spot> spots(const Assets& assets, std::string_view code) {
  const auto t = table_at(assets, fmt::format("data/scenario/treasure.nsarc/{}.bin", code));
  return t ? spots_of(*t) : std::vector<Spot>{};
}

std::vector<std::uint32_t> rows_of(const formats::CfgBin& table) {
  std::vector<std::uint32_t> out;
  for (const formats::Entry& e : table.entries) {
    if (e.id == 105 && !e.values.empty()) out.push_back(cfg::as_bits(cfg::at(e, 0)));
  }
  return out;
}

// Walks the group's rows, taking each weight off the roll until it falls inside one. With weights
// 30 and 50, a roll of 45 passes the first, becomes 15 and lands in the second; a roll of 85
// passes both and gives Nothing. A row of weight 0 can't be picked.
Content pick(std::span<const std::uint32_t> rows, std::uint32_t group, std::uint32_t roll) {
  for (const std::uint32_t row : rows) {
    if ((row >> 26) != group) continue;
    const std::uint32_t weight = row & 0x7FU;
    if (roll < weight) {
      const std::uint32_t content = (row >> 7) & 0xFFFFU;
      // Row layout from the low end: 7 bits of weight, 16 of content, 3 of content type (1 is
      // gold), 6 of group.
      if (((row >> 23) & 7U) == 1) return Gold{content};
      return Item{content};
    }
    // Can't wrap below zero, since the roll is at least the weight here.
    roll -= weight;
  }
  return Nothing{};
}

Content contents(const Assets& assets, const Spot& spot, Rng& rng) {
  const auto code = static_cast<std::uint32_t>(spot.content) & 0xFFFFU;
  // For drawn spots the code is a group number in the random table, not an item.
  if (spot.kind.type != Kind::Type::Chest) return draw(assets, "randTTT.bin", code, rng);
  if (spot.kind.blue) return draw(assets, "randTBox.bin", code, rng);
  // The gold flag is bit 31 of the content, never bit 15 of the code.
  if ((static_cast<std::uint32_t>(spot.content) & kGoldBit) != 0) return Gold{code};
  if (code == 0) return Nothing{};
  return Item{code};
}

std::vector<std::uint32_t> random_table(const Assets& assets) {
  const auto t = table_at(assets, "data/scenario/treasure.nsarc/randTD.bin");
  return t ? rows_of(*t) : std::vector<std::uint32_t>{};
}

// Rows come back still packed and in table order, fewer than n when the group runs short.
std::vector<std::uint32_t> grotto_chest_rows(std::span<const std::uint32_t> rows, std::uint32_t group, std::size_t n) {
  std::vector<std::uint32_t> out;
  for (const std::uint32_t row : rows) {
    if (out.size() >= n) break;
    if ((row >> 26) == group) out.push_back(row);
  }
  return out;
}

// The result runs parallel to the materials, one entry each, so fallback materials must be pushed
// too.
std::vector<MaterialTexture> treasure_material_textures(std::span<const MaterialLook> materials,
                                                        std::span<const bool> partial_alpha) {
  std::vector<MaterialTexture> out;
  out.reserve(materials.size());
  for (const MaterialLook& m : materials) {
    const bool opaque = m.alpha >= 31;
    // A material whose index lies past the texture list takes the fallback.
    if (!m.textured || m.index >= partial_alpha.size()) {
      out.push_back({std::nullopt, !opaque});
      continue;
    }
    // An opaque material still counts as translucent when its texture has partly transparent
    // texels.
    out.push_back({m.index, !opaque || partial_alpha[m.index]});
  }
  return out;
}

}  // namespace lumo::map::treasure
