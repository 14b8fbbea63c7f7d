// One entry of the story's quest log.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "core/json.hpp"

namespace lumo::scene {

inline constexpr std::size_t QUEST_LOG_MAX = 8;

// A default entry is all zeros, and two entries are equal only when the quest, progress, bits and
// every counter match.
struct QuestEntry {
  std::int32_t quest = 0;
  std::uint8_t progress = 0;
  std::uint32_t bits = 0;
  std::array<std::uint16_t, 6> counters{};
  friend bool operator==(const QuestEntry&, const QuestEntry&) = default;
};

// The empty tag lets argument-dependent lookup find this overload from the type alone. A member
// missing from this list still counts in the comparison.
constexpr auto json_fields(std::type_identity<QuestEntry>) {
  namespace json = core::json;
  using Q = QuestEntry;
  return json::fields<Q>("QuestEntry", json::field<&Q::quest>("quest"), json::field<&Q::progress>("progress"),
                         json::field<&Q::bits>("bits"), json::field<&Q::counters>("counters"));
}

}  // namespace lumo::scene
