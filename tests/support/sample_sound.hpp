// The sample cartridge's three sound archives, synthesised in code: small
// banks of a few instruments over a handful of waves, short scores, and one
// stream.
//
//   data/sound/bgm.sdat      music: every sequence 1 to 62, played by one of
//                            the sample's tunes (SAMPLE_TUNES), and stream 154,
//                            the opening movie's music (a short ADPCM chime)
//   data/sound/se_norm.sdat  field effects: sequence archives 100 (menus, doors,
//                            chests, pots, the alert, the pit, harm), 111 (the
//                            end of character creation), 131 (a grotto found),
//                            162, 177 and 178 (the zoom and the evacuation);
//                            every index 0 to 255 of
//                            each plays something
//   data/sound/se_btl.sdat   battle effects: sequence archive 101 (swings,
//                            hits, a foe's death, magic), indices 0 to 255
//
//   for (auto& [path, bytes] : sample_sound_files()) rom.file(path, std::move(bytes));
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

// The sequences of the music archive that have a tune of their own, and
// the tune that plays them.
struct SampleTune {
  std::uint32_t sequence;
  std::string_view tune;
  bool loops;
};
inline constexpr std::array<SampleTune, 12> SAMPLE_TUNES{{
    {1, "title", true},      // the launcher screen
    {2, "title", true},      // the title menu and character creation
    {12, "field", true},     // the village M01
    {20, "field", true},     // grotto floors
    {21, "battle", true},    // a grotto's boss floor
    {23, "battle", true},    // the encounter and battle music
    {53, "level", false},    // a level gained
    {54, "victory", false},  // the victory fanfare
    {55, "inn", false},      // the inn's night
    {58, "defeat", false},   // a battle lost
    {59, "inn", false},      // the church
    {60, "inn", false},      // a confession
}};
// The stream of the opening movie (its music track).
inline constexpr std::uint32_t SAMPLE_MOVIE_STREAM = 154;
inline constexpr std::uint32_t SAMPLE_MUSIC_COUNT = 63;  // sequences 0 to 62; 0 is absent

std::map<std::string, std::vector<std::uint8_t>> sample_sound_files();

}  // namespace lumo::test
