#include "support/sample_online.hpp"

#include <string_view>

#include <fmt/format.h>

#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/game_text.hpp"

namespace lumo::test {
namespace {

constexpr std::string_view LANGS[] = {"de", "en", "es", "fr", "it"};
using Texts = std::vector<std::pair<std::uint32_t, std::string>>;

// The portal counter's lines, by their numbers.
const Texts& portal_lines() {
  static const Texts lines{
      {0, "Bienvenue au Transportail !"},
      {2, "Bon retour parmi nous, voyageur."},
      {6, "Je cherche les mondes proches…"},
      {7, "Je ne trouve aucun monde proche."},
      {10, "Voici les mondes que j'ai trouvés."},
      {11, "Voulez-vous visiter le monde de <HOST> ?"},
      {12, "Comme vous voudrez."},
      {14, "Le monde de <HOST> est plein."},
      {17, "Voulez-vous rentrer dans votre monde ?"},
      {18, "Bon séjour !"},
      {19, "Vous voici de retour chez vous."},
      {25, "Voulez-vous ouvrir votre monde aux voyageurs ?"},
      {26, "Votre monde est ouvert !"},
      {27, "Les voyageurs des environs peuvent venir."},
      {28, "Bonne aventure !"},
      {31, "Des voyageurs sont encore là."},
      {32, "Voulez-vous fermer votre monde ?"},
      {33, "Votre monde est fermé."},
      {34, "Votre monde reste ouvert."},
      {45, "À bientôt !"},
      {52, "Le Transportail ne s'ouvre pas."},
      {53, "Voulez-vous partir vers un autre monde ?"},
      {54, "Le Transportail s'ouvre. Bon voyage !"},
      {55, "Le monde de <HOST> ne répond pas."},
      {56, "J'ouvre le passage vers <HOST>…"},
      {59, "Revenez quand vous voudrez."},
  };
  return lines;
}

// The keeper of the guest rooms: her menu (text 92) and what she says.
const Texts& rest_lines() {
  static const Texts lines{
      {28, "Au revoir !"},
      {31, "Voici nos invités."},
      {41, "Que puis-je pour vous ?"},
      {42, "Autre chose ?"},
      {44, "Voulez-vous faire votre carte ?<YESNO><NO>Bien.<YES>Voici.<END>"},
      {51, "Voyons qui est passé…"},
      {53, "Des invités sont arrivés !"},
      {54, "Personne n'est venu."},
      {56, "Trois invités sont arrivés !"},
      {63, "Votre carte est prête."},
      {71, "Revenez plus tard."},
      {92, "Chercher des invités</N>Parler</N>Registre</N>Au revoir"},
  };
  return lines;
}

}  // namespace

const std::vector<SamplePerson>& sample_online_people() {
  static const std::vector<SamplePerson> people{
      {SAMPLE_PORTAL_KEEPER, "vil02", 2, -2.5F, -5.0F, 0.0F, "Le Transportail relie les mondes."},
      {SAMPLE_REST_KEEPER, "vil01", 1, 2.5F, -5.0F, 0.0F, "Bienvenue à la pension des voyageurs.<RIKKA>"},
  };
  return people;
}

std::vector<std::pair<std::uint32_t, std::string>> sample_portal_menu_texts() {
  return {{7, "Visiter un monde"},
          {8, "Rentrer chez soi"},
          {9, "Ouvrir son monde"},
          {10, "Fermer son monde"},
          {41, "Partir"}};
}

void add_sample_online_texts(RomWriter& rom) {
  Gpc2Writer portal, rest, vocations;
  const auto table = [](const Texts& texts) {
    CfgBinWriter w;
    for (const auto& [n, text] : texts) w.entry(103, {raw_int(n), raw_str(w.string(game_text(text)))});
    return w.build();
  };
  for (const std::string_view lang : LANGS) {
    portal.file(fmt::format("str_lav_{}.nat", lang), numbered_text_file(game_texts(portal_lines())));
    rest.file(fmt::format("tlkpcstr_{}.bin", lang), table(rest_lines()));
    vocations.file(fmt::format("str_rkm_{}.nat", lang),
                   numbered_text_file(game_texts({{0, "Sans métier"}, {1, "Guerrier"}, {2, "Prêtre"}})));
  }
  rom.file("data/bin/menu/str_lav.gp2", portal.build());
  rom.file("data/bin/tlkpcstr.gp2", rest.build());
  rom.file("data/bin/menu/str_rkm.gp2", vocations.build());
}

}  // namespace lumo::test
