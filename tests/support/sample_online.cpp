/*
 * Holds the words of the two online counters in five languages and writes them into the sample
 * cartridge. Static tables keep one row per text number with its five translations, and rows_in
 * takes one language's column out of them. add_sample_online_texts turns those columns into one
 * file per language and packs them into three archives. The keepers with their opening lines, and
 * the portal's menu entries, are not written here: they are handed back to the caller, who has to
 * place them.
 */
#include "support/sample_online.hpp"

#include <string_view>

#include <fmt/format.h>

#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/game_text.hpp"

namespace lumo::test {
namespace {

// These codes both choose the column read by rows_in and end the names of the files in the
// archives. Their order is not that of the table rows, which run French, English, German, Spanish,
// Italian, so a text must be found by its code and not by its position here: "de" is first in this
// list but third among a row's texts.
constexpr std::string_view LANGS[] = {"de", "en", "es", "fr", "it"};
using Texts = std::vector<std::pair<std::uint32_t, std::string>>;

// The portal counter's lines, by their numbers.
const Saids& portal_lines() {
  // The numbers have gaps and are written out with the texts, so a row can be added anywhere
  // without renumbering, but changing a number changes which line is found under it. <HOST> stays
  // in the text as a mark and must appear in all five translations of a row that uses it, as in
  // 11, 14, 55 and 56.
  static const Saids lines{
      {0, "Bienvenue au Transportail !", "Welcome to the Transportal!", "Willkommen am Transportal!",
       "¡Bienvenido al Transportal!", "Benvenuto al Transportale!"},
      {2, "Bon retour parmi nous, voyageur.", "Welcome back, traveller.", "Willkommen zurück, Reisender.",
       "Bienvenido de nuevo, viajero.", "Bentornato, viaggiatore."},
      {6, "Je cherche les mondes proches…", "I am looking for nearby worlds…", "Ich suche nahe Welten…",
       "Busco mundos cercanos…", "Cerco i mondi vicini…"},
      {7, "Je ne trouve aucun monde proche.", "I find no nearby world.", "Ich finde keine nahe Welt.",
       "No encuentro ningún mundo cercano.", "Non trovo nessun mondo vicino."},
      {10, "Voici les mondes que j'ai trouvés.", "Here are the worlds I found.", "Hier sind die Welten, die ich fand.",
       "Estos son los mundos que encontré.", "Ecco i mondi che ho trovato."},
      {11, "Voulez-vous visiter le monde de <HOST> ?", "Will you visit <HOST>'s world?",
       "Wollt ihr die Welt von <HOST> besuchen?", "¿Quieres visitar el mundo de <HOST>?",
       "Vuoi visitare il mondo di <HOST>?"},
      {12, "Comme vous voudrez.", "As you wish.", "Wie ihr wollt.", "Como quieras.", "Come vuoi."},
      {14, "Le monde de <HOST> est plein.", "<HOST>'s world is full.", "Die Welt von <HOST> ist voll.",
       "El mundo de <HOST> está lleno.", "Il mondo di <HOST> è pieno."},
      {17, "Voulez-vous rentrer dans votre monde ?", "Will you go back to your world?",
       "Wollt ihr in eure Welt zurückkehren?", "¿Quieres volver a tu mundo?", "Vuoi tornare nel tuo mondo?"},
      {18, "Bon séjour !", "Enjoy your stay!", "Schönen Aufenthalt!", "¡Buena estancia!", "Buona permanenza!"},
      {19, "Vous voici de retour chez vous.", "You are back home.", "Ihr seid wieder zu Hause.",
       "Ya estás de vuelta en casa.", "Sei di nuovo a casa."},
      {25, "Voulez-vous ouvrir votre monde aux voyageurs ?", "Will you open your world to travellers?",
       "Wollt ihr eure Welt für Reisende öffnen?", "¿Quieres abrir tu mundo a los viajeros?",
       "Vuoi aprire il tuo mondo ai viaggiatori?"},
      {26, "Votre monde est ouvert !", "Your world is open!", "Eure Welt ist offen!", "¡Tu mundo está abierto!",
       "Il tuo mondo è aperto!"},
      {27, "Les voyageurs des environs peuvent venir.", "Travellers nearby can come.",
       "Reisende aus der Nähe können kommen.", "Los viajeros cercanos pueden venir.",
       "I viaggiatori vicini possono venire."},
      {28, "Bonne aventure !", "Good adventuring!", "Gutes Abenteuer!", "¡Buena aventura!", "Buona avventura!"},
      {31, "Des voyageurs sont encore là.", "Travellers are still here.", "Es sind noch Reisende da.",
       "Aún hay viajeros aquí.", "Ci sono ancora dei viaggiatori."},
      {32, "Voulez-vous fermer votre monde ?", "Will you close your world?", "Wollt ihr eure Welt schließen?",
       "¿Quieres cerrar tu mundo?", "Vuoi chiudere il tuo mondo?"},
      {33, "Votre monde est fermé.", "Your world is closed.", "Eure Welt ist geschlossen.", "Tu mundo está cerrado.",
       "Il tuo mondo è chiuso."},
      {34, "Votre monde reste ouvert.", "Your world stays open.", "Eure Welt bleibt offen.", "Tu mundo sigue abierto.",
       "Il tuo mondo resta aperto."},
      {45, "À bientôt !", "See you soon!", "Bis bald!", "¡Hasta pronto!", "A presto!"},
      {52, "Le Transportail ne s'ouvre pas.", "The Transportal does not open.", "Das Transportal öffnet sich nicht.",
       "El Transportal no se abre.", "Il Transportale non si apre."},
      {53, "Voulez-vous partir vers un autre monde ?", "Will you leave for another world?",
       "Wollt ihr in eine andere Welt reisen?", "¿Quieres partir hacia otro mundo?",
       "Vuoi partire per un altro mondo?"},
      {54, "Le Transportail s'ouvre. Bon voyage !", "The Transportal opens. Safe travels!",
       "Das Transportal öffnet sich. Gute Reise!", "El Transportal se abre. ¡Buen viaje!",
       "Il Transportale si apre. Buon viaggio!"},
      {55, "Le monde de <HOST> ne répond pas.", "<HOST>'s world does not answer.",
       "Die Welt von <HOST> antwortet nicht.", "El mundo de <HOST> no responde.", "Il mondo di <HOST> non risponde."},
      {56, "J'ouvre le passage vers <HOST>…", "I open the way to <HOST>…", "Ich öffne den Weg zu <HOST>…",
       "Abro el paso hacia <HOST>…", "Apro il passaggio verso <HOST>…"},
      {59, "Revenez quand vous voudrez.", "Come back whenever you like.", "Kommt wieder, wann ihr wollt.",
       "Vuelve cuando quieras.", "Torna quando vuoi."},
  };
  // The table is built on the first call and lives until the program ends, so the reference stays
  // valid and later calls cost nothing.
  return lines;
}

// The keeper of the guest rooms: her menu (text 92) and what she says.
const Saids& rest_lines() {
  // Numbers count only within their own table: 28 is a goodbye here and a good wish in
  // portal_lines, which do not clash because they go to different archives. Row 44 carries a whole
  // question in one text, with the answer to no before the answer to yes. Row 92 is a menu of four
  // entries parted by </N>; since an entry is known by its place, every translation must keep the
  // same four in the same order.
  static const Saids lines{
      {28, "Au revoir !", "Goodbye!", "Auf Wiedersehen!", "¡Adiós!", "Arrivederci!"},
      {31, "Voici nos invités.", "Here are our guests.", "Hier sind unsere Gäste.", "Estos son nuestros invitados.",
       "Ecco i nostri ospiti."},
      {41, "Que puis-je pour vous ?", "What can I do for you?", "Was kann ich für euch tun?",
       "¿Qué puedo hacer por ti?", "Cosa posso fare per te?"},
      {42, "Autre chose ?", "Anything else?", "Sonst noch etwas?", "¿Algo más?", "Altro?"},
      {44, "Voulez-vous faire votre carte ?<YESNO><NO>Bien.<YES>Voici.<END>",
       "Will you make your card?<YESNO><NO>Very well.<YES>Here you are.<END>",
       "Wollt ihr eure Karte machen?<YESNO><NO>Gut.<YES>Bitte sehr.<END>",
       "¿Quieres hacer tu tarjeta?<YESNO><NO>Bien.<YES>Aquí tienes.<END>",
       "Vuoi fare la tua carta?<YESNO><NO>Va bene.<YES>Ecco.<END>"},
      {51, "Voyons qui est passé…", "Let us see who came by…", "Mal sehen, wer vorbeikam…", "Veamos quién ha pasado…",
       "Vediamo chi è passato…"},
      {53, "Des invités sont arrivés !", "Guests have arrived!", "Gäste sind angekommen!", "¡Han llegado invitados!",
       "Sono arrivati degli ospiti!"},
      {54, "Personne n'est venu.", "Nobody came.", "Niemand ist gekommen.", "No ha venido nadie.",
       "Non è venuto nessuno."},
      {56, "Trois invités sont arrivés !", "Three guests have arrived!", "Drei Gäste sind angekommen!",
       "¡Han llegado tres invitados!", "Sono arrivati tre ospiti!"},
      {63, "Votre carte est prête.", "Your card is ready.", "Eure Karte ist fertig.", "Tu tarjeta está lista.",
       "La tua carta è pronta."},
      {71, "Revenez plus tard.", "Come back later.", "Kommt später wieder.", "Vuelve más tarde.", "Torna più tardi."},
      {92, "Chercher des invités</N>Parler</N>Registre</N>Au revoir", "Look for guests</N>Talk</N>Register</N>Goodbye",
       "Gäste suchen</N>Reden</N>Register</N>Auf Wiedersehen", "Buscar invitados</N>Hablar</N>Registro</N>Adiós",
       "Cerca ospiti</N>Parla</N>Registro</N>Arrivederci"},
  };
  return lines;
}

// The vocations' names of the guests' cards.
const Saids& card_vocations() {
  // Kept in the same row form as the spoken lines, so that rows_in and numbered_text_file serve
  // for them too. Number 0 is a real row, the name for having no vocation.
  static const Saids names{
      {0, "Sans métier", "No vocation", "Ohne Beruf", "Sin oficio", "Senza mestiere"},
      {1, "Guerrier", "Warrior", "Krieger", "Guerrero", "Guerriero"},
      {2, "Prêtre", "Priest", "Priester", "Sacerdote", "Sacerdote"},
  };
  return names;
}

}  // namespace

// Each row is filled by position: id, model, voice, x, z, facing, then the line, so a field added
// in the middle of SamplePerson would shift the values after it. The two stand at the same z, 5
// units apart in x (-2.5 and 2.5). Their models are among those made by sample_model_files. Both
// lines have number 0, so that number cannot tell the keepers apart; the id does.
const std::vector<SamplePerson>& sample_online_people() {
  static const std::vector<SamplePerson> people{
      {SAMPLE_PORTAL_KEEPER,
       "vil02",
       2,
       -2.5F,
       -5.0F,
       0.0F,
       {0, "Le Transportail relie les mondes.", "The Transportal links the worlds.",
        "Das Transportal verbindet die Welten.", "El Transportal une los mundos.", "Il Transportale unisce i mondi."}},
      {SAMPLE_REST_KEEPER,
       "vil01",
       1,
       2.5F,
       -5.0F,
       0.0F,
       {0, "Bienvenue à la pension des voyageurs.<RIKKA>", "Welcome to the travellers' lodge.<RIKKA>",
        "Willkommen in der Reisendenherberge.<RIKKA>", "Bienvenido a la pensión de los viajeros.<RIKKA>",
        "Benvenuto alla pensione dei viaggiatori.<RIKKA>"}},
  };
  return people;
}

std::vector<std::pair<std::uint32_t, std::string>> sample_portal_menu_texts(std::string_view lang) {
  static const Saids texts{
      {7, "Visiter un monde", "Visit a world", "Eine Welt besuchen", "Visitar un mundo", "Visita un mondo"},
      {8, "Rentrer chez soi", "Go back home", "Heimkehren", "Volver a casa", "Torna a casa"},
      {9, "Ouvrir son monde", "Open your world", "Die eigene Welt öffnen", "Abrir tu mundo", "Apri il tuo mondo"},
      {10, "Fermer son monde", "Close your world", "Die eigene Welt schließen", "Cerrar tu mundo",
       "Chiudi il tuo mondo"},
      {41, "Partir", "Leave", "Aufbrechen", "Partir", "Parti"},
  };
  return rows_in(texts, lang);
}

void add_sample_online_texts(RomWriter& rom) {
  // The three archives are filled side by side in one pass over the languages, five files in each.
  Gpc2Writer portal, rest, vocations;
  const auto table = [](const Texts& texts) {
    CfgBinWriter w;
    // Each text becomes an entry 103 of two values, its number and a reference to its string. The
    // string has to be given to the same writer that takes the entry, as w.string returns what
    // raw_str puts in the row. For "en", row 42 gives the number 42 and "Anything else?".
    for (const auto& [n, text] : texts) w.entry(103, {raw_int(n), raw_str(w.string(game_text(text)))});
    return w.build();
  };
  for (const std::string_view lang : LANGS) {
    portal.file(fmt::format("str_lav_{}.nat", lang), numbered_text_file(game_texts(rows_in(portal_lines(), lang))));
    // The rest keeper's lines take the entry table built above, while the other two archives hold
    // numbered text files, hence .bin here and .nat there.
    rest.file(fmt::format("tlkpcstr_{}.bin", lang), table(rows_in(rest_lines(), lang)));
    vocations.file(fmt::format("str_rkm_{}.nat", lang),
                   numbered_text_file(game_texts(rows_in(card_vocations(), lang))));
  }
  // The archives are built only after the loop, when the files of all five languages are in them.
  rom.file("data/bin/menu/str_lav.gp2", portal.build());
  rom.file("data/bin/tlkpcstr.gp2", rest.build());
  rom.file("data/bin/menu/str_rkm.gp2", vocations.build());
}

}  // namespace lumo::test
