// The sample cartridge's scenes and story triggers, for the audit and a scene
// run end to end:
//   data/event/eventlist6.bin   scenes 10 and 11 on map 2 (M01), scene 12 without a script,
//                               the tale SAMPLE_TALE_SCENE (support/sample_tale_scene.hpp)
//   data/event/evl_quest.bin    scene 10 again
//   ev00010.stb                 casts the hero (202), shows text 1 (400), waits for it
//                               (405), chains scene 11 (538) and calls 1 twice
//   ev00011.stb                 calls 204, 2 and 8, and one call whose number is a variable
//   data/scenario/triggerM01.bin
//       kind 0 from stage 1000: 0:5, 10:0, 119:10 (talking plays scene 10)
//       kind 11 from 2000: 8:10, 107:0
//       kind 27 from 500: 1000:1
//       kind 0 from 0 for the storyteller: 119 (talking plays the tale)
//       kind 1 (a line closing) from 0 for character 6 while flag 0x600 is
//       unset: 178 (a treasure map of quality 210, seed 0x2345, spot 1), 104:0x600
//       kind 1 for the portal keeper (8): 145:2, the portal counter
//   data/menu/m.stb, data/scenario/q.stb   scripts of other engines, listed only
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumo::test {

// Game path → bytes.
std::map<std::string, std::vector<std::uint8_t>> sample_scene_files();

}  // namespace lumo::test
