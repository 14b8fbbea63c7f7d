/*
 * Encodes UTF-8 test texts into byte strings; a table keeps its ids and order, and one text that
 * cannot be encoded ends the whole table with the exception.
 */
#include "support/game_text.hpp"

#include <stdexcept>

#include "formats/text.hpp"

namespace lumo::test {

std::string game_text(std::string_view utf8) {
  auto bytes = formats::text::encode(utf8);
  if (!bytes) throw std::invalid_argument("texte de test : " + bytes.error().message());
  return {bytes->begin(), bytes->end()};
}

std::vector<std::pair<std::uint32_t, std::string>> game_texts(
    const std::vector<std::pair<std::uint32_t, std::string>>& utf8) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  out.reserve(utf8.size());
  for (const auto& [id, text] : utf8) out.emplace_back(id, game_text(text));
  return out;
}

}  // namespace lumo::test
