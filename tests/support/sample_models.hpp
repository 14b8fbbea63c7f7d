// Small character models for the sample cartridge, each a pair
// of crossed upright quads of one plain colour, so that a screenshot shows
// where a model stands:
//
//   hero      the motion folder mp0200n ("stand", "walk", "run") of the
//             hero's skeleton, his sword; his bodies, clothes, hair and faces
//             are support/sample_looks.hpp's
//   cast      the characters "vil01" and "vil02" of map M01
//             (data/chara_sub/vil0N.chr with a "stand" motion), cyan
//   monsters  the gluant (species 1, green, 0.7 high in battle) and the rat
//             (species 5, brown, 0.5 high) in data/pack_crv/enemy.gp2/mNNN.mon,
//             with their battle motions "stand", "appear", "attack1a",
//             "damage" and "death"; the gluant's own show m001.bact stages
//             its blow (swing, step in, hit at 0.7 of the swing with a
//             spark, walk home)
//   effects   the spark data/effect/em0001.chr: a small yellow model and
//             its particles
//   stage     the battles' default stage map B01M16: nine white floor tiles
//             over 12 × 12 units around the stage's centre, its ground at
//             height 0, and the hidden node B01M16N0 (a tile 3 units up)
//
//   for (auto& [path, bytes] : sample_model_files()) rom.file(path, std::move(bytes));
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

// The colours of the sample models, as 8-bit RGB.
inline constexpr std::array<std::uint8_t, 3> SAMPLE_CAST_RGB{0, 255, 255};
inline constexpr std::array<std::uint8_t, 3> SAMPLE_GLUANT_RGB{49, 231, 49};
inline constexpr std::array<std::uint8_t, 3> SAMPLE_RAT_RGB{198, 115, 49};
// The effect number of the spark of the gluant's blow, "effect/em0001.chr".
inline constexpr std::uint32_t SAMPLE_SPARK = 1'000'001;

// An upright model of `nodes` named nodes (the first the root) drawing two
// crossed quads of `width` × `height` model units, standing on its origin, in
// 5-bit colour (r, g, b). Its coordinates are stored divided by `scale` (a
// power of two up to 4096), which holds 8 × scale units in each direction
// from the origin: at the default scale 2, below 16 units high and 32 wide;
// a bigger model throws rather than wrap round.
std::vector<std::uint8_t> upright_model(const std::vector<std::string>& nodes, float width, float height,
                                        std::array<unsigned, 3> rgb, std::uint32_t scale = 2);

// A monster "data/pack_crv/enemy.gp2/{name}.mon": its one-node upright model
// in "{name}.cchr" and a still motion of each of MONSTER_MOTIONS in "{name}.cmot".
inline constexpr std::array<std::string_view, 5> MONSTER_MOTIONS{"stand", "appear", "attack1a", "damage", "death"};
std::map<std::string, std::vector<std::uint8_t>> monster_model_files(std::string_view name, float width, float height,
                                                                     std::array<unsigned, 3> rgb);

std::map<std::string, std::vector<std::uint8_t>> sample_model_files();

// The battles' default stage map, part of sample_model_files().
inline constexpr std::string_view SAMPLE_STAGE = "B01M16";
std::map<std::string, std::vector<std::uint8_t>> sample_stage_files();

}  // namespace lumo::test
