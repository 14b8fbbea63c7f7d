// The interface pictures of the sample cartridge, and the small picture
// files they are made of:
//
//   data/ani/win0.spr … win7.spr      the message-window frame, one 8 × 8 piece each
//   data/ani/bg_eq.gp2/bg_eq_LL.pac   the equipment tabs "eq_tab_*" and sorts "eq_sort_*"
//   data/ani/spr_eq.pac               cells "eq_curs1-4", "eq_curs11-14", "eq_curs21-24", "eq_e_mark_LL"
//   data/ani/tmuo.gp2/tmuo_LL.pac     five cells
//   data/ani/d_b001.spr               a "d_" sheet
//   data/bin/icon.nsarc               the chest, pot and barrel models T00GDS01-04, their
//                                     breaking animations tsubo_01/02, taru_01/02, the coffin
//                                     kanoke, the gathering points' sparkle ev999990300.chr and
//                                     the characters' shadow kage.nsbmd with its image kage.chr
//   data/menu/nintendo.pac, bg_crv.pac the two logos
//   data/menu/bg_up{S}.gp2/bg_up{S}_LL.pac, data/menu/bg_title_under{S}.pac
//                                     the title backgrounds of the hour suffixes S ("", "1", "2")
//   data/bin/menu/str_op.gp2/str_op_LL.bin  the title menu's texts
//   data/menu/bg_strdw.pac            the status screen "st_01" with its "st_01_LL" graphics
//   data/ani/bg_st.pac, bg_ii0.pac, data/menu/tmap_base.pac  menu backgrounds
// for the five languages LL (de, en, es, fr, it).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/nitro_2d_writer.hpp"
#include "support/pac_writer.hpp"
#include "support/rom_writer.hpp"

namespace lumo::test {

// A sprite sheet of `frames` frames of w × h pixels, colour index 1 (white).
ByteVec white_sheet(std::size_t frames, std::uint16_t w = 8, std::uint16_t h = 8);
// Adds a one-tile red picture named `name` (its CHAR, PALT and SCRN entries).
PacWriter& add_tile_picture(PacWriter& pac, const std::string& name);
// A pac holding a bank of `cells` one-object 8 × 8 red cells named by
// `labels`, with its graphics and palette unless left out.
ByteVec cell_pack(std::size_t cells, const std::vector<std::string>& labels, bool graphics = true, bool palette = true);
// The same bank with the cell animations of `animations` beside it; a cell
// of index `cells` or more in an animation draws nothing.
ByteVec cell_animation_pack(std::size_t cells, const std::vector<AnimationDesc>& animations);
// A model file of one model with one material and no texture.
ByteVec plain_model_file();
// The treasures' models of the icon archive (data/bin/icon.nsarc), by file
// name: the chest (T00GDS01, brown, its lid the last node), the blue chest
// (T00GDS02), the pot (T00GDS03), the barrel (T00GDS04) and the gathering
// points' sparkle (ev999990300.chr, with its motion "0").
std::map<std::string, ByteVec> treasure_model_files();

void add_interface_pictures(RomWriter& rom);
// The logos, title pictures and title-menu texts of the game session.
void add_title_screens(RomWriter& rom);
// The top screen's picture of each dig spot of the grotto tables
// (data/pack_crv/minimapt.gp2/{code}.pac): the village with a cross where the
// sample's spot "ab" lies.
void add_treasure_map_pictures(RomWriter& rom);

}  // namespace lumo::test
