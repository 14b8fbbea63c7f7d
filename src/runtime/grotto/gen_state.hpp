// The grottoes' one seeded generator: maps, grottoes, floors and chests all
// draw from it, one step at a time, so that a seed always gives the same result.
#pragma once

#include <cstdint>

namespace lumo::grotto {

struct GenState {
  std::uint32_t state = 0;
  std::uint32_t draws = 0;

  // Steps the generator once; the value is 0 to 32767. The arithmetic stays in
  // uint32_t: promoted narrower operands would overflow a signed int.
  int draw() {
    state = state * 1103515245U + 12345U;
    ++draws;
    return static_cast<int>((state >> 16) & 0x7FFFU);
  }

  // A fresh draw taken modulo k (k ≥ 1), with int operands as the game has them.
  int draw_mod(int k) { return draw() % k; }

  friend bool operator==(const GenState&, const GenState&) = default;
};

}  // namespace lumo::grotto
