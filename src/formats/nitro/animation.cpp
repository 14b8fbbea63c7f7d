/*
 * Finds a tagged section's animation dictionary, then slices out the block each entry points to.
 */
#include "formats/nitro/animation.hpp"

#include "core/try.hpp"

namespace lumo::formats::nitro {

Read<AnimationDictionary> animation_dictionary(Bytes file, std::uint32_t tag) {
  LUMO_TRY_ASSIGN(const auto found, section(file, tag));
  AnimationDictionary out;
  // Not an error: read_animations then yields an empty list.
  if (!found) return out;
  out.section = *found;
  LUMO_TRY_ASSIGN(out.entries, dictionary(out.section, 8));
  return out;
}

Read<Bytes> AnimationDictionary::block(const DictEntry& entry) const {
  if (entry.data.size() < 4) return out_of_bounds(0, 4, entry.data.size());
  LUMO_TRY_ASSIGN(const std::uint32_t at, read_u32(entry.data, 0));
  // Equality passes and gives an empty block; beyond it, subspan would be undefined.
  if (at > section.size()) return invalid("animation {} hors section", entry.name);
  return section.subspan(at);
}

}  // namespace lumo::formats::nitro
