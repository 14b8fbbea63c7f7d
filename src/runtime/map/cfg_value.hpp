// Reading the values of cfgbin entries the way the map tables need them.
//
// A cfgbin integer has no fixed signedness: the tables store node parents of
// -1, quest tests of -1 and bit fields in the same 32-bit word. Each reader
// below says how it takes an integer, a float and a text (or a missing value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/cfgbin.hpp"

namespace lumo::map::cfg {

using formats::Entry;
using formats::cfgbin::Value;

// The value at `index`, or nullptr past the end.
const Value* at(const Entry& entry, std::size_t index);

// An integer as its bits; a float truncated and saturated to 0..4294967295
// (negative or NaN gives 0); a text or a missing value gives 0.
std::uint32_t as_bits(const Value* value);
// An integer as a signed 32-bit number; a float truncated with saturation
// (NaN gives 0); a text or a missing value gives 0.
std::int32_t as_i32(const Value* value);
// An integer read as signed and converted; a float as it is (NaN and
// infinities kept: callers that store it check); a text or missing value 0.
float as_f32(const Value* value);
// The same as `as_f32`, but a value that is not finite gives `fallback`.
float as_finite(const Value* value, float fallback = 0.0F);
// A float saturated to 0..4294967295 or to the i32 range, NaN giving 0.
std::uint32_t sat_u32(float value);
std::int32_t sat_i32(float value);
// The text of a string value decoded leniently as UTF-8; nothing for a number,
// an absent string or a missing value.
std::optional<std::string> as_text(const Value* value);
// Whether the value is stored as an integer.
bool is_int(const Value* value);

}  // namespace lumo::map::cfg
