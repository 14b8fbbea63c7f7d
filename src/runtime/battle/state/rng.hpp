// The battle's one source of chance. Rules draw only through `Draws`, so that
// tests can script each draw and fail on one too many or one too few.
#pragma once

#include <cstdint>

namespace lumo::battle {

// The battle generator's step: s = s × A + C (mod 2^64); a draw is the upper 32 bits.
inline constexpr std::uint64_t LCG_MULTIPLIER = 0x5D588B656C078965ULL;
inline constexpr std::uint64_t LCG_INCREMENT = 0x269EC3ULL;

class Draws {
 public:
  Draws() = default;
  Draws(const Draws&) = delete;
  Draws& operator=(const Draws&) = delete;
  virtual ~Draws() = default;
  // The next 32-bit value.
  virtual std::uint32_t value() = 0;
  // The next value × 2^-32 in single precision: 0 to 1.0 inclusive (the 128
  // values from 0xFFFFFF80 round up to 1.0).
  virtual float fraction() { return static_cast<float>(value()) * 0x1p-32F; }
  // A fraction × 100, as the rules' percentage draws take it.
  float percent() { return fraction() * 100.0F; }
};

// The game's generator over a state the caller keeps (the battle's `rng`).
class Lcg final : public Draws {
 public:
  explicit Lcg(std::uint64_t& state) : state_(state) {}
  std::uint32_t value() override {
    state_ = state_ * LCG_MULTIPLIER + LCG_INCREMENT;
    return static_cast<std::uint32_t>(state_ >> 32U);
  }

 private:
  std::uint64_t& state_;
};

}  // namespace lumo::battle
