// Arithmetic on sizes and offsets taken from files: never wraps.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace lumo::core {

// True when `len` bytes starting at `offset` lie inside `size` bytes. Computed
// without forming offset + len, so no offset can wrap past the check.
constexpr bool fits(std::uint64_t offset, std::uint64_t len, std::uint64_t size) noexcept {
  return offset <= size && len <= size - offset;
}

template <std::unsigned_integral T>
constexpr std::optional<T> checked_add(T a, T b) noexcept {
  T out{};
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

template <std::unsigned_integral T>
constexpr std::optional<T> checked_mul(T a, T b) noexcept {
  T out{};
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

// A float converted to an integer type the way game rules want it, without the
// undefined behaviour of an out-of-range cast: truncated toward zero, clamped to
// the type's range, NaN gives 0.
template <std::integral T, std::floating_point F>
constexpr T saturating_cast(F value) noexcept {
  if (std::isnan(value)) return T{0};
  // The bounds as floats: the lowest is exact (0 or a power of two); the highest
  // rounds up to a power of two, so anything at or above it saturates.
  constexpr F lo = static_cast<F>(std::numeric_limits<T>::lowest());
  constexpr F hi = static_cast<F>(std::numeric_limits<T>::max());
  if (value <= lo) return std::numeric_limits<T>::lowest();
  if (value >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// An integer narrowed to another integer type, clamped to its range.
template <std::integral T, std::integral U>
constexpr T saturating_cast(U value) noexcept {
  if (std::cmp_less(value, std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
  if (std::cmp_greater(value, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

}  // namespace lumo::core
