// The bodies, hair and faces of every look that the character creation
// offers, so that any hero it makes can be drawn, on the field and as the
// creation's figurine, textured all over:
//
//   data/pack_crv/chara_pc.gp2/p_b007.nsbmd    the hero's body on the skeleton SAMPLE_BODY_BONES,
//                                              13.39 units from the feet to the top of the head
//                                              (× 1.15 × 266/4096: 1.0 high on the field):
//                                              trousers, a shirt of SAMPLE_HERO_SHIRT, bare arms
//                                              and the head under the face and the hair
//   data/pack_crv/chara_pc.gp2/p_p215.nsbmd    his legs piece, a gold belt
//   data/pack_crv/chara_pc.gp2/p_b042.nsbmd,   a recruit's bare body (a linen shirt) and legs
//                             p_p090.nsbmd     (a brown belt)
//   data/pack_crv/chara_pc.gp2/p_hNN0a.nsbmd   the hair of hair style NN (00 to 09 for
//                                              men, 10 to 19 for women): a box on the
//                                              head, its shape by style, its texture
//                                              "hair" of 16 colours
//   data/pack_crv/chara_pc.gp2/p_hNNCa.nsbtx   the same texture in hair colour C (0 to 9)
//   data/pack_crv/chara_pc.gp2/p_fNNN.nsbmd    face NNN (000 to 019): a box under the hair,
//                                              its front painted with eyes, brows and mouth
//                                              in palette slots 2-3 (brows), 4-5 (eyes) and
//                                              8-15 (skin), which the look recolours
//   data/pack_crv/chara_pd.gp2/d_…             the same files for the figurine
//
// The pieces hang on the body's head bone, which the sample's bodies keep at
// their feet: the boxes are modelled at head height, above the 13.39 units of
// the sample's body.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/sample_art.hpp"

namespace lumo::test {

// The bones of the sample's bodies, the first its root, all at its feet.
inline const std::vector<std::string> SAMPLE_BODY_BONES{"root",  "head",  "waist", "chest",
                                                        "arm1L", "arm1R", "leg1L", "leg1R"};
// The colour of the hero's shirt.
inline constexpr std::uint16_t SAMPLE_HERO_SHIRT = rgb(184, 48, 40);

std::map<std::string, std::vector<std::uint8_t>> sample_look_files();

}  // namespace lumo::test
