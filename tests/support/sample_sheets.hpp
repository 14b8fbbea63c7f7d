// The descriptions the field menu's sheets read on the sample cartridge:
//
//   data/prm/itemexpl.gp2   the herb's and the three shop weapons'
//                           descriptions (the sweeping sword's on two lines)
//   data/prm/actexp.gp2     the healing spell's description (spell 12)
//
//   for (auto& [path, bytes] : sample_sheet_files()) rom.file(path, std::move(bytes));
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumo::test {

inline constexpr std::uint32_t SAMPLE_HEAL_SPELL = 12;
// The sweeping sword's description as the details panel shows it: its line
// break becomes a blank.
inline constexpr const char* SAMPLE_SWEEP_ABOUT = "Une lame large qui balaie les rangs.";

std::map<std::string, std::vector<std::uint8_t>> sample_sheet_files();

}  // namespace lumo::test
