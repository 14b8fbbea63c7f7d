/*
 * Answers the import's questions by scanning the game's tables from their first entry. Map codes
 * and looks come from tables handed over at construction, while zone files are read again at each
 * `arrival` call. Chest spots are gathered from a whole folder at the first `chest_of` call and
 * kept in `chests_`. The helpers turn a missing file, a broken one or a value of the wrong type
 * into none, which the methods skip or pass on.
 */
#include "runtime/save/save_world.hpp"

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "formats/bytes.hpp"
#include "formats/cfgbin.hpp"

namespace lumo::save {
namespace {

// A failed read and a failed parse give the same none, so callers cannot tell them apart.
std::optional<formats::CfgBin> table(const Assets& assets, const std::string& path) {
  auto bytes = assets.read(path);
  if (!bytes) return std::nullopt;
  auto parsed = formats::CfgBin::parse(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Gives the raw 32 bits, unsigned; `number` reads the same bits as signed, so 0xFFFFFFFF is -1
// there.
std::optional<std::uint32_t> integer(const formats::cfgbin::Value& v) {
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&v)) return i->value;
  return std::nullopt;
}

// An integer or a float as a finite float.
std::optional<float> number(const formats::cfgbin::Value& v) {
  if (const auto* i = std::get_if<formats::cfgbin::Int>(&v))
    return static_cast<float>(static_cast<std::int32_t>(i->value));
  if (const auto* f = std::get_if<formats::cfgbin::Float>(&v); f != nullptr && std::isfinite(f->value)) return f->value;
  return std::nullopt;
}

// The folders of a map's archive and the base name of its files in each.
std::vector<std::pair<std::string, std::string>> map_folders(const Assets& assets, std::string_view code) {
  // "M01" gives the base "M01M0000", and a longer code such as "M0102" gives "M010200". A split
  // map adds its letter to both names: folder "M01a.amdj", base "M01M0000a".
  const std::string base = code.size() == 3 ? fmt::format("{}M0000", code) : fmt::format("{}00", code);
  const std::string main = fmt::format("data/map/{}.amdj", code);
  if (assets.is_dir(main)) return {{main, base}};
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* suffix : {"a", "b"}) {
    const std::string folder = fmt::format("data/map/{}{}.amdj", code, suffix);
    if (assets.is_dir(folder)) out.emplace_back(folder, base + suffix);
  }
  return out;
}

}  // namespace

std::optional<std::string> GameSaveWorld::map_code_of(std::uint32_t ds_map) const {
  if (!tables_.maps) return std::nullopt;
  for (const formats::Entry& e : tables_.maps->entries) {
    // A value that is not an integer gives none, which never equals a number, so the entry is
    // passed over.
    if (e.values.size() < 5 || integer(e.values[0]) != ds_map) continue;
    const auto* code = std::get_if<formats::cfgbin::Str>(&e.values[4]);
    if (code == nullptr || !code->bytes) continue;
    return core::utf8_lossy(*code->bytes);
  }
  return std::nullopt;
}

std::optional<std::pair<std::array<float, 3>, float>> GameSaveWorld::arrival(std::string_view map_code) const {
  for (const auto& [folder, base] : map_folders(tables_.assets, map_code)) {
    for (const std::string& name : {base, std::string(map_code)}) {
      const std::string path = fmt::format("{}/{}.bmbl", folder, name);
      // The first file that exists settles the answer: if it is broken or has no usable entry, the
      // result is none and no other name or folder is tried.
      if (!tables_.assets.exists(path)) continue;
      const auto zones = table(tables_.assets, path);
      if (!zones) return std::nullopt;
      for (const formats::Entry& e : zones->entries) {
        if (e.id != 110 || e.values.size() < 4) continue;
        const auto x = number(e.values[0]), y = number(e.values[1]), z = number(e.values[2]);
        const auto facing = number(e.values[3]);
        if (!x || !y || !z || !facing) return std::nullopt;
        return std::pair{std::array<float, 3>{*x, *y, *z}, *facing};
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> GameSaveWorld::chest_of(std::uint32_t ds_chest) const {
  if (!chests_) {
    // Filled in place, so a folder without chests leaves an empty table that counts as built and
    // is not scanned again.
    chests_.emplace();
    for (const std::string& path : tables_.assets.files_in("data/scenario/treasure.nsarc")) {
      if (!path.ends_with(".bin")) continue;
      const auto spots = table(tables_.assets, path);
      if (!spots) continue;
      for (const formats::Entry& e : spots->entries) {
        if (e.id != 103 || e.values.size() < 3) continue;
        const auto packed = integer(e.values[0]);
        if (!packed) continue;
        const std::uint32_t type = integer(e.values[1]).value_or(0);  // a text counts as type 0
        // Spot 0x12 of type 4 gives 0x40012. The key has 64 bits because type 0x10004 would wrap
        // to 0x40000 in 32 and pass as type 4.
        const std::uint64_t key = (std::uint64_t{type} << 16) | (*packed >> 16);
        const std::uint64_t kind = (key >> 16) & 0xF;
        // The upper bound is needed beside the kind, which keeps four bits: type 0x14 would also
        // show kind 4.
        if (key >= 0xA0000 || (kind != 0 && kind != 4 && kind != 8 && kind != 9)) continue;
        chests_->try_emplace(static_cast<std::uint32_t>(key & 0xFFFF), static_cast<std::uint32_t>(key));
      }
    }
  }
  const auto it = chests_->find(ds_chest);
  if (it == chests_->end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> GameSaveWorld::look_of(std::uint32_t item, bool female) const {
  const std::span<const std::uint8_t> data(tables_.items);
  if (data.size() < 2) return std::nullopt;
  const std::size_t count = formats::read_u16(data, 0).value_or(0);
  // Requiring 44 bytes from 32j covers the reads at 28 and 36 below, which are dereferenced
  // without a check.
  for (std::size_t j = 0; j < count && 32 * j + 44 <= data.size(); ++j) {
    if (*formats::read_u16(data, 32 * j + 36) != (item & 0xFFFF)) continue;
    const std::uint32_t word = *formats::read_u32(data, 32 * j + 28) & 0xFFFFFF;
    // A word of 0xC05 holds 5 in its low ten bits and 3 in the next ten: 5 for a man, 3 for a
    // woman.
    return female ? (word >> 10) & 0x3FF : word & 0x3FF;
  }
  return std::nullopt;
}

GameSaveWorld item_names(const Assets& assets) { return GameSaveWorld(battle::data::cartridge_tables(assets)); }

}  // namespace lumo::save
