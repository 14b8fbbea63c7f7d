#include "support/sample_blow_texts.hpp"

namespace lumo::test {

std::vector<std::pair<std::uint32_t, std::string>> sample_blow_lines() {
  return {
      {7, "<TARGET> ne subit aucun dégât !"},
      {9, "<TARGET> est <IF_TARGET_M>vaincu<IF_TARGET_F>vaincue<ENDIF_> !"},
      {16, "<ACTOR> frappe deux fois !"},
      {64, "<TARGET> se réveille !"},
      {140, "Coup critique !"},
      {150, "<TARGET> pare le coup !"},
      {151, "<TARGET> esquive le coup !"},
      {322, "<TARGET> détourne le coup !"},
      {323, "<TARGET> ne parvient pas à détourner le coup !"},
      {440, "<TARGET> contre-attaque !"},
      {600, "L'anneau de prière se brise !"},
  };
}

}  // namespace lumo::test
