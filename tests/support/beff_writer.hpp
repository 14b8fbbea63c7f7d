// Writes a Beff record out as a beff file, in the short or the long form as
// its `short_form` says.
//
//   Beff effect;
//   effect.rate = {{0, 3.0f}};
//   const auto file = beff_file(effect);
//
// Sections follow the header in order, each padded to 4 bytes: the fixed
// fields at 36-51, s1 = 52, s2 = 100, s3 = 108, s4 = 128, s5 = 132, s6 = 140,
// s7 = 152, s8 = 160 (short) or 164 (long); then the emitter track group, then
// every key list in the order of the sections. In the short form `size` is
// not written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/beff.hpp"

namespace lumo::test {

struct BeffLayout {
  std::array<std::uint32_t, 9> sections{};
  std::uint32_t group = 0;  // the emitter track group
};

// `raw_levels`, when given, replaces the level values written (they are
// capped on reading, so the record cannot hold larger ones).
std::vector<std::uint8_t> beff_file(const formats::Beff& effect, const std::vector<std::uint32_t>& raw_levels = {});
BeffLayout beff_layout(const formats::Beff& effect);

}  // namespace lumo::test
