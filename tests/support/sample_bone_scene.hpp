// The sample cartridge's scene of a piece carried on a bone, for a run end to
// end (LUMO_EVENT=20 on M01):
//   data/chara_sub/s310.chr   the carrier: a speck of grey whose motion
//                             "swing" moves its bone "hand" along its x axis
//                             from (-22.5, 0, 0), half a model unit a frame
//                             over 90 frames, and holds its bones "eye"
//                             (0, 20, 150) and "aim" (0, 8, 0)
//   data/chara_sub/s311.chr   the piece: a blue cross 12 × 16 model units
//   data/evspt_crv/eventlist_crv.bin, ev00020.stb
//                             scene 20 on M01: loads both into slots -1 and
//                             -2, casts the carrier (1) at
//                             (0, 0, -40) playing "swing", the piece (2) on its
//                             bone "hand", hangs the camera on its bones "eye"
//                             and "aim", and then waits without end
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumo::test {

inline constexpr std::int32_t SAMPLE_BONE_SCENE = 20;
inline constexpr std::array<std::uint8_t, 3> SAMPLE_PIECE_RGB{0, 0, 255};

// Game path → bytes.
std::map<std::string, std::vector<std::uint8_t>> sample_bone_scene_files();

}  // namespace lumo::test
