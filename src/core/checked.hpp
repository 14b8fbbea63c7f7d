// Arithmetic on sizes and offsets taken from files: never wraps.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>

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

}  // namespace lumo::core
