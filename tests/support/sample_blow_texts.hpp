// The action messages of the party's plain attack on the sample cartridge:
// the double strike's opening, the blow of no damage, the fall, the
// critical, the foe's dodge, block, deflection and counter, a foe that wakes,
// and the prayer ring that breaks, in a language of the sample ("de", "en",
// "es", "fr", "it"; another code reads as French).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::test {

std::vector<std::pair<std::uint32_t, std::string>> sample_blow_lines(std::string_view lang);

}  // namespace lumo::test
