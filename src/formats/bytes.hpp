// Bounds-checked little-endian reads over a whole file held in memory, and the
// error every format reader returns.
//
// A read of `len` bytes at `offset` succeeds when offset + len <= size, computed
// without wrap-around; otherwise it is OutOfBounds naming that very read.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "core/error.hpp"

namespace lumo::formats {

using Bytes = std::span<const std::uint8_t>;

struct OutOfBounds {
  std::uint64_t offset = 0;
  std::uint64_t len = 0;
  std::uint64_t size = 0;
  friend bool operator==(const OutOfBounds&, const OutOfBounds&) = default;
};

struct Invalid {
  std::string message;
  friend bool operator==(const Invalid&, const Invalid&) = default;
};

// The data is too short for a read (OutOfBounds) or breaks a rule of its format
// (Invalid, whose message starts with the format's name).
class ReadError {
 public:
  ReadError(OutOfBounds e) : kind_(e) {}         // NOLINT(google-explicit-constructor)
  ReadError(Invalid e) : kind_(std::move(e)) {}  // NOLINT(google-explicit-constructor)

  static ReadError out_of_bounds(std::uint64_t offset, std::uint64_t len, std::uint64_t size) {
    return OutOfBounds{offset, len, size};
  }
  static ReadError invalid(std::string message) { return Invalid{std::move(message)}; }
  template <typename... Args>
  static ReadError invalid(fmt::format_string<Args...> text, Args&&... args) {
    return Invalid{fmt::format(text, std::forward<Args>(args)...)};
  }

  const OutOfBounds* out_of_bounds() const { return std::get_if<OutOfBounds>(&kind_); }
  const Invalid* invalid() const { return std::get_if<Invalid>(&kind_); }

  // The display text: "lecture hors limites : 4 octet(s) à 0x10, taille 0x12",
  // or the Invalid message unchanged.
  std::string message() const;

  // Readers' errors pass up through LUMO_TRY into functions returning core::Error.
  operator core::Error() const { return core::Error(message()); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const ReadError&, const ReadError&) = default;

 private:
  std::variant<OutOfBounds, Invalid> kind_;
};

template <typename T>
using Read = std::expected<T, ReadError>;

inline std::unexpected<ReadError> out_of_bounds(std::uint64_t offset, std::uint64_t len, std::uint64_t size) {
  return std::unexpected(ReadError::out_of_bounds(offset, len, size));
}

template <typename... Args>
std::unexpected<ReadError> invalid(fmt::format_string<Args...> text, Args&&... args) {
  return std::unexpected(ReadError::invalid(fmt::format(text, std::forward<Args>(args)...)));
}

// Fails with OutOfBounds unless `len` bytes at `offset` lie inside `data`.
inline Read<void> check(Bytes data, std::uint64_t offset, std::uint64_t len) {
  if (!core::fits(offset, len, data.size())) [[unlikely]]
    return out_of_bounds(offset, len, data.size());
  return {};
}

inline Read<std::uint8_t> read_u8(Bytes data, std::uint64_t offset) {
  if (offset >= data.size()) [[unlikely]]
    return out_of_bounds(offset, 1, data.size());
  return data[offset];
}

inline Read<std::uint16_t> read_u16(Bytes data, std::uint64_t offset) {
  if (!core::fits(offset, 2, data.size())) [[unlikely]]
    return out_of_bounds(offset, 2, data.size());
  const auto* p = data.data() + offset;
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline Read<std::int16_t> read_i16(Bytes data, std::uint64_t offset) {
  auto v = read_u16(data, offset);
  if (!v) [[unlikely]]
    return std::unexpected(std::move(v).error());
  return static_cast<std::int16_t>(*v);
}

inline Read<std::uint32_t> read_u32(Bytes data, std::uint64_t offset) {
  if (!core::fits(offset, 4, data.size())) [[unlikely]]
    return out_of_bounds(offset, 4, data.size());
  const auto* p = data.data() + offset;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The sub-slice itself, borrowed from `data`.
inline Read<Bytes> read_bytes(Bytes data, std::uint64_t offset, std::uint64_t len) {
  if (!core::fits(offset, len, data.size())) [[unlikely]]
    return out_of_bounds(offset, len, data.size());
  return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(len));
}

// `count` consecutive 16-bit values from `offset`; the first one that does not
// fit is the error. The list grows as values are read, so a wrong count costs
// no large allocation.
Read<std::vector<std::uint16_t>> read_u16_list(Bytes data, std::uint64_t offset, std::uint64_t count);

// Little-endian writes into owned bytes, for the files this program writes:
// `append_*` adds the value at the end, `store_u32` overwrites four bytes at
// `at` (which must lie inside `out`).
template <std::unsigned_integral T>
void append_le(std::vector<std::uint8_t>& out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) { append_le(out, v); }
inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) { append_le(out, v); }
inline void append_u64(std::vector<std::uint8_t>& out, std::uint64_t v) { append_le(out, v); }
inline void store_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The first four bytes as text when all four are printable ASCII.
std::optional<std::string> magic_of(Bytes data);

}  // namespace lumo::formats

template <>
struct fmt::formatter<lumo::formats::ReadError> : fmt::formatter<std::string> {
  auto format(const lumo::formats::ReadError& e, format_context& ctx) const {
    return fmt::formatter<std::string>::format(e.message(), ctx);
  }
};
