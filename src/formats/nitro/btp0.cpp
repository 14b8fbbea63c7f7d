/*
 * Decodes the PAT0 animations, which switch a material's texture and palette at key frames. For
 * each animation read_animation loads two tables of names, then read_material turns every
 * dictionary row into a list of keys. PatternTrack::at later picks the key in force at a frame and
 * returns its two indices.
 */
#include "formats/nitro/btp0.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "core/utf8.hpp"
#include "formats/nitro/animation.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro::btp0 {

namespace {

constexpr std::uint32_t TAG_PAT0 = FourCC("PAT0").value();
constexpr std::uint32_t MAGIC = 0x5450004D;  // "M", 0, "P", "T"

Read<PatternTrack> read_material(const DictEntry& e, Bytes b, DecodeBudget& budget, const std::string& name) {
  if (e.data.size() < 2) return out_of_bounds(0, 2, e.data.size());
  // Tested apart from the first two bytes so that the error points at the field that is cut off,
  // here the list offset at 6.
  if (e.data.size() < 8) return out_of_bounds(6, 2, e.data.size());
  const std::uint16_t count = read_u16(e.data, 0).value();
  const std::uint64_t list = read_u16(e.data, 6).value();
  LUMO_TRY(budget.take(count, name));
  PatternTrack out;
  out.material = e.name;
  // The list grows as keys are read, each checked against the animation first.
  for (std::uint64_t i = 0; i < count; ++i) {
    // A key takes 4 bytes: with the list at 0x40, key 2 has its frame at 0x48, its texture at 0x4A
    // and its palette at 0x4B.
    const std::uint64_t at = list + 4 * i;
    LUMO_TRY_ASSIGN(const std::uint16_t frame, read_u16(b, at));
    LUMO_TRY_ASSIGN(const std::uint8_t texture, read_u8(b, at + 2));
    LUMO_TRY_ASSIGN(const std::uint8_t palette, read_u8(b, at + 3));
    out.keys.push_back(Key{frame, texture, palette});
  }
  return out;
}

Read<PatternAnimation> read_animation(Bytes b, const std::string& name, DecodeBudget& budget) {
  if (b.size() < 4 || read_u32(b, 0).value() != MAGIC) {
    return invalid("animation {} : signature M.PT absente", name);
  }
  PatternAnimation out;
  out.name = name;
  LUMO_TRY_ASSIGN(out.frames, read_u16(b, 4));
  LUMO_TRY_ASSIGN(const std::uint8_t texture_count, read_u8(b, 6));
  LUMO_TRY_ASSIGN(const std::uint8_t palette_count, read_u8(b, 7));
  LUMO_TRY_ASSIGN(const std::uint16_t texture_table, read_u16(b, 8));
  LUMO_TRY_ASSIGN(out.textures, read_names16(b, texture_table, texture_count));
  LUMO_TRY_ASSIGN(const std::uint16_t palette_table, read_u16(b, 10));
  LUMO_TRY_ASSIGN(out.palettes, read_names16(b, palette_table, palette_count));
  LUMO_TRY_ASSIGN(const auto entries, dictionary(b, 12));
  for (const DictEntry& e : entries) {
    LUMO_TRY_ASSIGN(PatternTrack m, read_material(e, b, budget, name));
    out.materials.push_back(std::move(m));
  }
  return out;
}

}  // namespace

// Searching from the back finds the last key at or before the frame, which relies on keys being
// stored in frame order. With keys at 5, 10 and 20, frame 15 gives the key at 10, and frame 2,
// before them all, gives the first. Of two keys on one frame the later wins.
std::optional<Pattern> PatternTrack::at(std::uint32_t frame) const {
  if (keys.empty()) return std::nullopt;
  const auto hit = std::find_if(keys.rbegin(), keys.rend(), [&](const Key& k) { return k.frame <= frame; });
  const Key& k = hit == keys.rend() ? keys.front() : *hit;
  return Pattern{k.texture, k.palette};
}

// Names fill fixed 16-byte fields. A shorter one ends at its first zero byte; one that uses all 16
// has no terminator and is taken whole. A field that runs past the data fails the entire list.
Read<std::vector<std::string>> read_names16(Bytes data, std::uint64_t offset, std::uint64_t count) {
  std::vector<std::string> out;
  for (std::uint64_t i = 0; i < count; ++i) {
    LUMO_TRY_ASSIGN(const Bytes field, read_bytes(data, offset + 16 * i, 16));
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    out.push_back(core::utf8_lossy(field.first(static_cast<std::size_t>(end - field.begin()))));
  }
  return out;
}

Read<std::vector<PatternAnimation>> parse(Bytes file) {
  return read_animations<PatternAnimation>(file, TAG_PAT0, read_animation);
}

}  // namespace lumo::formats::nitro::btp0
