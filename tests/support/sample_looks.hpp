// The hair and faces of every look that the character creation offers, so
// that any hero it makes can be drawn, on the field and as the creation's
// figurine:
//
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

namespace lumo::test {

std::map<std::string, std::vector<std::uint8_t>> sample_look_files();

}  // namespace lumo::test
