// The character-creation screen's picture archives under "data/ani/", every
// screen, character and palette entry the screen asks for, each screen of
// width × height tiles; and its cell archive left out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::test {

std::map<std::string, std::vector<std::uint8_t>> creation_picture_files(bool recruit, std::string_view lang,
                                                                        std::uint16_t width, std::uint16_t height);

}  // namespace lumo::test
