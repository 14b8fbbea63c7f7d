// The character-creation screen of the sample cartridge, drawn in code with
// the sample's art (support/sample_art.hpp):
//
//   data/ani/bg_cm_*.gp2            every picture the screen asks for, the
//                                   recruit's "_npc" ones too: the upper
//                                   screen's backdrop with the row labels and
//                                   its highlighted rows, each page's lower
//                                   screen with its caption in the five
//                                   languages, the five builds, hair types and
//                                   faces, the colour swatches, the four
//                                   keyboard pictures and the question windows
//   data/ani/cell_cm.gp2/cell_cm_LL.pac  the lower screen's cells (page tabs,
//                                   frames, the turn, next and back buttons)
//                                   and the upper screen's pointer
//   data/bin/keyboard_cm.bin        the name keyboard: small letters (capitals
//                                   in the second set), accented letters and
//                                   signs, each page with its set, erase and
//                                   end keys
//   data/bin/menu/str_cm.gp2        the names of every choice, the question's
//                                   answers and 101 default names of each sex
//   data/chara/palette.bin          the eyebrow, skin and eye colours
//
//   for (auto& [path, bytes] : sample_creation_files()) rom.file(path, std::move(bytes));
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumo::test {

// The colours the creation offers, as 15-bit colours: ten hair colours, eight
// skin tones, eight eye colours.
extern const std::array<std::uint16_t, 10> SAMPLE_HAIR_COLOURS;
extern const std::array<std::uint16_t, 8> SAMPLE_SKIN_TONES;
extern const std::array<std::uint16_t, 8> SAMPLE_EYE_COLOURS;

std::map<std::string, std::vector<std::uint8_t>> sample_creation_files();

}  // namespace lumo::test
