/*
 * Chooses the track of a map in three steps: the map list's slot filtered by slot_music, the night
 * variant, then the first fitting rule of the music table. A missing or broken music table leaves
 * the track found so far, and track 0 ends as no music.
 */
#include "runtime/field/game/map_music.hpp"

#include <variant>

#include "formats/cfgbin.hpp"
#include "runtime/field/game/map_list.hpp"

namespace lumo::field {

MusicRule MusicRule::unpack(std::uint32_t bits) {
  // For example 0x80C3044C unpacks to map 1100, music 3, flag 3 and night only.
  return {.map = bits & 0xFFFFU,
          .music = (bits >> 16) & 0x3FU,
          .flag = (bits >> 22) & 0x1FFU,
          .night_only = (bits >> 31) != 0};
}

std::uint32_t MusicRule::pack() const {
  // Each number is masked to its width, so music 64 packs as 0 instead of spilling into the flag
  // bits.
  return (map & 0xFFFFU) | ((music & 0x3FU) << 16) | ((flag & 0x1FFU) << 22) | (night_only ? 1U << 31 : 0U);
}

std::int32_t music_map(std::int32_t id, const Ship& ship) {
  if (id >= 5900 && id <= 5999 && !ship.at_sea && ship.map == 1900) return 1900;
  return id;
}

std::optional<std::uint32_t> slot_music(std::optional<std::int32_t> slot) {
  if (!slot || *slot < 1 || *slot > 46) return std::nullopt;
  if (*slot == 9 || *slot == 25 || *slot == 39 || *slot == 42) return std::nullopt;
  return static_cast<std::uint32_t>(*slot);
}

std::optional<std::uint32_t> inn_music(const Assets& assets, std::int32_t id) {
  return slot_music(map_value(assets, id, 6));
}

std::optional<std::uint32_t> map_music(const Assets& assets, std::int32_t id, bool night,
                                       const std::set<std::int32_t>& flags) {
  std::uint32_t m = slot_music(map_value(assets, id, 6)).value_or(0);
  if (night && m == 3) m = 4;
  if (night && m == 5) m = 6;
  if (const auto bytes = assets.read(MUSIC_TABLE)) {
    if (const auto table = formats::CfgBin::parse(*bytes)) {
      for (const formats::Entry& e : table->entries) {
        if (e.id != 2 || e.values.empty()) continue;
        const auto* i = std::get_if<formats::cfgbin::Int>(&e.values[0]);
        if (i == nullptr) continue;
        const MusicRule rule = MusicRule::unpack(i->value);
        if (static_cast<std::int64_t>(rule.map) != id) continue;
        if (!flags.contains(static_cast<std::int32_t>(rule.flag))) continue;
        if (rule.night_only && !night) continue;
        // The rule's track bypasses slot_music, so even 9 is accepted here, and 0 silences the
        // map. The break makes the order of the table count.
        m = rule.music;
        break;
      }
    }
  }
  if (m == 0) return std::nullopt;
  return m;
}

}  // namespace lumo::field
