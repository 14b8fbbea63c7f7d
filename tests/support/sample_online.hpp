// The sample cartridge's two counters of online play, in the village M01:
//
//   8 portal keeper (-2.5, 0, -5), facing south: her line, and when it closes
//                   the story opens facility 2, the portal counter (opening,
//                   finding and joining rooms), with its numbered texts
//                   (data/bin/menu/str_lav.gp2) and its menu's entries
//   9 rest keeper   (2.5, 0, -5), facing south: "<RIKKA>", the keeper of the
//                   guest rooms, whose first entry exchanges visiting cards
//                   in tag mode (data/bin/tlkpcstr.gp2, data/bin/menu/str_rkm.gp2)
//                   and whose second offers to make the player's own card in
//                   the visiting-card editor (its texts support/sample_pages.hpp's)
//
// Every text is written in each of the sample's languages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/rom_writer.hpp"
#include "support/sample_said.hpp"

namespace lumo::test {

inline constexpr std::int32_t SAMPLE_PORTAL_KEEPER = 8;
inline constexpr std::int32_t SAMPLE_REST_KEEPER = 9;
// The story's facility of the portal counter.
inline constexpr std::uint32_t SAMPLE_PORTAL_FACILITY = 2;

struct SamplePerson {
  std::int32_t id = 0;
  const char* model = "";
  std::int32_t voice = 0;
  float x = 0, z = 0, facing = 0;
  Said line;  // what the keeper says, in each language
};

// The keepers of the two counters, placed and cast with the village's people.
const std::vector<SamplePerson>& sample_online_people();

// The counters' own texts: the portal's numbered lines and the rest keeper's.
void add_sample_online_texts(RomWriter& rom);

// The portal counter's menu entries, among the menu texts of bm_lui, in a
// language of the sample.
std::vector<std::pair<std::uint32_t, std::string>> sample_portal_menu_texts(std::string_view lang);

}  // namespace lumo::test
