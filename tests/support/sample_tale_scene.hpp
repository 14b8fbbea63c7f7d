// The sample cartridge's tale, a scene a player reaches by talking to the
// storyteller of the village M01 (placement SAMPLE_STORYTELLER, model vil03,
// amber, at (-7, 0, -1) facing east):
//   data/chara_sub/vil03.chr   the storyteller's model
//   data/event/ev00030.gp2/    scene SAMPLE_TALE_SCENE on M01 (its list entry
//                              and its talk record are in sample_scenes.cpp):
//     cast    the hero (actor 10) and the storyteller (actor 20, played by
//             his model, so that the map's character gives way to it)
//     scene   his first line; the screen fades to black; the credits' planes
//             are saved and the picture "legende.pac" (SAMPLE_TALE_PICTURE)
//             shown alone on the main screen while the screen fades in;
//             the tale's line; black again, the picture taken off and the 3D
//             back, the storyteller hidden; the light returns on the hero's
//             line ("vanished"); black once more, the storyteller shown
//             again, the light back, and his last line
//     texts   ev00030_LL.bin, lines 1 to 4
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

inline constexpr std::int32_t SAMPLE_STORYTELLER = 7;
inline constexpr std::int32_t SAMPLE_TALE_SCENE = 30;
inline constexpr std::string_view SAMPLE_TALE_PICTURE = "data/event/ev00030.gp2/legende.pac";
// The storyteller's model colour, and the picture's sky at its top row, as 8-bit RGB.
inline constexpr std::array<std::uint8_t, 3> SAMPLE_STORYTELLER_RGB{255, 165, 0};
inline constexpr std::array<std::uint8_t, 3> SAMPLE_TALE_SKY_RGB{16, 24, 72};
// The storyteller's place in M01, and the facing a player takes to talk to him.
inline constexpr std::array<float, 3> SAMPLE_STORYTELLER_AT{-7.0F, 0.0F, -1.0F};

// Game path → bytes: the storyteller's model, the scene's script, texts and picture.
std::map<std::string, std::vector<std::uint8_t>> sample_tale_scene_files();

}  // namespace lumo::test
