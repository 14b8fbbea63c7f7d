#include "formats/nitro/bma0.hpp"

#include <algorithm>

#include "core/try.hpp"
#include "formats/nitro/animation.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro::bma0 {

namespace {

constexpr std::uint32_t TAG_MAT0 = FourCC("MAT0").value();
constexpr std::uint32_t MAGIC = 0x4D41004D;  // "M", 0, "A", "M"
constexpr std::uint32_t CONSTANT = 0x20000000;

std::uint32_t ceil_div(std::uint32_t a, std::uint32_t b) { return a / b + (a % b != 0 ? 1 : 0); }

struct Context {
  Bytes b;
  const std::string& name;
  std::uint32_t frames;
  const std::vector<std::uint32_t>& offsets;  // of every sample array, sorted
  DecodeBudget& budget;
};

// A track from its word, values `width` bytes wide. The step is the smallest
// whose values fit before the next array; the values themselves are read up to
// the end of the animation, so a track whose array is short even at 4 frames
// per value takes the bytes after it. Only a value outside the animation fails.
Read<Track> read_track(const Context& c, std::uint32_t word, std::uint64_t width) {
  if (word & CONSTANT) return Constant{static_cast<std::uint16_t>(word & 0xFFFF)};
  const std::uint32_t x = word & 0xFFFF;
  const auto size = static_cast<std::uint64_t>(c.b.size());
  const auto next = std::upper_bound(c.offsets.begin(), c.offsets.end(), x);
  const std::uint64_t end = next == c.offsets.end() ? size : std::min<std::uint64_t>(*next, size);
  const std::uint64_t room = end > x ? (end - x) / width : 0;
  const std::uint32_t step = room >= c.frames ? 1 : room >= ceil_div(c.frames, 2) ? 2 : 4;
  const std::uint32_t count = ceil_div(c.frames, step);
  const std::uint64_t in_bytes = size > x ? (size - x) / width : 0;
  if (count > in_bytes) return out_of_bounds(x + in_bytes * width, width, size);
  LUMO_TRY(c.budget.take(count, c.name));
  Samples out{{}, step};
  out.values.reserve(count);  // all `count` values lie in the bytes, checked above
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = x + i * width;
    out.values.push_back(width == 2 ? read_u16(c.b, at).value() : read_u8(c.b, at).value());
  }
  return out;
}

Read<MaterialAnimation> read_animation(Bytes b, const std::string& name, DecodeBudget& budget) {
  if (b.size() < 4 || read_u32(b, 0).value() != MAGIC) {
    return invalid("animation {} : signature M.AM absente", name);
  }
  LUMO_TRY_ASSIGN(const std::uint16_t frames, read_u16(b, 4));
  LUMO_TRY_ASSIGN(const auto entries, dictionary(b, 8));
  std::vector<std::uint32_t> offsets;
  for (const DictEntry& e : entries) {
    for (std::uint64_t k = 0; k < 5; ++k) {
      if (e.data.size() < 4 * k + 4) return out_of_bounds(4 * k, 4, e.data.size());
      const std::uint32_t word = read_u32(e.data, 4 * k).value();
      if (!(word & CONSTANT)) offsets.push_back(word & 0xFFFF);
    }
  }
  std::sort(offsets.begin(), offsets.end());
  const Context c{b, name, frames, offsets, budget};
  MaterialAnimation out;
  out.name = name;
  out.frames = frames;
  for (const DictEntry& e : entries) {
    MaterialTrack m;
    m.material = e.name;
    LUMO_TRY_ASSIGN(m.diffuse, read_track(c, read_u32(e.data, 0).value(), 2));
    LUMO_TRY_ASSIGN(m.alpha, read_track(c, read_u32(e.data, 16).value(), 1));
    out.materials.push_back(std::move(m));
  }
  return out;
}

}  // namespace

std::uint16_t Track::at(std::uint32_t frame) const {
  if (const auto* c = std::get_if<Constant>(this)) return c->value;
  const auto& s = std::get<Samples>(*this);
  if (s.values.empty()) return 0;
  return s.values[std::min<std::size_t>(frame / std::max<std::uint32_t>(s.step, 1), s.values.size() - 1)];
}

Read<std::vector<MaterialAnimation>> parse(Bytes file) {
  return read_animations<MaterialAnimation>(file, TAG_MAT0, read_animation);
}

}  // namespace lumo::formats::nitro::bma0
