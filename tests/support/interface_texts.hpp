// What a drawing shows of the interface's own texts, for the checks that the
// interface speaks one language at a time: every built-in translation key as
// a pattern that matches it drawn whole, its placeholders filled with anything.
//
//   for (const auto& [text, key] : french_left(drawn)) ADD_FAILURE() << text << " is " << key;
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumo::test {

// The drawn texts that are interface texts English words differently, each
// with its key: texts drawn without their translation. Keys that are mostly
// placeholders ("{percent} %") are left out, as they would match any text.
std::vector<std::pair<std::string, std::string>> french_left(const std::vector<std::string>& drawn);

// Whether a text is an interface text that English writes the same ("Cheats",
// "Exp. {exp}").
bool same_in_english(const std::string& text);

}  // namespace lumo::test
