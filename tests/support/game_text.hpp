// The cartridge's own text codes for texts written in UTF-8: accented letters
// and typographic signs become their tags ("é" → "<'e>", "…" → "<...>"),
// ASCII and the game's own tags ("<PAGE>", "<VAL_1>") stay as they are. Every
// text the sample cartridge carries goes through it.
//
//   game_text("Le journal a été effacé.")   // "Le journal a <'e>t<'e> effac<'e>."
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::test {

// Throws std::invalid_argument for a text the cartridge cannot hold (not
// UTF-8, or a C1 control character): a fixture error.
std::string game_text(std::string_view utf8);

// The texts of a numbered table, each through game_text.
std::vector<std::pair<std::uint32_t, std::string>> game_texts(
    const std::vector<std::pair<std::uint32_t, std::string>>& utf8);

}  // namespace lumo::test
