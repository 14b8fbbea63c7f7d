// The cartridge tables that turn the map a game was saved on into the place
// name the journal slots show, gathered once when the launcher screen opens.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "formats/cfgbin.hpp"
#include "runtime/assets.hpp"

namespace lumo::app {

inline constexpr std::string_view STR_TM_PATH = "data/bin/menu/str_tm.gp2/str_tm_<LG>.nat";
inline constexpr std::string_view MAPNAME_PATH = "data/map/mapname.gp2/mapname_<LG>.bin";
inline constexpr std::string_view MAPLIST_PATH = "data/map/maplist9.bin";

struct TitleTexts {
  std::map<std::uint32_t, std::string> str_tm;                  // numbered texts of the slot screen
  std::unordered_map<std::uint32_t, std::string> mapname;       // map number → place name
  std::map<std::string, std::uint32_t, std::less<>> map_codes;  // map code → map number
};

// The three tables; each is empty when its file cannot be read.
TitleTexts title_texts(const Assets& assets);

// The rows of maplist9 with at least five values, an integer first and a text
// fifth: the text (UTF-8, invalid bytes replaced) names the integer. A later
// row of the same code replaces an earlier one.
std::map<std::string, std::uint32_t, std::less<>> index_map_codes(const formats::CfgBin& maplist);

}  // namespace lumo::app
