// A small but complete cartridge image of the supported edition, built from
// the fixture writers: what an extraction meets on a real image, in a few KiB.
//
//   header    title "LUMORA SAMPL", game code "YKRP", maker "01", valid checksum
//   ARM9      BLZ-compressed with module parameters; ARM7
//   overlays  two ARM9 overlays, one plain and one BLZ-compressed
//   files     plain, LZ10, LZ11, Huffman and RLE files, a NARC holding a GPC2,
//             a GPC1 behind the maker's LZ10 header, and a banner
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo::test {

std::vector<std::uint8_t> sample_rom();

// The sample with `filler_bytes` more of file data spread over plain files, for
// measuring extraction on an image of a real cartridge's size.
std::vector<std::uint8_t> sample_rom(std::size_t filler_bytes);

// An image of about 230 MiB and 7,700 files of every kind, for measuring the
// extraction: 5,000 plain files, 2,000 LZ10, 400 LZ11 and 300 NARCs of 8 LZ10
// members each (a few distinct contents of each kind, shared by many files),
// under data/plain, data/lz10, data/lz11 and data/narc; a BLZ-compressed
// ARM9 of 2 MiB, 120 BLZ-compressed overlays of 64 KiB and a banner. With a
// `divisor`, the same image with that many times fewer files of each kind
// and that much less code.
std::vector<std::uint8_t> mixed_rom(std::size_t divisor = 1);

// The sample with the game texts of the five languages LL (de, en, es, fr, it):
//   data/msg/talk_LL.nat    a nat table of two records (an id, then a text)
//   data/msg/quest_LL.nat   the same kind, stored LZ10-compressed
//   data/menu/menu_LL.bin   a cfgbin table of integers, floats and texts
// and data/menu/nums_fr.bin, a cfgbin table of numbers only; and the interface
// pictures of support/sample_pictures.hpp.
std::vector<std::uint8_t> sample_rom_with_texts();

// The sample with texts and with small battle data tables in every language:
// items 1 (a herb) and 17000 (a sword) with their names, articles, look and
// resistances, item 5 (a seed, its icon sheet data/ani/d_b001.spr), the
// healing action 12 with its damage entry, monster 1, the levels and spells
// of vocation 1, scripted battle 1, shop 1, the map list,
// result text 1, realm text 5 and data/bin/strstd.gp2/strstd_LL.nat; the
// game's bitmap font of support/sample_font.hpp;
// the map M01 (map 2, music 12): a floor, a door, a wall, exits to M02
// (map 3) and F02, an encounter zone and the path graph of its roamers, and
// the village of support/sample_village.hpp (its people and counters, chests,
// pot, the house M02 and the fields F02 and F03); the battles of
// support/sample_battle_data.hpp (species, weapons, level tables, scripted
// battles, the battle's texts, the attendant guest); the grotto of a map of
// quality 200 or more (three floors, the golem); and the opening movie's two parts (data/movie/morvek_OP_A.mods,
// _B.mods) with data/movie/movielist.bin giving movie 4 the music track 154;
// and the scenes and story triggers of support/sample_scenes.hpp; and the
// hero's and the two characters' models of support/sample_models.hpp; the
// sound archives of support/sample_sound.hpp, the character creation of
// support/sample_creation.hpp with the looks of support/sample_looks.hpp, and
// every map floor dressed by support/sample_art.hpp. Every text is written in
// the cartridge's codes (support/game_text.hpp).
// lumo-sample-rom writes this one.
std::vector<std::uint8_t> sample_rom_with_tables();

}  // namespace lumo::test
