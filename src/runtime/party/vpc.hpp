// The mail-order shop's state: its stock and when the stock runs out.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/json.hpp"

namespace lumo::party {

// Equality compares the three numbers, so two offers of the same item at different prices differ.
struct Offer {
  std::uint32_t item = 0;
  std::uint32_t left = 0;
  std::uint32_t price = 0;
  friend bool operator==(const Offer&, const Offer&) = default;
};

// Takes only a type tag, so argument-dependent lookup finds it without an Offer. The keys are
// explicit strings: renaming a member leaves the JSON unchanged.
constexpr auto json_fields(std::type_identity<Offer>) {
  namespace json = core::json;
  return json::fields<Offer>("Offer", json::field<&Offer::item>("item"), json::field<&Offer::left>("left"),
                             json::field<&Offer::price>("price"));
}

// The defaults mean no stock; 0 in `expires` is also what the save import stores for an invalid
// date.
struct VpcState {
  std::vector<Offer> stock;
  std::int64_t expires = 0;  // seconds since 1970-01-01 UTC
  bool visited = false;
  friend bool operator==(const VpcState&, const VpcState&) = default;
};

constexpr auto json_fields(std::type_identity<VpcState>) {
  namespace json = core::json;
  return json::fields<VpcState>("VpcState", json::field<&VpcState::stock>("stock"),
                                json::field<&VpcState::expires>("expires"), json::field<&VpcState::visited>("visited"));
}

}  // namespace lumo::party
