// The words of the sample cartridge's menus in each of its five languages, as
// a European cartridge carries them: one table per language, so that a game
// played in English shows English menus beside the interface's own English.
//
//   sample_words(SampleWords::Menu, "en")   // the menu table's rows, in English
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo::test {

enum class SampleWords : std::uint8_t {
  Standard,   // rows of the standard table: the answers, the field menu's rubrics
  Menu,       // the field menu's table: labels, rows, help lines, titles, attitudes
  Equipment,  // the equipment screen's actions
  Slots,      // the eight equipment places of the shop layout
  Title,      // the title menu and its question
  Creation,   // the character creation's values and answers
  Maps,       // the treasure-map page: its title, sort orders and actions
};

// The rows (id, text in UTF-8) of a table for a language code ("de", "en",
// "es", "fr", "it"); an unknown code reads as French.
std::vector<std::pair<std::uint32_t, std::string>> sample_words(SampleWords table, std::string_view lang);

// The sample's item, monster or action name (or monster's description) `french`, in
// the cartridge's text codes, in `lang` (in the same codes); the French text
// itself for "fr" and for a text it does not know.
std::string sample_name_in(std::string_view french, std::string_view lang);

// The article code of the sample's item or monster named `french` (in the
// cartridge's text codes) in `lang`: the numbers of its forms in that
// language's article table, its gender there; `french_code` for "fr" and for
// a name it does not know.
std::uint32_t sample_article_code_in(std::string_view french, std::uint32_t french_code, std::string_view lang);

// The article table of a language (id, text in UTF-8).
std::vector<std::pair<std::uint32_t, std::string>> sample_articles(std::string_view lang);

}  // namespace lumo::test
