/*
 * Turns a loosely typed table value into the number or text a caller asks for. at() yields a null
 * pointer past the end of an entry and each reader accepts that pointer, so calls nest as
 * as_i32(at(e, 5)) with no check between them. Floats bound for an integer type pass through the
 * saturating helpers, which keeps out-of-range conversions away from a plain cast.
 */
#include "runtime/map/cfg_value.hpp"

#include <cmath>
#include <variant>

#include "core/checked.hpp"
#include "core/utf8.hpp"

namespace lumo::map::cfg {

using formats::cfgbin::Float;
using formats::cfgbin::Int;
using formats::cfgbin::Str;

const Value* at(const Entry& entry, std::size_t index) {
  return index < entry.values.size() ? &entry.values[index] : nullptr;
}

std::uint32_t as_bits(const Value* value) {
  if (value == nullptr) return 0;
  if (const auto* i = std::get_if<Int>(value)) return i->value;
  if (const auto* f = std::get_if<Float>(value)) return sat_u32(f->value);
  return 0;
}

std::int32_t as_i32(const Value* value) {
  if (value == nullptr) return 0;
  if (const auto* i = std::get_if<Int>(value)) return static_cast<std::int32_t>(i->value);
  if (const auto* f = std::get_if<Float>(value)) return sat_i32(f->value);
  return 0;
}

float as_f32(const Value* value) {
  if (value == nullptr) return 0.0F;
  // The word is taken as signed first, so 0xFFFFFFFF becomes -1.0 and not about 4.29e9. Beyond
  // 2^24 a float may round the integer.
  if (const auto* i = std::get_if<Int>(value)) return static_cast<float>(static_cast<std::int32_t>(i->value));
  if (const auto* f = std::get_if<Float>(value)) return f->value;
  return 0.0F;
}

float as_finite(const Value* value, float fallback) {
  const float v = as_f32(value);
  return std::isfinite(v) ? v : fallback;
}

std::uint32_t sat_u32(float value) { return core::saturating_cast<std::uint32_t>(value); }
std::int32_t sat_i32(float value) { return core::saturating_cast<std::int32_t>(value); }

std::optional<std::string> as_text(const Value* value) {
  if (value == nullptr) return std::nullopt;
  const auto* s = std::get_if<Str>(value);
  // A string value may carry no bytes at all, so this test must come before the dereference below.
  if (s == nullptr || !s->bytes) return std::nullopt;
  return core::utf8_lossy(std::span<const std::uint8_t>(*s->bytes));
}

bool is_int(const Value* value) { return value != nullptr && std::holds_alternative<Int>(*value); }

}  // namespace lumo::map::cfg
