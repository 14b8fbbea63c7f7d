// Texts of the game's cfgbin tables as the menus show them.
#pragma once

#include <string>

#include "formats/cfgbin.hpp"

namespace lumo::party {

// The text of a cfgbin value decoded from game text, article tags resolved
// for the nominative and control tags removed; empty for a number or an absent text.
std::string decoded_text(const formats::cfgbin::Value& value);

}  // namespace lumo::party
