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

// How many values a menu text entry may hold and whether its text is cleaned:
// exactly two; at least two (the first two read); at least two, cleaned of
// control tags.
enum class TextRule : std::uint8_t { Pair, Row, RowCleaned };

// Every entry of id 103 whose first value is an integer and whose second is a
// present text, under `rule`, as integer to display text, into `out`; a later
// entry replaces an earlier one.
void collect_cfg_texts(std::map<std::uint32_t, std::string>& out, const formats::CfgBin& table,
                       TextRule rule = TextRule::Pair);
std::map<std::uint32_t, std::string> cfg_texts(const formats::CfgBin& table, TextRule rule);

}  // namespace lumo::party
