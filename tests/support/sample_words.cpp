/*
 * Holds the sample texts in five languages and hands them out as id and text pairs, single names
 * or article codes. The functions that take a language code turn it into a column number through
 * lang_at, and French is both the key under which names are found and the fallback for an unknown
 * code. Names and articles work together: a word's article code holds numbers that point into the
 * article table of the same language, so codes and tables must change together. The tables are
 * constants and results are copies, so calls may come in any order. Names pass through game_text,
 * while the words of sample_words and the articles come out as written here.
 */
#include "support/sample_words.hpp"

#include <array>
#include <span>

#include <fmt/format.h>

#include "support/game_text.hpp"

namespace lumo::test {
namespace {

// One text in the languages de, en, es, fr, it.
using Words = std::array<std::string_view, 5>;
// One line of a text table. An initialiser with fewer than five words still compiles and leaves
// the last languages with empty text, so count the words when adding a row.
struct Row {
  // Ids need to differ within one table only: 17 is "Items" in kStandard and "Legends first" in
  // kMaps.
  std::uint32_t id;
  Words words;
};

// Gives the column that a language has in the tables of this file. The match is exact, so "FR" or
// "fr_FR" is not found by the loop.
std::size_t lang_at(std::string_view lang) {
  // This order is the order of the columns of Words, of the rows of the creation lists and of
  // kArticles. French at 3 is also written as a plain number in lang_at, sample_name_in and
  // sample_article_code_in, so moving a code means changing those too.
  constexpr std::array<std::string_view, 5> kCodes{"de", "en", "es", "fr", "it"};
  for (std::size_t i = 0; i < kCodes.size(); ++i)
    if (kCodes[i] == lang) return i;
  // An unknown or empty code reads as French, so callers get text rather than an error.
  return 3;
}

// Shared by the standard, title and creation tables under ids 1, 61 and 18010; a change here
// reaches all three.
constexpr Words kYes{"Ja", "Yes", "Sí", "Oui", "Sì"};
constexpr Words kNo{"Nein", "No", "No", "Non", "No"};
// The heading stands twice in kMenu, at 4004 and 4500. The single numbered attitudes come from
// kAttitude instead.
constexpr Words kAttitudes{"Haltungen", "Attitudes", "Actitudes", "Attitudes", "Atteggiamenti"};

// Rows are copied out in the order written, here and in the tables below; nothing sorts them or
// looks for a repeated id.
constexpr Row kStandard[] = {
    {1, kYes},
    {2, kNo},
    {17, {"Gegenstände", "Items", "Objetos", "Objets", "Oggetti"}},
    {18, {"Ausrüstung", "Equipment", "Equipo", "Équipement", "Equipaggiamento"}},
    {19, {"Status", "Status", "Estado", "Statut", "Stato"}},
    {20, {"Zauber", "Spells", "Hechizos", "Sorts", "Magie"}},
    {21, {"Bücher", "Books", "Libros", "Livres", "Libri"}},
    {22, {"Verschiedenes", "Misc.", "Varios", "Divers", "Varie"}},
};

// The ids 4509 to 4540 must stay free here, since sample_words fills them with the numbered
// attitudes. Some words repeat those of kStandard, such as "Items" at 1000 here and at 17 there,
// so a change of wording may have to be made in both.
constexpr Row kMenu[] = {
    {1000, {"Gegenstände", "Items", "Objetos", "Objets", "Oggetti"}},
    {1002, {"Gewöhnliches", "Common items", "Objetos comunes", "Objets courants", "Oggetti comuni"}},
    {1003, {"Wertsachen", "Valuables", "Objetos valiosos", "Objets précieux", "Oggetti preziosi"}},
    {1004, {"Karten", "Maps", "Mapas", "Cartes", "Mappe"}},
    {1101, {"Beutel", "Bag", "Bolsa", "Sac", "Sacca"}},
    {1102, {"Ordnen", "Sort", "Ordenar", "Ranger", "Riordina"}},
    {1201, {"Benutzen", "Use", "Usar", "Utiliser", "Usa"}},
    {1202, {"Weitergeben", "Pass on", "Pasar", "Transmettre", "Passa"}},
    {1203, {"Wegwerfen", "Discard", "Tirar", "Jeter", "Getta"}},
    {1204, {"Abbrechen", "Cancel", "Cancelar", "Annuler", "Annulla"}},
    {1300, {"Wem?", "To whom?", "¿A quién?", "À qui ?", "A chi?"}},
    {1400, {"Wohin?", "Where to?", "¿Adónde?", "Où aller ?", "Dove andare?"}},
    {1903, {"Ausrüstung", "Equipment", "Equipo", "Équipement", "Equipaggiamento"}},
    {1951, {"Nach Art", "By type", "Por tipo", "Par type", "Per tipo"}},
    {1952, {"Nach Name", "By name", "Por nombre", "Par nom", "Per nome"}},
    {2100, {"Schutzengel", "Guardian angel", "Ángel guardián", "Ange gardien", "Angelo custode"}},
    {2101, {"Krieger", "Warrior", "Guerrero", "Guerrier", "Guerriero"}},
    {2102, {"Priester", "Priest", "Sacerdote", "Prêtre", "Sacerdote"}},
    {4001, {"Fähigkeiten", "Skills", "Habilidades", "Compétences", "Abilità"}},
    {4003, {"Alle heilen", "Heal all", "Curar a todos", "Soigner tout", "Cura tutti"}},
    {4004, kAttitudes},
    {4007, {"Aufträge", "Quests", "Misiones", "Quêtes", "Missioni"}},
    {4020,
     {"Fähigkeitspunkte verteilen.", "Allot the skill points.", "Repartir los puntos de habilidad.",
      "Répartir les points de compétence.", "Distribuisci i punti abilità."}},
    {4022,
     {"Die Gruppe mit Zaubern heilen.", "Heal the party with spells.", "Curar al grupo con hechizos.",
      "Soigner l'équipe avec les sorts.", "Cura il gruppo con le magie."}},
    {4023,
     {"Die Haltungen im Kampf wählen.", "Choose the attitudes in battle.", "Elegir las actitudes en combate.",
      "Choisir les attitudes en combat.", "Scegli gli atteggiamenti in battaglia."}},
    {4352, {"Angriff", "Attack", "Ataque", "Attaque", "Attacco"}},
    {4353, {"Abwehr", "Defence", "Defensa", "Défense", "Difesa"}},
    {4354, {"Tempo", "Agility", "Agilidad", "Agilité", "Agilità"}},
    {4500, kAttitudes},
    {4501, {"Oben", "Up", "Arriba", "Haut", "Su"}},
    {4502, {"Links", "Left", "Izquierda", "Gauche", "Sinistra"}},
    {4503, {"Rechts", "Right", "Derecha", "Droite", "Destra"}},
    {4504, {"Unten", "Down", "Abajo", "Bas", "Giù"}},
    {4508, {"???", "???", "???", "???", "???"}},
    {4602, {"Bestätigen", "Confirm", "Confirmar", "Valider", "Conferma"}},
};
// The 32 attitudes are numbered: "Attitude 0" to "Attitude 31".
constexpr Words kAttitude{"Haltung {}", "Attitude {}", "Actitud {}", "Attitude {}", "Atteggiamento {}"};

// Ids start again at 0 here. The row for "Discard" is not the one of kMenu: French has
// "Abandonner" here and "Jeter" there, so the two cannot be merged without changing a text.
constexpr Row kEquipment[] = {
    {0, {"Anlegen", "Equip", "Equipar", "Équiper", "Equipaggia"}},
    {1, {"Verschieben", "Move", "Mover", "Déplacer", "Sposta"}},
    {2, {"Wegwerfen", "Discard", "Tirar", "Abandonner", "Getta"}},
    {3, {"Abbrechen", "Cancel", "Cancelar", "Annuler", "Annulla"}},
    {4, {"Ablegen", "Remove", "Quitar", "Enlever", "Togli"}},
    {5, {"Übertragen", "Transfer", "Transferir", "Transférer", "Trasferisci"}},
    {12000, {"(nichts)", "(nothing)", "(nada)", "(rien)", "(niente)"}},
};

// The ids run from 26 to 33 without a gap. "Arme" is the French weapon at 26 and the German arms
// at 30, so find a row by its id and not by its text.
constexpr Row kSlots[] = {
    {26, {"Waffe", "Weapon", "Arma", "Arme", "Arma"}},
    {27, {"Schild", "Shield", "Escudo", "Bouclier", "Scudo"}},
    {28, {"Kopf", "Head", "Cabeza", "Tête", "Testa"}},
    {29, {"Körper", "Body", "Cuerpo", "Corps", "Corpo"}},
    {30, {"Arme", "Arms", "Brazos", "Bras", "Braccia"}},
    {31, {"Beine", "Legs", "Piernas", "Jambes", "Gambe"}},
    {32, {"Füße", "Feet", "Pies", "Pieds", "Piedi"}},
    {33, {"Schmuck", "Accessory", "Accesorio", "Accessoire", "Accessorio"}},
};

// The tags in row 1200 are part of the text and are copied unchanged. They stand at the same
// places in all five languages, and a new wording has to keep them there.
constexpr Row kTitle[] = {
    {0, {"Neues Spiel", "New game", "Nueva partida", "Nouvelle partie", "Nuova partita"}},
    {2, {"Fortsetzen", "Continue", "Continuar", "Continuer", "Continua"}},
    {3, {"Tagebuch löschen", "Erase a journal", "Borrar un diario", "Effacer le journal", "Cancella un diario"}},
    {61, kYes},
    {62, kNo},
    {1200,
     {"Tagebuch löschen?<NOYES>Das Tagebuch geht verloren. Löschen?<LB_A>",
      "Erase the journal?<NOYES>The journal will be lost. Erase it?<LB_A>",
      "¿Borrar el diario?<NOYES>El diario se perderá. ¿Borrarlo?<LB_A>",
      "Effacer le journal ?<NOYES>Le journal sera perdu. Effacer ?<LB_A>",
      "Cancellare il diario?<NOYES>Il diario andrà perso. Cancellarlo?<LB_A>"}},
    {1201,
     {"Das Tagebuch wurde gelöscht.", "The journal was erased.", "El diario se ha borrado.", "Le journal a été effacé.",
      "Il diario è stato cancellato."}},
};

// Row 17 stands between 6 and 7, and the list returned keeps that place, so a reader of it cannot
// count on rising ids.
constexpr Row kMaps[] = {
    {4, {"Schatzkarten", "Treasure maps", "Mapas del tesoro", "Cartes au trésor", "Mappe del tesoro"}},
    {5, {"Nach Stand", "By state", "Por estado", "Par état", "Per stato"}},
    {6, {"Nach Stufe", "By level", "Por nivel", "Par niveau", "Per livello"}},
    {17, {"Legenden zuerst", "Legends first", "Leyendas primero", "Légendes d'abord", "Prima le leggende"}},
    {7, {"Folgen", "Follow", "Seguir", "Suivre", "Segui"}},
    {8, {"Nicht mehr folgen", "Stop following", "Dejar de seguir", "Ne plus suivre", "Non seguire più"}},
    {9, {"Wegwerfen", "Discard", "Tirar", "Jeter", "Getta"}},
    {10, {"Details", "Details", "Detalles", "Détails", "Dettagli"}},
    {16, {"Abbrechen", "Cancel", "Cancelar", "Annuler", "Annulla"}},
    {69, {"Schatzkarte", "Treasure map", "Mapa del tesoro", "Carte au trésor", "Mappa del tesoro"}},
};

// The creation texts with ids of their own. The lists of choices that follow carry no ids, because
// add_choices counts them from a first number.
constexpr Row kCreationAnswers[] = {
    {10000, {"Mann", "Man", "Hombre", "Homme", "Uomo"}},
    {10100, {"Frau", "Woman", "Mujer", "Femme", "Donna"}},
    {18010, kYes},
    {18011, kNo},
};

// The creation's choices, in the order of their ids: builds, hairstyles of
// men and of women, hair colours, faces of men and of women, skins, eyes.
constexpr std::string_view kBuilds[][5] = {
    {"Schlaksig", "Schlank", "Mittel", "Kräftig", "Stämmig"}, {"Lanky", "Slim", "Medium", "Sturdy", "Stocky"},
    {"Espigado", "Esbelto", "Medio", "Robusto", "Rechoncho"}, {"Élancé", "Svelte", "Moyen", "Robuste", "Trapu"},
    {"Slanciato", "Snello", "Medio", "Robusto", "Tarchiato"},
};
// Each row is a language and each column a choice, and the column gives the id: column 3 is "Crew
// cut" in English and "Brosse" in French, both 15003. Inserting a choice in one row alone would
// shift the rest of that language against the others, and a short row would end in empty names.
constexpr std::string_view kHairMen[][10] = {
    {"Kurz", "Stachelig", "Strähne", "Bürste", "Lockig", "Lang", "Zopf", "Kahl", "Zerzaust", "Kamm"},
    {"Short", "Spiky", "Fringe", "Crew cut", "Curly", "Long", "Ponytail", "Shaved", "Tousled", "Crest"},
    {"Corto", "De punta", "Mechón", "Cepillo", "Rizado", "Largo", "Coleta", "Rapado", "Revuelto", "Cresta"},
    {"Court", "Hérissé", "Mèche", "Brosse", "Bouclé", "Long", "Queue", "Ras", "Ébouriffé", "Crête"},
    {"Corti", "A punta", "Ciuffo", "A spazzola", "Ricci", "Lunghi", "Coda", "Rasati", "Arruffati", "Cresta"},
};
// Numbered from 15100, which leaves the men's list room for 100 ids from 15000 before the two
// would meet.
constexpr std::string_view kHairWomen[][10] = {
    {"Bob", "Zopf", "Dutt", "Lang", "Kurz", "Zöpfe", "Pferdeschwanz", "Lockig", "Pony", "Zöpfchen"},
    {"Bob", "Braid", "Bun", "Long", "Short", "Plaits", "Ponytail", "Curly", "Fringe", "Bunches"},
    {"Melena", "Trenza", "Moño", "Largo", "Corto", "Trenzas", "Coleta", "Rizado", "Flequillo", "Coletas"},
    {"Carré", "Tresse", "Chignon", "Long", "Court", "Nattes", "Queue", "Bouclé", "Frange", "Couettes"},
    {"Caschetto", "Treccia", "Chignon", "Lunghi", "Corti", "Trecce", "Coda", "Ricci", "Frangia", "Codini"},
};
// One list serves men and women, numbered from 16000; "Blond" in column 3 becomes 16003.
constexpr std::string_view kHairColours[][10] = {
    {"Braun", "Schwarz", "Rot", "Blond", "Kastanie", "Grau", "Weiß", "Blau", "Grün", "Violett"},
    {"Brown", "Black", "Red", "Blond", "Chestnut", "Grey", "White", "Blue", "Green", "Violet"},
    {"Moreno", "Negro", "Pelirrojo", "Rubio", "Castaño", "Gris", "Blanco", "Azul", "Verde", "Violeta"},
    {"Brun", "Noir", "Roux", "Blond", "Châtain", "Gris", "Blanc", "Bleu", "Vert", "Violet"},
    {"Bruno", "Nero", "Rosso", "Biondo", "Castano", "Grigio", "Bianco", "Blu", "Verde", "Viola"},
};
// Numbered from 12000. The wording agrees with a man, as in "Rieur" or "Risueño", which is why the
// women's faces have a list of their own.
constexpr std::string_view kFacesMen[][10] = {
    {"Offen", "Fröhlich", "Ernst", "Schlau", "Verträumt", "Stolz", "Ruhig", "Verschmitzt", "Weise", "Kühn"},
    {"Frank", "Cheerful", "Serious", "Sly", "Dreamy", "Proud", "Calm", "Impish", "Wise", "Bold"},
    {"Franco", "Risueño", "Serio", "Astuto", "Soñador", "Orgulloso", "Tranquilo", "Pícaro", "Sabio", "Audaz"},
    {"Franc", "Rieur", "Sérieux", "Malin", "Rêveur", "Fier", "Calme", "Espiègle", "Sage", "Hardi"},
    {"Franco", "Allegro", "Serio", "Furbo", "Sognatore", "Fiero", "Calmo", "Birichino", "Saggio", "Ardito"},
};
// Numbered from 12100 with the same order of moods as the men's, so that 12001 and 12101 are both
// "Cheerful". The first column is the exception: "Frank" for men, "Gentle" for women.
constexpr std::string_view kFacesWomen[][10] = {
    {"Sanft", "Fröhlich", "Ernst", "Schlau", "Verträumt", "Stolz", "Ruhig", "Verschmitzt", "Weise", "Kühn"},
    {"Gentle", "Cheerful", "Serious", "Sly", "Dreamy", "Proud", "Calm", "Impish", "Wise", "Bold"},
    {"Dulce", "Risueña", "Seria", "Astuta", "Soñadora", "Orgullosa", "Tranquila", "Pícara", "Sabia", "Audaz"},
    {"Douce", "Rieuse", "Sérieuse", "Maligne", "Rêveuse", "Fière", "Calme", "Espiègle", "Sage", "Hardie"},
    {"Dolce", "Allegra", "Seria", "Furba", "Sognatrice", "Fiera", "Calma", "Birichina", "Saggia", "Ardita"},
};
// Eight choices instead of ten; add_choices takes the length from the array, so the ids end at
// 14007.
constexpr std::string_view kSkins[][8] = {
    {"Sehr hell", "Hell", "Rosig", "Golden", "Oliv", "Gebräunt", "Braun", "Ebenholz"},
    {"Very fair", "Fair", "Rosy", "Golden", "Olive", "Tanned", "Brown", "Ebony"},
    {"Muy clara", "Clara", "Rosada", "Dorada", "Mate", "Bronceada", "Morena", "Ébano"},
    {"Très clair", "Clair", "Rosé", "Doré", "Mat", "Hâlé", "Brun", "Ébène"},
    {"Chiarissima", "Chiara", "Rosata", "Dorata", "Olivastra", "Abbronzata", "Scura", "Ebano"},
};
// Also eight, from 13000 to 13007. The Spanish, French and Italian colours are mostly in the
// plural, to agree with the eyes.
constexpr std::string_view kEyes[][8] = {
    {"Schwarz", "Braun", "Haselnuss", "Grün", "Blau", "Grau", "Violett", "Bernstein"},
    {"Black", "Brown", "Hazel", "Green", "Blue", "Grey", "Violet", "Amber"},
    {"Negros", "Castaños", "Avellana", "Verdes", "Azules", "Grises", "Violetas", "Ámbar"},
    {"Noirs", "Bruns", "Noisette", "Verts", "Bleus", "Gris", "Violets", "Ambre"},
    {"Neri", "Castani", "Nocciola", "Verdi", "Azzurri", "Grigi", "Viola", "Ambra"},
};

// The items' and monsters' names, their plurals and the monsters'
// descriptions, and the actions' names.
constexpr Words kNames[] = {
    {"Kraut", "herb", "hierba", "herbe", "erba"},
    {"Kräuter", "herbs", "hierbas", "herbes", "erbe"},
    {"Schwert", "sword", "espada", "épée", "spada"},
    {"Schwerter", "swords", "espadas", "épées", "spade"},
    {"Fluchtglocke", "evac bell", "campana de huida", "cloche d'évasion", "campana di fuga"},
    {"Fluchtglocken", "evac bells", "campanas de huida", "cloches d'évasion", "campane di fuga"},
    {"Samen", "seed", "semilla", "graine", "seme"},
    {"Samen", "seeds", "semillas", "graines", "semi"},
    {"Elixier", "elixir", "elixir", "élixir", "elisir"},
    {"Elixiere", "elixirs", "elixires", "élixirs", "elisir"},
    {"Minimedaille", "mini medal", "minimedalla", "mini-médaille", "minimedaglia"},
    {"Minimedaillen", "mini medals", "minimedallas", "mini-médailles", "minimedaglie"},
    {"Wirbelschwert", "whirl sword", "espada giratoria", "épée tournoyante", "spada rotante"},
    {"Wirbelschwerter", "whirl swords", "espadas giratorias", "épées tournoyantes", "spade rotanti"},
    {"Zwillingsdolche", "twin daggers", "dagas gemelas", "dagues jumelles", "pugnali gemelli"},
    {"sichere Lanze", "sure spear", "lanza infalible", "lance infaillible", "lancia infallibile"},
    {"sichere Lanzen", "sure spears", "lanzas infalibles", "lances infaillibles", "lance infallibili"},
    {"Schleimi", "slime", "limo", "gluant", "melma"},
    {"Schleimis", "slimes", "limos", "gluants", "melme"},
    {"Ein blauer Schleimi.", "A blue slime.", "Un limo azul.", "Un gluant bleu.", "Una melma blu."},
    {"Ratte", "rat", "rata", "rat", "ratto"},
    {"Ratten", "rats", "ratas", "rats", "ratti"},
    {"Eine Feldratte.", "A field rat.", "Una rata de campo.", "Un rat des champs.", "Un ratto di campo."},
    {"Fledermaus", "bat", "murciélago", "chauve-souris", "pipistrello"},
    {"Fledermäuse", "bats", "murciélagos", "chauves-souris", "pipistrelli"},
    {"Sie kommt nur nachts heraus.", "It only comes out at night.", "Solo sale de noche.", "Elle ne sort que la nuit.",
     "Esce solo di notte."},
    {"Wolf", "wolf", "lobo", "loup", "lupo"},
    {"Wölfe", "wolves", "lobos", "loups", "lupi"},
    {"Er jagt nie allein.", "It never hunts alone.", "Nunca caza solo.", "Il ne chasse jamais seul.",
     "Non caccia mai da solo."},
    {"Steingolem", "stone golem", "gólem de piedra", "golem de pierre", "golem di pietra"},
    {"Steingolems", "stone golems", "gólems de piedra", "golems de pierre", "golem di pietra"},
    {"Er bewacht den Grund der Grotte.", "It guards the back of the grotto.", "Guarda el fondo de la gruta.",
     "Il garde le fond de la grotte.", "Custodisce il fondo della grotta."},
    {"Wildschwein", "boar", "jabalí", "sanglier", "cinghiale"},
    {"Wildschweine", "boars", "jabalíes", "sangliers", "cinghiali"},
    {"Es greift alles an, was sein Land betritt.", "It charges whatever enters its land.",
     "Embiste a todo lo que entra en sus tierras.", "Il charge tout ce qui entre sur ses terres.",
     "Carica chiunque entri nelle sue terre."},
    // The actions' names.
    {"Biss", "Bite", "Mordisco", "Morsure", "Morso"},
    {"Ruf", "Call", "Llamada", "Appel", "Richiamo"},
    {"Stampfen", "Stomp", "Pisotón", "Piétinement", "Calpestio"},
    {"Heilung", "Heal", "Curación", "Soin", "Cura"},
    {"Hieb", "Slash", "Tajo", "Taillade", "Fendente"},
    {"Flucht", "Evac", "Huida", "Évasion", "Fuga"},
    {"Unsichtbarkeit", "Invisibility", "Invisibilidad", "Invisibilité", "Invisibilità"},
};

// The article tables: indefinite singular (from 100), indefinite plural
// (from 300), definite singular (from 0) and definite plural (from 200). The
// German ones are the article tags that a line's case resolves; a number a
// table lacks reads as no article.
struct Article {
  // Base of the form plus the number in the word's code: indefinite number 1 is id 101, definite
  // plural number 1 is id 201.
  std::uint32_t id;
  std::string_view text;
};
// Two ids give "[defplr]": 201 for the plural of an ordinary word and 4 for a word that has no
// singular, whose definite number is 4 in DE_PL.
constexpr Article kArticlesDe[] = {{100, "[indefm]"}, {101, "[indeff]"}, {102, "[indefn]"}, {1, "[defm]"},
                                   {2, "[deff]"},     {3, "[defn]"},     {4, "[defplr]"},   {201, "[defplr]"}};
// Nothing stands from 300 on, so an indefinite plural such as "herbs" gets no article.
constexpr Article kArticlesEn[] = {{100, "a"}, {101, "an"}, {1, "the"}, {201, "the"}};
// 102 and 3 hold plural articles among the singular ones. They are for feminine words that exist
// only in the plural, which ES_F_PL points to.
constexpr Article kArticlesEs[] = {{100, "un"}, {101, "una"}, {102, "unas"}, {300, "unos"}, {301, "unas"},
                                   {1, "el"},   {2, "la"},    {3, "las"},    {200, "los"},  {201, "las"}};
// There is no 200 or 300 here, so plural number 0 gives no article in French, whereas in Spanish
// it gives "los" or "unos".
constexpr Article kArticlesFr[] = {{100, "un"}, {101, "une"}, {102, "des"}, {301, "des"}, {1, "le"},
                                   {2, "l’"},   {3, "la"},    {4, "les"},   {201, "les"}};
// The extra forms depend on how the word starts: "un’" and "l’" before a vowel, "degli" and "gli"
// in its masculine plural. 103 and 4 serve masculine words without a singular.
constexpr Article kArticlesIt[] = {{100, "un"},    {101, "una"},   {102, "un’"}, {103, "dei"}, {300, "dei"},
                                   {301, "delle"}, {302, "degli"}, {1, "il"},    {2, "la"},    {3, "l’"},
                                   {4, "i"},       {200, "i"},     {201, "le"},  {202, "gli"}};
// Indexed by lang_at, so the order must be de, en, es, fr, it. Spans are used because the tables
// differ in length.
constexpr std::span<const Article> kArticles[] = {kArticlesDe, kArticlesEn, kArticlesEs, kArticlesFr, kArticlesIt};

// Article codes: the numbers of the four forms in fields of six bits (as
// the tables above count them), then the word's gender, plural-only and
// vowel-start bits.
constexpr std::uint32_t codes(std::uint32_t indefinite, std::uint32_t indefinite_plural, std::uint32_t definite,
                              std::uint32_t definite_plural, std::uint32_t bits = 0) {
  // Each number must stay below 64, since nothing masks it and a larger one would run into the
  // next field. DE_F, for example, is 1 in the lowest field, 2 shifted by 12, 1 shifted by 18 and
  // the feminine bit, which makes 0x1042001.
  return indefinite | indefinite_plural << 6U | definite << 12U | definite_plural << 18U | bits;
}
// Gender fills the two bits 24 and 25: 0 is masculine, 1 feminine and 2 neuter. Combining FEMININE
// with NEUTER would give 3, which stands for none of them.
constexpr std::uint32_t FEMININE = 1U << 24U;
constexpr std::uint32_t NEUTER = 2U << 24U;
// Can be joined with a gender, as ES_F_PL does. The bit does not pick an article itself; the
// code's numbers must also point to plural forms.
constexpr std::uint32_t PLURAL_ONLY = 1U << 26U;
// Marks the word only. That "elixir" takes "an" comes from indefinite number 1 in EN_AN, so the
// bit and the number have to be set together.
constexpr std::uint32_t VOWEL = 1U << 28U;
// Reads as 100 "[indefm]", 1 "[defm]" and 201 "[defplr]". The indefinite plural would be 300,
// which kArticlesDe lacks, so there is none.
constexpr std::uint32_t DE_M = codes(0, 0, 1, 1);
constexpr std::uint32_t DE_F = codes(1, 0, 2, 1, FEMININE);
constexpr std::uint32_t DE_N = codes(2, 0, 3, 1, NEUTER);
// Indefinite number 3 means id 103, which kArticlesDe lacks on purpose of this code:
// "Zwillingsdolche" takes no indefinite article. Adding a 103 to that table would change that.
constexpr std::uint32_t DE_PL = codes(3, 0, 4, 1, PLURAL_ONLY);
constexpr std::uint32_t EN_A = codes(0, 0, 1, 1);
constexpr std::uint32_t EN_AN = codes(1, 0, 1, 1, VOWEL);
// Works like DE_PL: 102 is not in kArticlesEn, so "twin daggers" has "the" but no "a".
constexpr std::uint32_t EN_PL = codes(2, 0, 1, 1, PLURAL_ONLY);
// Zero is a real entry here, not an absence: the plural numbers lead to 300 "unos" and 200 "los".
constexpr std::uint32_t ES_M = codes(0, 0, 1, 0);
constexpr std::uint32_t ES_F = codes(1, 1, 2, 1, FEMININE);
constexpr std::uint32_t ES_F_PL = codes(2, 1, 3, 1, FEMININE | PLURAL_ONLY);
constexpr std::uint32_t IT_M = codes(0, 0, 1, 0);
// For "elisir" this gives "un", "degli", "l’" and "gli", from ids 100, 302, 3 and 202.
constexpr std::uint32_t IT_M_VOWEL = codes(0, 2, 3, 2, VOWEL);
constexpr std::uint32_t IT_M_PL = codes(3, 0, 4, 0, PLURAL_ONLY);
constexpr std::uint32_t IT_F = codes(1, 1, 2, 1, FEMININE);
// For "erba" this gives "un’", "delle", "l’" and "le", from ids 102, 301, 3 and 201.
constexpr std::uint32_t IT_F_VOWEL = codes(2, 1, 3, 1, FEMININE | VOWEL);

// The article codes of the items and monsters in de, en, es and it, by
// their French names (French keeps the code its entry is written with).
struct NameCodes {
  // The singular name, or the plural for a word without a singular. It must be spelt as in the
  // French column of kNames, or the name would be translated while its code is not.
  std::string_view french;
  // Four columns, not five: with French left out, Italian is at 3 here but at 4 in Words.
  std::array<std::uint32_t, 4> codes;
};
// Codes follow the gender of the word in each language, not of the French one: "rat" is feminine
// in German and Spanish and masculine in Italian. A new item or monster needs a row here as well
// as in kNames.
constexpr NameCodes kNameCodes[] = {
    {"herbe", {DE_N, EN_A, ES_F, IT_F_VOWEL}},
    {"épée", {DE_N, EN_A, ES_F, IT_F}},
    {"cloche d'évasion", {DE_F, EN_AN, ES_F, IT_F}},
    {"graine", {DE_M, EN_A, ES_F, IT_M}},
    {"élixir", {DE_N, EN_AN, ES_M, IT_M_VOWEL}},
    {"mini-médaille", {DE_F, EN_A, ES_F, IT_F}},
    {"épée tournoyante", {DE_N, EN_A, ES_F, IT_F}},
    {"dagues jumelles", {DE_PL, EN_PL, ES_F_PL, IT_M_PL}},
    {"lance infaillible", {DE_F, EN_A, ES_F, IT_F}},
    {"gluant", {DE_M, EN_A, ES_M, IT_F}},
    {"rat", {DE_F, EN_A, ES_F, IT_M}},
    {"chauve-souris", {DE_F, EN_A, ES_M, IT_M}},
    {"loup", {DE_M, EN_A, ES_M, IT_M}},
    {"golem de pierre", {DE_M, EN_A, ES_M, IT_M}},
    {"sanglier", {DE_N, EN_A, ES_M, IT_M}},
};

// Appends one language's row of a list, numbered upwards from first. The reference to an array of
// exactly five rows makes a list with a missing language fail to compile, and N is deduced from
// the row length.
template <std::size_t N>
void add_choices(std::vector<std::pair<std::uint32_t, std::string>>& out, std::uint32_t first,
                 const std::string_view (&names)[5][N], std::size_t lang) {
  for (std::size_t k = 0; k < N; ++k)
    out.emplace_back(first + static_cast<std::uint32_t>(k), std::string(names[lang][k]));
}

}  // namespace

// Builds the whole list for one table and one language; a table value without a case below gives
// an empty list.
std::vector<std::pair<std::uint32_t, std::string>> sample_words(SampleWords table, std::string_view lang) {
  const std::size_t l = lang_at(lang);
  std::vector<std::pair<std::uint32_t, std::string>> out;
  // Taking a span lets one helper copy tables of different lengths, all from the column l chosen
  // above.
  const auto add = [&](std::span<const Row> rows) {
    for (const Row& r : rows) out.emplace_back(r.id, std::string(r.words[l]));
  };
  switch (table) {
    case SampleWords::Standard: add(kStandard); break;
    case SampleWords::Menu:
      add(kMenu);
      // Adds 4509 "Attitude 0" to 4540 "Attitude 31", after the rows of kMenu and so after 4602.
      // The pattern depends on the language and is known only at run time, hence fmt::runtime.
      for (std::uint32_t i = 0; i < 32; ++i) out.emplace_back(4509 + i, fmt::format(fmt::runtime(kAttitude[l]), i));
      break;
    case SampleWords::Equipment: add(kEquipment); break;
    case SampleWords::Slots: add(kSlots); break;
    case SampleWords::Title: add(kTitle); break;
    case SampleWords::Maps: add(kMaps); break;
    case SampleWords::Creation:
      // The ids come out in the order of these calls, with 16000 before 12000. Each first number
      // must leave room for its list: ten names from 12000 end at 12009, well short of 12100.
      add(kCreationAnswers);
      add_choices(out, 11000, kBuilds, l);
      add_choices(out, 15000, kHairMen, l);
      add_choices(out, 15100, kHairWomen, l);
      add_choices(out, 16000, kHairColours, l);
      add_choices(out, 12000, kFacesMen, l);
      add_choices(out, 12100, kFacesWomen, l);
      add_choices(out, 14000, kSkins, l);
      add_choices(out, 13000, kEyes, l);
      break;
  }
  return out;
}

// Translates a name, plural, description or action by finding its French text. The caller must
// pass the French as game_text gives it, since that is the form compared and returned.
std::string sample_name_in(std::string_view french, std::string_view lang) {
  // Column 3 is French. The first match wins, so two rows with the same French text would always
  // give the first one's translation.
  for (const Words& w : kNames)
    if (game_text(w[3]) == french) return game_text(w[lang_at(lang)]);
  // A text that is not in kNames stays French in any language.
  return std::string(french);
}

// Companion of sample_name_in for the article code: the same French key, but the result indexes
// the table that sample_articles gives for lang.
std::uint32_t sample_article_code_in(std::string_view french, std::uint32_t french_code, std::string_view lang) {
  const std::size_t l = lang_at(lang);
  // French has no column in kNameCodes; this also catches unknown languages, which lang_at maps to
  // 3.
  if (l == 3) return french_code;
  // German, English and Spanish keep their column, and Italian moves from 4 to 3, because the
  // codes skip French.
  for (const NameCodes& n : kNameCodes)
    if (game_text(n.french) == french) return n.codes[l < 3 ? l : 3];
  // A name without a row keeps the caller's code, whose numbers are then looked up in the other
  // language's table.
  return french_code;
}

// Gives the articles in table order, which starts with the indefinite ones from 100 and not with
// the lowest id.
std::vector<std::pair<std::uint32_t, std::string>> sample_articles(std::string_view lang) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const Article& a : kArticles[lang_at(lang)]) out.emplace_back(a.id, std::string(a.text));
  return out;
}

}  // namespace lumo::test
