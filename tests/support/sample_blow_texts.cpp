/*
 * Keeps the blow messages as one static table, a number followed by five texts, and hands out the
 * rows of the asked language as pairs of number and text. The <TARGET>, <ACTOR> and gender tags
 * stand in the table as plain text, still to be filled in.
 */
#include "support/sample_blow_texts.hpp"

#include "support/sample_said.hpp"

namespace lumo::test {

std::vector<std::pair<std::uint32_t, std::string>> sample_blow_lines(std::string_view lang) {
  // Built once, on the first call, and kept for later ones. The columns run French, English,
  // German, Spanish, Italian, which is not the order in which the header lists the codes, so a
  // text put in the wrong column comes out as another language.
  static const Saids lines{
      {7, "<TARGET> ne subit aucun dégât !", "<TARGET> takes no damage!", "<TARGET> erleidet keinen Schaden!",
       "¡<TARGET> no sufre daño!", "<TARGET> non subisce danni!"},
      {9, "<TARGET> est <IF_TARGET_M>vaincu<IF_TARGET_F>vaincue<ENDIF_> !", "<TARGET> is defeated!",
       "<TARGET> ist besiegt!", "¡<TARGET> es <IF_TARGET_M>derrotado<ELSE_>derrotada<ENDIF_>!",
       "<TARGET> è <IF_TARGET_M>sconfitto<ELSE_>sconfitta<ENDIF_>!"},
      {16, "<ACTOR> frappe deux fois !", "<ACTOR> strikes twice!", "<ACTOR> schlägt zweimal zu!",
       "¡<ACTOR> golpea dos veces!", "<ACTOR> colpisce due volte!"},
      {64, "<TARGET> se réveille !", "<TARGET> wakes up!", "<TARGET> wacht auf!", "¡<TARGET> se despierta!",
       "<TARGET> si sveglia!"},
      {140, "Coup critique !", "A critical hit!", "Kritischer Treffer!", "¡Golpe crítico!", "Colpo critico!"},
      {150, "<TARGET> pare le coup !", "<TARGET> parries the blow!", "<TARGET> pariert den Schlag!",
       "¡<TARGET> para el golpe!", "<TARGET> para il colpo!"},
      {151, "<TARGET> esquive le coup !", "<TARGET> dodges the blow!", "<TARGET> weicht dem Schlag aus!",
       "¡<TARGET> esquiva el golpe!", "<TARGET> schiva il colpo!"},
      {322, "<TARGET> détourne le coup !", "<TARGET> turns the blow aside!", "<TARGET> lenkt den Schlag ab!",
       "¡<TARGET> desvía el golpe!", "<TARGET> devia il colpo!"},
      {323, "<TARGET> ne parvient pas à détourner le coup !", "<TARGET> fails to turn the blow aside!",
       "<TARGET> kann den Schlag nicht ablenken!", "¡<TARGET> no logra desviar el golpe!",
       "<TARGET> non riesce a deviare il colpo!"},
      {440, "<TARGET> contre-attaque !", "<TARGET> strikes back!", "<TARGET> schlägt zurück!", "¡<TARGET> contraataca!",
       "<TARGET> contrattacca!"},
      {600, "L'anneau de prière se brise !", "The prayer ring breaks!", "Der Gebetsring zerbricht!",
       "¡El anillo de oración se rompe!", "L'anello della preghiera si spezza!"},
  };
  // The caller gets its own vector by value and may change it without touching the table.
  return rows_in(lines, lang);
}

}  // namespace lumo::test
