// The tag-mode part of the save: the guests' register, the player's own card and identity.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/json.hpp"

namespace lumo::net {

inline constexpr std::size_t REGISTER_PLACES = 30;

struct Register {
  // Each place empty or one guest's raw record.
  std::vector<std::optional<core::json::Hex>> places = std::vector<std::optional<core::json::Hex>>(REGISTER_PLACES);
  std::uint32_t total = 0;
  std::uint32_t rank = 1;
  friend bool operator==(const Register&, const Register&) = default;
};

constexpr auto json_fields(std::type_identity<Register>) {
  namespace json = core::json;
  return json::fields<Register>("Register", json::field<&Register::places>("places"),
                                json::field<&Register::total>("total"), json::field<&Register::rank>("rank"));
}

struct RencontreSave {
  Register register_;
  std::optional<core::json::Hex> card;  // the player's own 124-byte profile record
  std::optional<std::array<std::uint8_t, 6>> player_id;
  std::uint32_t canvassed = 0;
  friend bool operator==(const RencontreSave&, const RencontreSave&) = default;
};

constexpr auto json_fields(std::type_identity<RencontreSave>) {
  namespace json = core::json;
  using R = RencontreSave;
  return json::fields<R>(
      "RencontreSave", json::field<&R::register_>("register"), json::field<&R::card>("card", json::Absent::Defaulted),
      json::field<&R::player_id>("player_id", json::Absent::Defaulted), json::field<&R::canvassed>("canvassed"));
}

}  // namespace lumo::net
