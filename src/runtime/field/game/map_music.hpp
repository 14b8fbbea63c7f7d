// The music of a map: its map-list slot, the night variant, then the first
// replacement of "data/bin/mapbgm.bin" whose game flag is set.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

#include "runtime/assets.hpp"
#include "runtime/field/ship.hpp"

namespace lumo::field {

inline constexpr std::string_view MUSIC_TABLE = "data/bin/mapbgm.bin";

// One replacement as the music table packs it.
struct MusicRule {
  std::uint32_t map = 0;    // bits 0 to 15
  std::uint32_t music = 0;  // bits 16 to 21; 0 silences
  std::uint32_t flag = 0;   // bits 22 to 30
  bool night_only = false;  // bit 31
  static MusicRule unpack(std::uint32_t bits);
  std::uint32_t pack() const;
  friend bool operator==(const MusicRule&, const MusicRule&) = default;
};

// The map whose music plays: on the ship's deck (5900 to 5999) the quay's
// map 1900 while the ship is moored there.
std::int32_t music_map(std::int32_t id, const Ship& ship);
// A map-list music slot as a track: 1 to 46 except 9, 25, 39 and 42; else silence.
std::optional<std::uint32_t> slot_music(std::optional<std::int32_t> slot);
// The inn's return to the map's music: the slot alone.
std::optional<std::uint32_t> inn_music(const Assets& assets, std::int32_t id);
std::optional<std::uint32_t> map_music(const Assets& assets, std::int32_t id, bool night,
                                       const std::set<std::int32_t>& flags);

}  // namespace lumo::field
