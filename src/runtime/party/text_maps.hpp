// Texts of the game's cfgbin tables as the menus show them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "formats/cfgbin.hpp"

namespace lumo::party {

// The text of a cfgbin value decoded from game text, article tags resolved
// for the nominative and control tags removed; empty for a number or an absent text.
std::string decoded_text(const formats::cfgbin::Value& value);

// Every entry of id 103 holding exactly an integer then a text, as integer
// to display text, into `out`; a later entry replaces an earlier one.
void collect_cfg_texts(std::map<std::uint32_t, std::string>& out, const formats::CfgBin& table);

}  // namespace lumo::party
