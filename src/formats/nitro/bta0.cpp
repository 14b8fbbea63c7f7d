/*
 * Decodes the SRT0 animations into scale and translation tracks per material, and looks up their
 * values by frame. parse passes read_animation as the decoder for each animation; it checks the
 * magic, walks the material dictionary and calls read_track for four of the five records in a row.
 * Flags and values come from the row, while samples come from the animation's own bytes.
 */
#include "formats/nitro/bta0.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "formats/nitro/animation.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro::bta0 {

namespace {

constexpr std::uint32_t TAG_SRT0 = FourCC("SRT0").value();
constexpr std::uint32_t MAGIC = 0x5441004D;  // "M", 0, "A", "T"

// Track record k of a material row.
Read<Track> read_track(Bytes row, std::uint64_t k, std::uint32_t frames, Bytes block, DecodeBudget& budget,
                       const std::string& name) {
  // The two size checks are separate so that the error names the field that is cut off: for record
  // 3, the flags at 26 or the value at 28.
  if (row.size() < 8 * k + 4) return out_of_bounds(8 * k + 2, 2, row.size());
  LUMO_TRY_ASSIGN(const std::uint16_t flags, read_u16(row, 8 * k + 2));
  if (row.size() < 8 * k + 8) return out_of_bounds(8 * k + 4, 4, row.size());
  LUMO_TRY_ASSIGN(const std::uint32_t value, read_u32(row, 8 * k + 4));
  if (flags & 0x2000) return Constant{fx32(value)};
  // 0x8000 takes precedence when both step flags are set.
  const std::uint32_t shift = (flags & 0x8000) ? 2 : (flags & 0x4000) ? 1 : 0;
  // Rounds up so the last frames have a sample: 10 frames at shift 2 give 2 + 1 = 3.
  const std::uint32_t count = (frames >> shift) + ((frames & ((1u << shift) - 1)) != 0 ? 1 : 0);
  // Charged before the first sample is read, so a refused count costs no decoding. Constants have
  // returned by now and are not charged.
  LUMO_TRY(budget.take(count, name));
  const bool narrow = flags & 0x1000;
  Samples out{{}, 1u << shift};
  // The list grows as samples are read: each one is checked against the block first.
  for (std::uint64_t i = 0; i < count; ++i) {
    if (narrow) {
      LUMO_TRY_ASSIGN(const std::uint16_t raw, read_u16(block, std::uint64_t{value} + 2 * i));
      out.values.push_back(fx16(raw));
    } else {
      LUMO_TRY_ASSIGN(const std::uint32_t raw, read_u32(block, std::uint64_t{value} + 4 * i));
      out.values.push_back(fx32(raw));
    }
  }
  return out;
}

Read<TextureAnimation> read_animation(Bytes b, const std::string& name, DecodeBudget& budget) {
  if (b.size() < 4 || read_u32(b, 0).value() != MAGIC) {
    return invalid("animation {} : signature M.AT absente", name);
  }
  LUMO_TRY_ASSIGN(const std::uint16_t frames, read_u16(b, 4));
  LUMO_TRY_ASSIGN(const auto entries, dictionary(b, 8));
  TextureAnimation out;
  out.name = name;
  out.frames = frames;
  for (const DictEntry& e : entries) {
    MaterialTrack m;
    m.material = e.name;
    LUMO_TRY_ASSIGN(m.scale[0], read_track(e.data, 0, frames, b, budget, name));
    LUMO_TRY_ASSIGN(m.scale[1], read_track(e.data, 1, frames, b, budget, name));
    LUMO_TRY_ASSIGN(m.translation[0], read_track(e.data, 3, frames, b, budget, name));
    LUMO_TRY_ASSIGN(m.translation[1], read_track(e.data, 4, frames, b, budget, name));
    out.materials.push_back(std::move(m));
  }
  return out;
}

}  // namespace

float Track::at(std::uint32_t frame) const {
  if (const auto* c = std::get_if<Constant>(this)) return c->value;
  const auto& s = std::get<Samples>(*this);
  if (s.values.empty()) return 0.0f;
  // Samples are held, not blended. With step 4 and 3 values, frame 9 reads value 2, and frame 40
  // is clamped from 10 to 2. The max avoids a division by zero if step is 0.
  return s.values[std::min<std::size_t>(frame / std::max<std::uint32_t>(s.step, 1), s.values.size() - 1)];
}

Read<std::vector<TextureAnimation>> parse(Bytes file) {
  return read_animations<TextureAnimation>(file, TAG_SRT0, read_animation);
}

}  // namespace lumo::formats::nitro::bta0
