// The field menu's pages as the sample shows them, in its five languages:
//
//   the details card   a parchment card (data/ani/bg_ii0.pac) for an item's
//                      text, a dark two-pane card (data/ani/bg_st.pac)
//   the story so far   the text screen's parchment and its banner
//                      (data/menu/bg_strdw.pac: the picture, then the
//                      screen st_01 with one character set a language) and
//                      the summaries (data/scenario/str_ol)
//   Profile settings   the visiting card's profile rows (data/bin/profstr)
//   Skills             the names of the 26 skill trees and of the skills
//                      (data/prm/str_gskl, data/prm/sklname)
//   the menu's lines   what using an item, a spell or "Heal all" says
//
//   add_sample_page_pictures(rom)   with the title's pictures
//   add_sample_pages(rom)           with the tables
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/rom_writer.hpp"

namespace lumo::test {

// The field menu's lines for its table data/bin/menu/str_tm in a language.
std::vector<std::pair<std::uint32_t, std::string>> sample_menu_lines(std::string_view lang);

// The pictures: the details cards' and the story page's.
void add_sample_page_pictures(RomWriter& rom);
// The texts: the summaries, the profile's rows, the trees' and skills' names.
void add_sample_pages(RomWriter& rom);

}  // namespace lumo::test
