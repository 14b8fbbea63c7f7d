// What the four Nitro animation readers (BCA0, BTA0, BMA0, BTP0) share: the
// walk of the animation dictionary and a bound on the values they decode.
//
// Animation section (the first of its tag): 0 tag, 4 u32 size, 8 name
// dictionary; each row starts with a u32, the offset of the animation from the
// section's first byte. An animation runs to the end of the section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/try.hpp"
#include "formats/bytes.hpp"
#include "formats/nitro/frame.hpp"

namespace lumo::formats::nitro {

// The animation dictionary of the first section tagged `tag`; no entries
// without such a section.
struct AnimationDictionary {
  Bytes section;
  std::vector<DictEntry> entries;

  // The bytes of an entry's animation, from its first byte to the end of the
  // section.
  Read<Bytes> block(const DictEntry& entry) const;
};

Read<AnimationDictionary> animation_dictionary(Bytes file, std::uint32_t tag);

// Tracks of one file may share their sample arrays, so the values a reader
// decodes are not bounded by the file's size alone. This allowance is: a fixed
// part, enough for any plausible animation, plus a multiple of the file's size.
class DecodeBudget {
 public:
  static constexpr std::uint64_t BASE = std::uint64_t{1} << 22;
  static constexpr std::uint64_t PER_BYTE = 64;

  explicit DecodeBudget(std::uint64_t file_size)
      : limit_(BASE + PER_BYTE * file_size), left_(limit_), size_(file_size) {}

  // Takes `values` from the allowance, or fails naming the animation.
  Read<void> take(std::uint64_t values, std::string_view animation) {
    if (values > left_) {
      return invalid("animation {} : plus de {} valeurs décodées pour un fichier de {} octets", animation, limit_,
                     size_);
    }
    left_ -= values;
    return {};
  }

 private:
  std::uint64_t limit_;
  std::uint64_t left_;
  std::uint64_t size_;
};

// Every animation of the first section tagged `tag`, each read by
// `read_one(bytes, name, budget)` with one budget for the whole file; the
// first failure is the result. Messages name the animation only; a caller
// that needs more context puts the file's name in front.
template <typename T, typename ReadOne>
Read<std::vector<T>> read_animations(Bytes file, std::uint32_t tag, ReadOne&& read_one) {
  LUMO_TRY_ASSIGN(const AnimationDictionary dict, animation_dictionary(file, tag));
  DecodeBudget budget(file.size());
  std::vector<T> out;
  for (const DictEntry& e : dict.entries) {
    LUMO_TRY_ASSIGN(const Bytes block, dict.block(e));
    LUMO_TRY_ASSIGN(T animation, read_one(block, e.name, budget));
    out.push_back(std::move(animation));
  }
  return out;
}

}  // namespace lumo::formats::nitro
