/*
 * Supplies the service counters of the sample village: keepers with their models and lines,
 * furniture, minimap marks, items, triggers, menu texts and a recipe. A keeper's id ties the
 * pieces together: kServices holds his colours and counter, sample_service_keepers his model and
 * place, keeper_lines his greeting. Separate entry points feed separate writers, and
 * add_sample_services puts menu texts, the recipe and the models into the ROM. There a text goes
 * from a Said table through rows_in for one language into an archive member, and the archives are
 * built once all five languages are in.
 */
#include "support/sample_services.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "support/bmd0_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/game_text.hpp"
#include "support/obg_writer.hpp"
#include "support/sample_battle_data.hpp"
#include "support/sample_online.hpp"
#include "support/sample_said.hpp"
#include "support/solid_writer.hpp"

namespace lumo::test {
namespace {

// A reference to the shared array, not a copy. Each code serves twice below: it picks the text in
// Said::in and ends the member's name, as in str_s01_fr.nat.
constexpr auto& LANGS = SAMPLE_LANGS;
using Rows = std::vector<std::pair<std::uint32_t, std::string>>;

// A menu layout's labels (entries 103: number, text).
std::vector<std::uint8_t> label_table(const Rows& rows) {
  CfgBinWriter w;
  // Each text is encoded by game_text and stored through `w` itself, since the entry refers to
  // that writer's strings. Rows keep their order and nothing here looks for repeated numbers, so
  // the caller must keep the numbers within one table distinct.
  for (const auto& [id, text] : rows) w.entry(103, {raw_int(id), raw_str(w.string(game_text(text)))});
  return w.build();
}

// ---- What the keepers say -------------------------------------------------

const Saids& keeper_lines() {
  // The numbers are character ids, which sample_keeper_line searches for. A closing tag such as
  // <SHOP=4> stands in all five languages of a row, and a translation without it would behave
  // differently from the others. The collector and the clerk have no tag because
  // sample_service_records opens their counters by trigger. Texts within a row follow the field
  // order of Said (French, English, German, Spanish, Italian), which is not the order of LANGS.
  static const Saids lines{
      {1, "Votre or est à l'abri chez nous.<BANK>", "Your gold is safe with us.<BANK>",
       "Euer Gold ist bei uns sicher.<BANK>", "Tu oro está a salvo con nosotros.<BANK>",
       "Il tuo oro è al sicuro da noi.<BANK>"},
      {3, "Bienvenue à l'échoppe !<SHOP=4>", "Welcome to the shop!<SHOP=4>", "Willkommen im Laden!<SHOP=4>",
       "¡Bienvenido a la tienda!<SHOP=4>", "Benvenuto in bottega!<SHOP=4>"},
      {4, "Une chambre pour la nuit ?<INN=2>", "A room for the night?<INN=2>", "Ein Zimmer für die Nacht?<INN=2>",
       "¿Una habitación para esta noche?<INN=2>", "Una stanza per la notte?<INN=2>"},
      {5, "Que la lumière vous guide.<CHURCH=2>", "May the light guide you.<CHURCH=2>",
       "Möge das Licht euch leiten.<CHURCH=2>", "Que la luz te guíe.<CHURCH=2>", "Che la luce ti guidi.<CHURCH=2>"},
      {SAMPLE_ALCHEMIST, "Mon chaudron mélange tout ce qu'on y met.<RENKIN>",
       "My pot mixes whatever you put in it.<RENKIN>", "Mein Kessel mischt alles, was man hineintut.<RENKIN>",
       "Mi olla mezcla todo lo que le echas.<RENKIN>", "Il mio calderone mescola tutto ciò che ci metti.<RENKIN>"},
      {SAMPLE_ABBOT, "L'abbaye guide ceux qui changent de voie.<DAMA>",
       "The abbey guides those who change their path.<DAMA>", "Die Abtei leitet alle, die ihren Weg ändern.<DAMA>",
       "La abadía guía a quienes cambian de camino.<DAMA>", "L'abbazia guida chi cambia strada.<DAMA>"},
      {SAMPLE_BARKEEPER, "Ici, on trouve des compagnons de route.<LUIDA>",
       "Here you find companions for the road.<LUIDA>", "Hier findet man Weggefährten.<LUIDA>",
       "Aquí se encuentran compañeros de viaje.<LUIDA>", "Qui si trovano compagni di viaggio.<LUIDA>"},
      {SAMPLE_COLLECTOR, "Je collectionne les mini-médailles.", "I collect mini medals.", "Ich sammle Minimedaillen.",
       "Colecciono minimedallas.", "Colleziono minimedaglie."},
      {SAMPLE_CLERK, "Le courrier du matin est arrivé.", "The morning post is in.", "Die Morgenpost ist da.",
       "Ha llegado el correo de la mañana.", "È arrivata la posta del mattino."},
  };
  // The table is built on the first call and lives until the program ends, so callers may keep the
  // reference. The same holds for the other text tables below.
  return lines;
}

// ---- The services' texts ----------------------------------------------------

const Saids& shop_lines() {
  // The numbers go into the file with the texts, so the gaps (4, 11, 16 and 19 among them) must
  // stay and a new row must not shift the others. Placeholders such as <I_NAME>, <VAL_1> and
  // <TARGET> are stored as written, and each translation needs the same ones as the French. Rows 5
  // and 10 read the same, so a check on the text alone cannot tell which of them was shown.
  static const Saids s{
      {1, "Que voulez-vous ?", "What would you like?", "Was darf es sein?", "¿Qué desea?", "Cosa desideri?"},
      {2, "<I_NAME>, <VAL_1> pièces d'or. D'accord ?", "<I_NAME>, <VAL_1> gold coins. All right?",
       "<I_NAME>, <VAL_1> Goldmünzen. Einverstanden?", "<I_NAME>, <VAL_1> monedas de oro. ¿De acuerdo?",
       "<I_NAME>, <VAL_1> monete d'oro. D'accordo?"},
      {3, "Merci ! Voulez-vous l'équiper ?", "Thank you! Will you equip it?", "Danke! Gleich anlegen?",
       "¡Gracias! ¿Quieres equiparlo?", "Grazie! Vuoi equipaggiarlo?"},
      {5, "Autre chose ?", "Anything else?", "Sonst noch etwas?", "¿Algo más?", "Altro?"},
      {6, "Merci de votre visite !", "Thanks for coming!", "Danke für den Besuch!", "¡Gracias por venir!",
       "Grazie della visita!"},
      {7, "Vous n'avez pas assez d'or.", "You don't have enough gold.", "Ihr habt nicht genug Gold.",
       "No tienes suficiente oro.", "Non hai abbastanza oro."},
      {8, "<TARGET> s'équipe.", "<TARGET> puts it on.", "<TARGET> legt es an.", "<TARGET> se lo equipa.",
       "<TARGET> lo indossa."},
      {9, "Comme vous voudrez.", "As you wish.", "Wie ihr wollt.", "Como quieras.", "Come vuoi."},
      {10, "Autre chose ?", "Anything else?", "Sonst noch etwas?", "¿Algo más?", "Altro?"},
      {12, "Que voulez-vous vendre ?", "What will you sell?", "Was wollt ihr verkaufen?", "¿Qué quieres vender?",
       "Cosa vuoi vendere?"},
      {13, "Je vous en donne <VAL_1> pièces d'or. D'accord ?", "I'll give you <VAL_1> gold coins. All right?",
       "Ich gebe euch <VAL_1> Goldmünzen. Einverstanden?", "Te doy <VAL_1> monedas de oro. ¿De acuerdo?",
       "Ti do <VAL_1> monete d'oro. D'accordo?"},
      {14, "Marché conclu !", "It's a deal!", "Abgemacht!", "¡Trato hecho!", "Affare fatto!"},
      {15, "Dommage.", "Too bad.", "Schade.", "Qué pena.", "Peccato."},
      {17, "Vous tenez vraiment à le vendre ?", "Do you really want to sell it?", "Wirklich verkaufen?",
       "¿De verdad quieres venderlo?", "Vuoi davvero venderlo?"},
      {18, "Je ne peux pas acheter ça.", "I can't buy that.", "Das kann ich nicht kaufen.", "No puedo comprar eso.",
       "Non posso comprarlo."},
      {20, "Vous n'avez rien à vendre.", "You have nothing to sell.", "Ihr habt nichts zu verkaufen.",
       "No tienes nada que vender.", "Non hai niente da vendere."},
      {21, "Qui va l'équiper ?", "Who will equip it?", "Wer soll es anlegen?", "¿Quién se lo equipa?",
       "Chi lo indossa?"},
      {24, "Merci ! Autre chose ?", "Thank you! Anything else?", "Danke! Sonst noch etwas?", "¡Gracias! ¿Algo más?",
       "Grazie! Altro?"},
      {28, "Votre bourse est pleine.", "Your purse is full.", "Euer Beutel ist voll.", "Tu bolsa está llena.",
       "La tua borsa è piena."}};
  return s;
}

const Saids& inn_lines() {
  // Numbers 0 to 2 are the choices and 1000 upwards the keeper's sentences, with a day and an
  // evening greeting at 1000 and 1001. The price of 10 is written out in both greetings and stands
  // alone in row 10000, so a new price has to be changed in all three rows and in every language.
  static const Saids s{
      {0, "Dormir", "Sleep", "Schlafen", "Dormir", "Dormire"},
      {1, "Se reposer", "Rest", "Ausruhen", "Descansar", "Riposare"},
      {2, "Partir", "Leave", "Gehen", "Salir", "Esci"},
      {1000, "Bienvenue à l'auberge ! 10 pièces d'or par personne.", "Welcome to the inn! 10 gold coins a head.",
       "Willkommen im Gasthaus! 10 Goldmünzen pro Kopf.", "¡Bienvenido a la posada! 10 monedas por cabeza.",
       "Benvenuto alla locanda! 10 monete a testa."},
      {1001, "Bonsoir ! 10 pièces d'or par personne.", "Good evening! 10 gold coins a head.",
       "Guten Abend! 10 Goldmünzen pro Kopf.", "¡Buenas noches! 10 monedas por cabeza.",
       "Buonasera! 10 monete a testa."},
      {1010, "Bonne nuit !", "Good night!", "Gute Nacht!", "¡Buenas noches!", "Buonanotte!"},
      {1011, "Bonjour ! Bien dormi ?", "Good morning! Did you sleep well?", "Guten Morgen! Gut geschlafen?",
       "¡Buenos días! ¿Has dormido bien?", "Buongiorno! Dormito bene?"},
      {1020, "Vous n'avez pas assez d'or.", "You don't have enough gold.", "Ihr habt nicht genug Gold.",
       "No tienes suficiente oro.", "Non hai abbastanza oro."},
      {1090, "À bientôt !", "See you soon!", "Bis bald!", "¡Hasta pronto!", "A presto!"},
      {10000, "10", "10", "10", "10", "10"}};
  return s;
}

const Saids& church_lines() {
  // Numbers 0 to 5 are choices, 13 to 15 the words for a member's state, and 1000 upwards the
  // priest's sentences. Three services follow one pattern of ten: 1030 asks whom to revive, 1031
  // reports success and 1032 says there was no need; 1040 to 1042 do the same for poison and 1050
  // to 1052 for a curse. The price question, the refusal and the lack of gold (1061 to 1063) are
  // worded for no service in particular.
  static const Saids s{
      {0, "Se confesser", "Confess", "Beichten", "Confesarse", "Confessarsi"},
      {2, "Ressusciter", "Revive", "Wiederbeleben", "Resucitar", "Resuscitare"},
      {3, "Soigner le poison", "Cure poison", "Gift heilen", "Curar veneno", "Curare il veleno"},
      {4, "Lever une malédiction", "Lift a curse", "Fluch brechen", "Quitar una maldición", "Togliere una maledizione"},
      {5, "Partir", "Leave", "Gehen", "Salir", "Esci"},
      {13, "mort", "dead", "tot", "muerto", "morto"},
      {14, "empoisonné", "poisoned", "vergiftet", "envenenado", "avvelenato"},
      {15, "maudit", "cursed", "verflucht", "maldito", "maledetto"},
      {1000, "Bienvenue, mon enfant.", "Welcome, my child.", "Willkommen, mein Kind.", "Bienvenido, hijo mío.",
       "Benvenuto, figliolo."},
      {1001, "Bonsoir, mon enfant.", "Good evening, my child.", "Guten Abend, mein Kind.", "Buenas noches, hijo mío.",
       "Buonasera, figliolo."},
      {1010, "Dites-moi ce que vous avez accompli.", "Tell me what you have done.", "Erzähle, was du vollbracht hast.",
       "Cuéntame lo que has hecho.", "Dimmi cosa hai compiuto."},
      {1011, "Votre aventure est inscrite au journal.", "Your adventure is written in the journal.",
       "Dein Abenteuer steht im Tagebuch.", "Tu aventura está escrita en el diario.",
       "La tua avventura è scritta nel diario."},
      {1013, "Voulez-vous poursuivre votre aventure ?", "Will you go on with your adventure?",
       "Willst du dein Abenteuer fortsetzen?", "¿Quieres seguir tu aventura?", "Vuoi continuare l'avventura?"},
      {1014, "Reposez-vous bien, mon enfant.", "Rest well, my child.", "Ruh dich gut aus, mein Kind.",
       "Descansa bien, hijo mío.", "Riposa bene, figliolo."},
      {1030, "Qui faut-il ressusciter ?", "Who is to be revived?", "Wen soll ich wiederbeleben?", "¿A quién resucito?",
       "Chi devo resuscitare?"},
      {1031, "<TARGET> revient à la vie !", "<TARGET> comes back to life!", "<TARGET> lebt wieder!",
       "¡<TARGET> vuelve a la vida!", "<TARGET> torna in vita!"},
      {1032, "<TARGET> n'a pas besoin de mes prières.", "<TARGET> does not need my prayers.",
       "<TARGET> braucht meine Gebete nicht.", "<TARGET> no necesita mis plegarias.",
       "<TARGET> non ha bisogno delle mie preghiere."},
      {1040, "Qui faut-il soigner ?", "Who is to be cured?", "Wen soll ich heilen?", "¿A quién curo?",
       "Chi devo curare?"},
      {1041, "<TARGET> est guéri du poison.", "<TARGET> is cured of the poison.", "<TARGET> ist vom Gift geheilt.",
       "<TARGET> se ha curado del veneno.", "<TARGET> è guarito dal veleno."},
      {1042, "<TARGET> n'est pas empoisonné.", "<TARGET> is not poisoned.", "<TARGET> ist nicht vergiftet.",
       "<TARGET> no está envenenado.", "<TARGET> non è avvelenato."},
      {1050, "Qui faut-il délivrer ?", "Who is to be freed?", "Wen soll ich befreien?", "¿A quién libero?",
       "Chi devo liberare?"},
      {1051, "<TARGET> est délivré de la malédiction.", "<TARGET> is freed from the curse.",
       "<TARGET> ist vom Fluch befreit.", "<TARGET> se libra de la maldición.",
       "<TARGET> è liberato dalla maledizione."},
      {1052, "<TARGET> ne porte aucune malédiction.", "<TARGET> bears no curse.", "<TARGET> trägt keinen Fluch.",
       "<TARGET> no lleva ninguna maldición.", "<TARGET> non porta alcuna maledizione."},
      {1061, "Il faudra <VAL_1> pièces d'or. D'accord ?", "It will take <VAL_1> gold coins. All right?",
       "Das kostet <VAL_1> Goldmünzen. Einverstanden?", "Costará <VAL_1> monedas de oro. ¿De acuerdo?",
       "Serviranno <VAL_1> monete d'oro. D'accordo?"},
      {1062, "Comme vous voudrez.", "As you wish.", "Wie du willst.", "Como quieras.", "Come vuoi."},
      {1063, "Il vous manque de l'or.", "You are short of gold.", "Dir fehlt Gold.", "Te falta oro.",
       "Ti manca dell'oro."},
      {1070, "Puis-je faire autre chose ?", "Can I do anything else?", "Kann ich noch etwas tun?",
       "¿Puedo hacer algo más?", "Posso fare altro?"},
      {1090, "Que la lumière vous guide.", "May the light guide you.", "Möge das Licht dich leiten.",
       "Que la luz te guíe.", "Che la luce ti guidi."}};
  return s;
}

const Saids& bank_lines() {
  // Numbers 0 to 2, 10 and 11 are labels, the rest sentences: 1010 to 1015 speak of deposits and
  // 1020 to 1024 of withdrawals. The minimum of 1000 gold coins in row 1013 is just wording here,
  // so it has to agree with the limit that the bank's code applies.
  static const Saids s{
      {0, "Déposer", "Deposit", "Einzahlen", "Depositar", "Deposita"},
      {1, "Retirer", "Withdraw", "Abheben", "Retirar", "Preleva"},
      {2, "Partir", "Leave", "Gehen", "Salir", "Esci"},
      {10, "Valider", "Confirm", "Bestätigen", "Aceptar", "Conferma"},
      {11, "Retour", "Back", "Zurück", "Volver", "Indietro"},
      {1000, "Banque.", "Bank.", "Bank.", "Banco.", "Banca."},
      {1001, "Rien.", "Nothing.", "Nichts.", "Nada.", "Niente."},
      {1002, "<VAL_1> en banque.", "<VAL_1> in the bank.", "<VAL_1> auf der Bank.", "<VAL_1> en el banco.",
       "<VAL_1> in banca."},
      {1010, "Combien voulez-vous déposer ?", "How much will you deposit?", "Wie viel wollt ihr einzahlen?",
       "¿Cuánto quieres depositar?", "Quanto vuoi depositare?"},
      {1011, "Je garde vos <VAL_1> pièces d'or.", "I'll keep your <VAL_1> gold coins.",
       "Ich verwahre eure <VAL_1> Goldmünzen.", "Guardo tus <VAL_1> monedas de oro.",
       "Custodisco le tue <VAL_1> monete d'oro."},
      {1013, "Il faut au moins 1000 pièces d'or.", "It takes at least 1000 gold coins.",
       "Es braucht mindestens 1000 Goldmünzen.", "Hacen falta al menos 1000 monedas de oro.",
       "Servono almeno 1000 monete d'oro."},
      {1015, "Votre compte est plein.", "Your account is full.", "Euer Konto ist voll.", "Tu cuenta está llena.",
       "Il tuo conto è pieno."},
      {1020, "<VAL_1> en banque. Combien voulez-vous retirer ?", "<VAL_1> in the bank. How much will you withdraw?",
       "<VAL_1> auf der Bank. Wie viel wollt ihr abheben?", "<VAL_1> en el banco. ¿Cuánto quieres retirar?",
       "<VAL_1> in banca. Quanto vuoi prelevare?"},
      {1021, "Voici vos <VAL_1> pièces d'or.", "Here are your <VAL_1> gold coins.",
       "Hier sind eure <VAL_1> Goldmünzen.", "Aquí tienes tus <VAL_1> monedas de oro.",
       "Ecco le tue <VAL_1> monete d'oro."},
      {1023, "Vous n'avez rien en banque.", "You have nothing in the bank.", "Ihr habt nichts auf der Bank.",
       "No tienes nada en el banco.", "Non hai niente in banca."},
      {1024, "Votre bourse est trop pleine.", "Your purse is too full.", "Euer Beutel ist zu voll.",
       "Tu bolsa está demasiado llena.", "La tua borsa è troppo piena."},
      {1030, "Comme vous voudrez.", "As you wish.", "Wie ihr wollt.", "Como quieras.", "Come vuoi."},
      {1090, "Au revoir.", "Goodbye.", "Auf Wiedersehen.", "Adiós.", "Arrivederci."},
      {1091, "Au revoir.", "Goodbye.", "Auf Wiedersehen.", "Adiós.", "Arrivederci."}};
  return s;
}

// The vocations' names, 1 to 6.
const std::array<Said, 6>& vocation_names() {
  // The ids start at 1, and add_sample_services shifts them to suit each table: plus 17 for the
  // bar (18 to 23) and minus 1 for the abbey's labels (0 to 5). An id of 0 would wrap round in
  // that subtraction, as ids are unsigned. The same six names are typed out again in abbey_lines
  // at 36 to 41, so a renamed vocation must be changed there too.
  static const std::array<Said, 6> v{{{1, "Guerrier", "Warrior", "Krieger", "Guerrero", "Guerriero"},
                                      {2, "Prêtre", "Priest", "Priester", "Sacerdote", "Sacerdote"},
                                      {3, "Mage", "Mage", "Magier", "Mago", "Mago"},
                                      {4, "Lutteur", "Brawler", "Ringer", "Luchador", "Lottatore"},
                                      {5, "Voleur", "Thief", "Dieb", "Ladrón", "Ladro"},
                                      {6, "Barde", "Bard", "Barde", "Bardo", "Bardo"}}};
  return v;
}

const Saids& bar_lines() {
  // Rows 27 and 72 hold the same sentence in every language, so a test that compares texts cannot
  // tell one from the other. <TARGET> stands for a companion's name and may come anywhere in the
  // sentence, as the word order differs between languages.
  static const Saids s{
      {0, "Bienvenue au bar.", "Welcome to the bar.", "Willkommen in der Schenke.", "Bienvenido al bar.",
       "Benvenuto al bar."},
      {1, "Autre chose ?", "Anything else?", "Sonst noch etwas?", "¿Algo más?", "Altro?"},
      {5, "Votre équipe est déjà complète.", "Your party is already full.", "Eure Gruppe ist schon voll.",
       "Tu grupo ya está completo.", "Il tuo gruppo è già completo."},
      {7, "Qui doit rester ici ?", "Who is to stay here?", "Wer soll hierbleiben?", "¿Quién se queda aquí?",
       "Chi resta qui?"},
      {8, "<TARGET> rejoint l'équipe !", "<TARGET> joins the party!", "<TARGET> schließt sich an!",
       "¡<TARGET> se une al grupo!", "<TARGET> si unisce al gruppo!"},
      {11, "<TARGET> attendra au bar.", "<TARGET> will wait at the bar.", "<TARGET> wartet in der Schenke.",
       "<TARGET> esperará en el bar.", "<TARGET> aspetterà al bar."},
      {12, "<TARGET> ne peut pas rester ainsi.", "<TARGET> cannot be left like that.",
       "<TARGET> kann so nicht bleiben.", "<TARGET> no puede quedarse así.", "<TARGET> non può restare così."},
      {19, "Quelle vocation pour le nouveau venu ?", "Which vocation for the newcomer?",
       "Welche Berufung für den Neuen?", "¿Qué vocación para el recién llegado?",
       "Quale vocazione per il nuovo arrivato?"},
      {21, "Appeler <TARGET> ?", "Call <TARGET>?", "<TARGET> rufen?", "¿Llamar a <TARGET>?", "Chiamare <TARGET>?"},
      {22, "Voyons qui attend...", "Let's see who is waiting...", "Mal sehen, wer wartet...", "Veamos quién espera...",
       "Vediamo chi aspetta..."},
      {23, "Le registre est plein.", "The register is full.", "Das Register ist voll.", "El registro está lleno.",
       "Il registro è pieno."},
      {24, "Qui faut-il effacer du registre ?", "Who is to be struck from the register?",
       "Wen soll ich aus dem Register streichen?", "¿A quién borro del registro?", "Chi devo cancellare dal registro?"},
      {25, "Effacer <TARGET> pour de bon ?", "Strike <TARGET> out for good?", "<TARGET> für immer streichen?",
       "¿Borrar a <TARGET> para siempre?", "Cancellare <TARGET> per sempre?"},
      {27, "Personne n'attend au bar.", "Nobody is waiting at the bar.", "Niemand wartet in der Schenke.",
       "Nadie espera en el bar.", "Nessuno aspetta al bar."},
      {28, "Au revoir.", "Goodbye.", "Auf Wiedersehen.", "Adiós.", "Arrivederci."},
      {30, "<TARGET> quitte le registre.", "<TARGET> leaves the register.", "<TARGET> verlässt das Register.",
       "<TARGET> deja el registro.", "<TARGET> lascia il registro."},
      {69, "Il n'y a plus de place au bar.", "There is no room left at the bar.", "In der Schenke ist kein Platz mehr.",
       "No queda sitio en el bar.", "Non c'è più posto al bar."},
      {72, "Personne n'attend au bar.", "Nobody is waiting at the bar.", "Niemand wartet in der Schenke.",
       "Nadie espera en el bar.", "Nessuno aspetta al bar."},
      {76, "Qui voulez-vous appeler ?", "Whom will you call?", "Wen wollt ihr rufen?", "¿A quién llamas?",
       "Chi vuoi chiamare?"},
      {80, "Bon voyage, <TARGET> !", "Safe travels, <TARGET>!", "Gute Reise, <TARGET>!", "¡Buen viaje, <TARGET>!",
       "Buon viaggio, <TARGET>!"},
      {81, "À plus tard, <TARGET>.", "See you later, <TARGET>.", "Bis später, <TARGET>.", "Hasta luego, <TARGET>.",
       "A dopo, <TARGET>."}};
  return s;
}

const Saids& bar_labels() {
  // These labels share the table bm_lui with the vocation names at 18 to 23 and with the portal
  // counter's rows. A new label needs a number that none of the three groups uses.
  static const Saids s{{185, "Appeler", "Call", "Rufen", "Llamar", "Chiama"},
                       {186, "Laisser", "Leave behind", "Zurücklassen", "Dejar", "Lascia"},
                       {187, "Effacer", "Strike out", "Streichen", "Borrar", "Cancella"},
                       {188, "Partir", "Leave", "Gehen", "Salir", "Esci"},
                       {190, "Créer", "Create", "Erschaffen", "Crear", "Crea"},
                       {201, "Nv", "Lv", "St", "Nv", "Lv"}};
  return s;
}

const Saids& abbey_lines() {
  // Rows 3, 5 and 7 are one farewell under three numbers. Rows 36 to 41 are vocation names, in the
  // order of vocation_names: the number is the id plus 35, so the mage, id 3, is row 38. They come
  // last although 48 and 49 are higher, since the rows are not sorted by number. The placeholder
  // <str_1> is in lower case, unlike the others, and must be kept that way.
  static const Saids s{
      {0, "Abbaye.", "Abbey.", "Abtei.", "Abadía.", "Abbazia."},
      {1, "Fermée.", "Closed.", "Geschlossen.", "Cerrada.", "Chiusa."},
      {2, "Voulez-vous changer de vocation ?", "Will you change your vocation?", "Wollt ihr die Berufung wechseln?",
       "¿Quieres cambiar de vocación?", "Vuoi cambiare vocazione?"},
      {3, "Revenez quand vous voudrez.", "Come back whenever you like.", "Kommt wieder, wann ihr wollt.",
       "Vuelve cuando quieras.", "Torna quando vuoi."},
      {4, "Que désirez-vous ?", "What do you wish?", "Was wünscht ihr?", "¿Qué deseas?", "Cosa desideri?"},
      {5, "Revenez quand vous voudrez.", "Come back whenever you like.", "Kommt wieder, wann ihr wollt.",
       "Vuelve cuando quieras.", "Torna quando vuoi."},
      {6, "Qui doit changer de vocation ?", "Who is to change vocation?", "Wer soll die Berufung wechseln?",
       "¿Quién cambia de vocación?", "Chi cambia vocazione?"},
      {7, "Revenez quand vous voudrez.", "Come back whenever you like.", "Kommt wieder, wann ihr wollt.",
       "Vuelve cuando quieras.", "Torna quando vuoi."},
      {8, "Une malédiction vous en empêche.", "A curse stands in the way.", "Ein Fluch verhindert es.",
       "Una maldición lo impide.", "Una maledizione lo impedisce."},
      {9, "Quelle vocation choisir ?", "Which vocation will it be?", "Welche Berufung soll es sein?",
       "¿Qué vocación eliges?", "Quale vocazione scegli?"},
      {10, "Devenir <str_1> ? Bien sûr ?", "Become a <str_1>? Are you sure?", "<str_1> werden? Sicher?",
       "¿Hacerte <str_1>? ¿Seguro?", "Diventare <str_1>? Sicuro?"},
      {11, "Alors, quelle vocation ?", "Which vocation, then?", "Welche Berufung also?", "¿Qué vocación, pues?",
       "Quale vocazione, allora?"},
      {12, "Que la lumière éclaire ta nouvelle voie !", "May the light show your new path!",
       "Möge das Licht deinen neuen Weg erhellen!", "¡Que la luz ilumine tu nuevo camino!",
       "Che la luce illumini la tua nuova strada!"},
      {13, "Te voici <str_1>.", "You are now a <str_1>.", "Du bist nun <str_1>.", "Ahora eres <str_1>.",
       "Ora sei <str_1>."},
      {48, "C'est déjà votre vocation.", "That is your vocation already.", "Das ist schon eure Berufung.",
       "Ya es tu vocación.", "È già la tua vocazione."},
      {49, "Les morts ne changent pas de voie.", "The dead do not change their path.", "Tote wechseln ihren Weg nicht.",
       "Los muertos no cambian de camino.", "I morti non cambiano strada."},
      {36, "Guerrier", "Warrior", "Krieger", "Guerrero", "Guerriero"},
      {37, "Prêtre", "Priest", "Priester", "Sacerdote", "Sacerdote"},
      {38, "Mage", "Mage", "Magier", "Mago", "Mago"},
      {39, "Lutteur", "Brawler", "Ringer", "Luchador", "Lottatore"},
      {40, "Voleur", "Thief", "Dieb", "Ladrón", "Ladro"},
      {41, "Barde", "Bard", "Barde", "Bardo", "Bardo"}};
  return s;
}

const Saids& medal_lines() {
  // Rows 10 to 21 suit a first visit and 30 to 32 a later one. <VAL_1> is the number of medals
  // given so far, while <VAL_3> in row 51 is the number at which the next reward comes; swapping
  // them would still make a sentence, but a wrong one.
  static const Saids s{
      {10, "Des médailles ?", "Medals?", "Medaillen?", "¿Medallas?", "Medaglie?"},
      {11, "Rapportez-moi les mini-médailles que vous trouverez.", "Bring me the mini medals you find.",
       "Bringt mir die Minimedaillen, die ihr findet.", "Tráeme las minimedallas que encuentres.",
       "Portami le minimedaglie che trovi."},
      {20, "Oh, vous en avez ! Je les prends.", "Oh, you have some! I'll take them.",
       "Oh, ihr habt welche! Ich nehme sie.", "¡Oh, tienes algunas! Me las quedo.", "Oh, ne hai! Le prendo."},
      {21, "Vous m'en avez donné <VAL_1> en tout.", "You have given me <VAL_1> in all.",
       "Ihr habt mir insgesamt <VAL_1> gegeben.", "Me has dado <VAL_1> en total.", "Me ne hai date <VAL_1> in tutto."},
      {30, "Ah, vous revoilà !", "Ah, you're back!", "Ah, ihr seid zurück!", "¡Ah, has vuelto!", "Ah, sei tornato!"},
      {31, "Encore des médailles ? Je les prends.", "More medals? I'll take them.",
       "Noch mehr Medaillen? Ich nehme sie.", "¿Más medallas? Me las quedo.", "Altre medaglie? Le prendo."},
      {32, "Cela fait <VAL_1> en tout.", "That makes <VAL_1> in all.", "Das macht insgesamt <VAL_1>.",
       "Eso hace <VAL_1> en total.", "Fanno <VAL_1> in tutto."},
      {40, "Voici votre récompense !", "Here is your reward!", "Hier ist eure Belohnung!", "¡Aquí tienes tu premio!",
       "Ecco la tua ricompensa!"},
      {41, "Vous recevez <I_NAME>.", "You receive <I_NAME>.", "Ihr erhaltet <I_NAME>.", "Recibes <I_NAME>.",
       "Ricevi <I_NAME>."},
      {50, "Revenez avec des médailles.", "Come back with medals.", "Kommt mit Medaillen wieder.",
       "Vuelve con medallas.", "Torna con delle medaglie."},
      {51, "À <VAL_3> médailles, je vous donnerai <I_NAME>.", "At <VAL_3> medals I'll give you <I_NAME>.",
       "Bei <VAL_3> Medaillen gebe ich euch <I_NAME>.", "Con <VAL_3> medallas te daré <I_NAME>.",
       "Con <VAL_3> medaglie ti darò <I_NAME>."},
      {100, "Partir", "Leave", "Gehen", "Salir", "Esci"}};
  return s;
}

const Saids& vpc_lines() {
  // Two rows ask for the purchase: 2 names a quantity through <VAL_2>, and 302 has no quantity at
  // all. These sentences are stored as a label table (str_da12, a .bin member), not as a .nat file
  // like those of the village shop, though many of them say the same things.
  static const Saids s{{2, "<I_NAME> ×<VAL_2> pour <VAL_1> pièces d'or ?", "<I_NAME> ×<VAL_2> for <VAL_1> gold coins?",
                        "<I_NAME> ×<VAL_2> für <VAL_1> Goldmünzen?", "¿<I_NAME> ×<VAL_2> por <VAL_1> monedas de oro?",
                        "<I_NAME> ×<VAL_2> per <VAL_1> monete d'oro?"},
                       {3, "Voulez-vous l'équiper tout de suite ?", "Will you equip it right away?", "Gleich anlegen?",
                        "¿Quieres equiparlo ya?", "Vuoi equipaggiarlo subito?"},
                       {4, "Qui va l'équiper ?", "Who will equip it?", "Wer soll es anlegen?", "¿Quién se lo equipa?",
                        "Chi lo indossa?"},
                       {15, "<TARGET> s'équipe.", "<TARGET> puts it on.", "<TARGET> legt es an.",
                        "<TARGET> se lo equipa.", "<TARGET> lo indossa."},
                       {16, "Comme vous voudrez.", "As you wish.", "Wie ihr wollt.", "Como quieras.", "Come vuoi."},
                       {25, "Vente par correspondance.", "Mail-order shop.", "Versandhandel.", "Venta por correo.",
                        "Vendita per corrispondenza."},
                       {34, "Merci pour cet achat !", "Thank you for your purchase!", "Danke für euren Einkauf!",
                        "¡Gracias por tu compra!", "Grazie dell'acquisto!"},
                       {35, "Vous n'avez pas assez d'or.", "You don't have enough gold.", "Ihr habt nicht genug Gold.",
                        "No tienes suficiente oro.", "Non hai abbastanza oro."},
                       {43, "Il n'en reste plus.", "There are none left.", "Es ist keins mehr da.", "No queda ninguno.",
                        "Non ne resta più."},
                       {44, "Merci ! Voici <I_NAME>.", "Thank you! Here is <I_NAME>.", "Danke! Hier ist <I_NAME>.",
                        "¡Gracias! Aquí tienes <I_NAME>.", "Grazie! Ecco <I_NAME>."},
                       {45, "Dommage.", "Too bad.", "Schade.", "Qué pena.", "Peccato."},
                       {302, "<I_NAME> pour <VAL_1> pièces d'or ?", "<I_NAME> for <VAL_1> gold coins?",
                        "<I_NAME> für <VAL_1> Goldmünzen?", "¿<I_NAME> por <VAL_1> monedas de oro?",
                        "<I_NAME> per <VAL_1> monete d'oro?"}};
  return s;
}

const Saids& vpc_labels() {
  // These go to an archive of their own, str_da10, so their numbers need not avoid those of
  // vpc_lines.
  static const Saids s{{6, "Partir", "Leave", "Gehen", "Salir", "Esci"},
                       {7, "Combien ?", "How many?", "Wie viele?", "¿Cuántos?", "Quanti?"}};
  return s;
}

const Saids& alchemy_lines() {
  // sample_alchemy_lines hands these sentences out, and add_sample_services writes just the labels
  // of alchemy_labels. Rows 27 and 28, 29 and 30, and 57 and 58 are equal pairs, so the text does
  // not show which number was asked for. In rows 57 to 59 <VAL_1> is a count of ingredients, in
  // row 7 the number of times the recipe is made.
  static const Saids s{
      {0, "Le chaudron bouillonne. Que faire ?", "The pot bubbles. What will you do?", "Der Kessel brodelt. Was tun?",
       "La olla burbujea. ¿Qué haces?", "Il calderone ribolle. Che fai?"},
      {1, "Quelle recette ?", "Which recipe?", "Welches Rezept?", "¿Qué receta?", "Quale ricetta?"},
      {6, "Combien de fois ?", "How many times?", "Wie oft?", "¿Cuántas veces?", "Quante volte?"},
      {7, "On prépare <I_NAME> <VAL_1> fois.", "Making <I_NAME> <VAL_1> times.", "<I_NAME>, <VAL_1> Mal.",
       "Preparamos <I_NAME> <VAL_1> veces.", "Prepariamo <I_NAME> <VAL_1> volte."},
      {8, "On prépare : <I_NAME>.", "Making: <I_NAME>.", "Wir machen: <I_NAME>.", "Preparamos: <I_NAME>.",
       "Prepariamo: <I_NAME>."},
      {9, "Combien en mettre ?", "How many will you put in?", "Wie viele hinein?", "¿Cuántos echas?",
       "Quanti ne metti?"},
      {10, "On y va ?", "Shall we?", "Los geht's?", "¿Vamos?", "Si comincia?"},
      {11, "Rien ne se passe : ce mélange ne donne rien.", "Nothing happens: that mix makes nothing.",
       "Nichts geschieht: Diese Mischung ergibt nichts.", "No pasa nada: esa mezcla no da nada.",
       "Non succede nulla: questo miscuglio non dà niente."},
      {12, "Cela donnera <I_NAME> !", "That will make <I_NAME>!", "Das ergibt <I_NAME>!", "¡Eso dará <I_NAME>!",
       "Ne verrà <I_NAME>!"},
      {25, "Une autre fois, alors.", "Another time, then.", "Dann ein andermal.", "Otra vez será.",
       "Sarà per un'altra volta."},
      {26, "Le chaudron chauffe...", "The pot heats up...", "Der Kessel wird heiß...", "La olla se calienta...",
       "Il calderone si scalda..."},
      {27, "C'est réussi !", "It worked!", "Gelungen!", "¡Salió bien!", "Riuscito!"},
      {28, "C'est réussi !", "It worked!", "Gelungen!", "¡Salió bien!", "Riuscito!"},
      {29, "Bravo !", "Well done!", "Bravo!", "¡Bravo!", "Bravo!"},
      {30, "Bravo !", "Well done!", "Bravo!", "¡Bravo!", "Bravo!"},
      {31, "Le chaudron a hésité...", "The pot faltered...", "Der Kessel hat gezögert...", "La olla dudó...",
       "Il calderone ha esitato..."},
      {32, "Le résultat est ordinaire.", "The result is plain.", "Das Ergebnis ist gewöhnlich.",
       "El resultado es corriente.", "Il risultato è comune."},
      {33, "Encore une fois ?", "Once more?", "Noch einmal?", "¿Otra vez?", "Ancora una volta?"},
      {34, "Le chaudron se calme.", "The pot goes quiet.", "Der Kessel wird still.", "La olla se calma.",
       "Il calderone si quieta."},
      {36, "Que mettre dans le chaudron ?", "What goes into the pot?", "Was kommt in den Kessel?",
       "¿Qué echas a la olla?", "Cosa metti nel calderone?"},
      {53, "Vous ne connaissez aucune recette : essayez la marmite libre.", "You know no recipe yet: try the free pot.",
       "Ihr kennt kein Rezept: Versucht den freien Kessel.", "No conoces ninguna receta: prueba la olla libre.",
       "Non conosci ricette: prova il calderone libero."},
      {57, "<I_NAME> ×<VAL_1> dans le chaudron. Autre chose ?", "<I_NAME> ×<VAL_1> goes in. Anything else?",
       "<I_NAME> ×<VAL_1> kommt hinein. Noch etwas?", "<I_NAME> ×<VAL_1> a la olla. ¿Algo más?",
       "<I_NAME> ×<VAL_1> nel calderone. Altro?"},
      {58, "<I_NAME> ×<VAL_1> dans le chaudron. Autre chose ?", "<I_NAME> ×<VAL_1> goes in. Anything else?",
       "<I_NAME> ×<VAL_1> kommt hinein. Noch etwas?", "<I_NAME> ×<VAL_1> a la olla. ¿Algo más?",
       "<I_NAME> ×<VAL_1> nel calderone. Altro?"},
      {59, "<I_NAME> ×<VAL_1> dans le chaudron.", "<I_NAME> ×<VAL_1> goes in.", "<I_NAME> ×<VAL_1> kommt hinein.",
       "<I_NAME> ×<VAL_1> a la olla.", "<I_NAME> ×<VAL_1> nel calderone."}};
  return s;
}

const Saids& alchemy_labels() {
  // Numbers 1 to 3 also occur in alchemy_lines with other meanings; the two tables never meet,
  // because these rows go to bm_rrb alone.
  static const Saids s{{1, "Recettes", "Recipes", "Rezepte", "Recetas", "Ricette"},
                       {2, "Marmite libre", "Free pot", "Freier Kessel", "Olla libre", "Calderone libero"},
                       {3, "Partir", "Leave", "Gehen", "Salir", "Esci"}};
  return s;
}

// ---- Looks -----------------------------------------------------------------

using Rgb5 = std::array<unsigned, 3>;
// Red, green and blue, each from 0 to 31. The minimap packs them as five bits each, so a larger
// value would spill into the next component. The shop's {6, 22, 6} becomes 6 + 22 × 32 + 6 × 1024
// = 0x1AC6.
constexpr Rgb5 kSkin{29, 22, 16};
constexpr Rgb5 kWood{17, 10, 4};
constexpr Rgb5 kDarkWood{11, 6, 2};
constexpr Rgb5 kGold{31, 25, 4};

// One row per service, read by the models, the furniture and the minimap. The position of a row
// matters as well as its content: the row at index i gets furniture node 100 + i and minimap
// colour 4 + i. Moving a row therefore renames its furniture and renumbers its colour.
struct Service {
  std::int32_t keeper;
  Rgb5 colour;       // the keeper's robe, and the counter's mark on the minimap
  Rgb5 accent;       // his hat or apron
  float counter[2];  // the counter's centre (x, z)
  bool along_x;      // the counter runs along x (a keeper facing south)
};

// Each service: its keeper, his colours and where his counter stands
// (behind him, away from the side he talks from).
constexpr Service kServices[] = {
    {3, {6, 22, 6}, {16, 9, 3}, {-4.8F, 3.0F}, false},    // shop
    {4, {28, 12, 3}, {31, 31, 31}, {4.8F, 3.0F}, false},  // inn
    {5, {30, 30, 30}, kGold, {-4.85F, -3.0F}, false},     // church
    {SAMPLE_ALCHEMIST, {20, 5, 24}, {12, 2, 16}, {-7.0F, -5.8F}, true},
    {SAMPLE_ABBOT, {5, 7, 24}, {24, 24, 30}, {7.55F, 2.6F}, false},
    {SAMPLE_BARKEEPER, {24, 4, 4}, {3, 3, 3}, {5.0F, -5.8F}, true},
    {SAMPLE_COLLECTOR, {28, 22, 2}, {31, 31, 12}, {7.0F, -5.8F}, true},
    {SAMPLE_CLERK, {8, 18, 30}, {4, 6, 18}, {7.55F, 4.5F}, false},
};

// Returns a reference into kServices, which lasts as long as the program. The search stops at the
// first match, so a second row with the same keeper would never be found.
const Service& service_of(std::int32_t keeper) {
  for (const Service& s : kServices)
    if (s.keeper == keeper) return s;
  // An id without a row gets the shop's colours instead of an error. A keeper added to
  // sample_service_keepers but not to kServices would thus appear in the shop's green, with no
  // counter of his own.
  return kServices[0];
}

// A keeper in model units (the characters' scale makes 13 of them 0.85
// high): the robe, the head, and what sets him apart, above or in front.
std::vector<Solid> keeper_solids(std::int32_t keeper) {
  const Service& s = service_of(keeper);
  // The robe reaches from the ground to 8.6 and the head from there to 11.8. The cases below build
  // on these faces: most hats start at 11.8, the top of the head, and what hangs in front starts
  // at z = 1.8, the front of the robe. A change of the body's size has to be carried through to
  // them.
  std::vector<Solid> body{{{-2.6F, 0, -1.8F}, {2.6F, 8.6F, 1.8F}, s.colour},
                          {{-1.7F, 8.6F, -1.7F}, {1.7F, 11.8F, 1.7F}, kSkin}};
  const auto add = [&](Solid x) { body.push_back(x); };
  switch (keeper) {
    case 3:  // the merchant: a wide brown hat and a purse at his belt
      add({{-3.4F, 11.8F, -3.4F}, {3.4F, 12.4F, 3.4F}, s.accent});
      add({{-1.8F, 12.4F, -1.8F}, {1.8F, 14.0F, 1.8F}, s.accent});
      // The purse sticks out one unit beyond the robe, from z = 1.8 to 2.8. This makes the figure
      // deeper in front than behind, which keeper_model evens out.
      add({{1.0F, 3.0F, 1.8F}, {2.4F, 4.8F, 2.8F}, kGold});
      break;
    case 4:  // the innkeeper: a white apron and a white cap
      add({{-2.2F, 0.8F, 1.8F}, {2.2F, 7.0F, 2.3F}, s.accent});
      add({{-1.9F, 11.8F, -1.9F}, {1.9F, 13.0F, 1.9F}, s.accent});
      break;
    case 5:  // the priest: a tall gold mitre
      add({{-1.4F, 11.8F, -1.2F}, {1.4F, 15.0F, 1.2F}, s.accent});
      break;
    case SAMPLE_ALCHEMIST:  // a pointed hat, in three steps
      add({{-2.2F, 11.8F, -2.2F}, {2.2F, 12.8F, 2.2F}, s.accent});
      add({{-1.4F, 12.8F, -1.4F}, {1.4F, 14.2F, 1.4F}, s.accent});
      // The tip at 15.6 is the highest point of any keeper. keeper_model stores half of it, 7.8,
      // and fx16 ends just below 8, so a hat of 16 units or more would not fit.
      add({{-0.6F, 14.2F, -0.6F}, {0.6F, 15.6F, 0.6F}, s.accent});
      break;
    case SAMPLE_ABBOT:  // a pale hood over his shoulders
      // Three boxes make the hood: one behind the head, one over it and one across the shoulders.
      // The top piece starts at 12.2, above the head's 11.8, and the front stays open so that the
      // face shows.
      add({{-2.1F, 10.2F, -2.1F}, {2.1F, 13.0F, -1.1F}, s.accent});
      add({{-2.1F, 12.2F, -2.1F}, {2.1F, 13.0F, 1.9F}, s.accent});
      add({{-3.0F, 7.6F, -2.2F}, {3.0F, 8.8F, 2.2F}, s.accent});
      break;
    case SAMPLE_BARKEEPER:  // a black bowler and a black bow tie
      add({{-2.3F, 11.8F, -2.3F}, {2.3F, 12.2F, 2.3F}, s.accent});
      add({{-1.6F, 12.2F, -1.6F}, {1.6F, 13.8F, 1.6F}, s.accent});
      add({{-1.0F, 7.6F, 1.8F}, {1.0F, 8.4F, 2.3F}, s.accent});
      break;
    case SAMPLE_COLLECTOR:  // a crown and a great medal on his chest
      add({{-1.9F, 11.8F, -1.9F}, {1.9F, 12.6F, 1.9F}, s.accent});
      // The outer points stand at 1.5 and are 0.4 wide on each side, so they end at 1.9, flush
      // with the band below.
      for (const float x : {-1.5F, 0.0F, 1.5F}) add({{x - 0.4F, 12.6F, -0.4F}, {x + 0.4F, 13.8F, 0.4F}, s.accent});
      add({{-1.2F, 4.6F, 1.8F}, {1.2F, 7.0F, 2.4F}, s.accent});
      break;
    default:  // the clerk: a peaked cap and a parcel under his arm
      add({{-1.9F, 11.8F, -1.9F}, {1.9F, 13.2F, 1.9F}, s.accent});
      add({{-1.9F, 11.8F, 1.9F}, {1.9F, 12.2F, 3.0F}, s.accent});
      // The parcel begins where the robe ends, at x = 2.6, and reaches 4.0 on one side only. The
      // clerk is therefore off centre in x as well as in z, where his cap's peak juts out.
      add({{2.6F, 3.6F, -1.4F}, {4.0F, 6.0F, 1.4F}, {20, 13, 6}});
      break;
  }
  return body;
}

// A solid model at twice its stored size, so that a 13-unit figure fits fx16.
// The model is centred on where the keeper stands: what sticks out in front
// or at his side moves him that much the other way.
std::vector<std::uint8_t> keeper_model(std::int32_t keeper) {
  std::vector<Solid> solids = keeper_solids(keeper);
  // Only x and z are centred. The height keeps its origin at 0, so that the feet stay on the
  // ground.
  for (const std::size_t k : {0UZ, 2UZ}) {
    // Starting from 0 does not widen the range, because every figure has the robe, which lies on
    // both sides of 0 along these two axes.
    float lo = 0.0F, hi = 0.0F;
    for (const Solid& s : solids) {
      lo = std::min(lo, s.lo[k]);
      hi = std::max(hi, s.hi[k]);
    }
    for (Solid& s : solids) {
      // The range is measured over all the solids before any is moved, so the whole figure shifts
      // by one amount and its parts keep their places. The clerk spans -2.6 to 4.0 in x: the
      // middle is 0.7, and he ends up between -3.3 and 3.3.
      s.lo[k] -= (lo + hi) / 2.0F;
      s.hi[k] -= (lo + hi) / 2.0F;
    }
  }
  // Halving goes together with the position scale of 2 set below. Changing one without the other
  // would draw the keeper at the wrong size.
  for (Solid& s : solids)
    for (std::size_t k = 0; k < 3; ++k) {
      s.lo[k] /= 2.0F;
      s.hi[k] /= 2.0F;
    }
  // The solids are moved into the model here, so `solids` must not be read after this line.
  ModelDesc m = solid_model("root", {{.name = "root", .solids = std::move(solids)}});
  // The node, then the scale up by the position scale, the material and the shape.
  m.render_commands = {0x06, 0, 0, 0, 0x0B, 0x04, 0, 0x05, 0, 0x01};
  // Both scales are fixed-point numbers in which 4096 is 1.0: a scale of 2 and its inverse of one
  // half. They have to stay each other's reciprocal.
  m.pos_scale = 2 * 4096;
  m.inv_pos_scale = 4096 / 2;
  return bmd0_file({m});
}

// A box drawn by its upright faces only (so that it adds no ground), from
// its centre on the floor and its size along x, up and along z.
Solid box(float x, float z, float sx, float sy, float sz, Rgb5 rgb, float y = 0.0F) {
  // `y` is the height of the bottom, not of the centre, while x and z are centres. The counter's
  // top board, at height 0.5 and 0.08 thick, runs from 0.5 to 0.58 and, being 1.7 long, from -0.85
  // to 0.85.
  return {{x - sx / 2, y, z - sz / 2}, {x + sx / 2, y + sy, z + sz / 2}, rgb, true};
}

// The counter of a service and its furniture, around the counter's centre
// (0, 0): `along_x` counters run along x; the furniture is given for a
// counter along x and turned for the others.
std::vector<Solid> furniture(const Service& s) {
  std::vector<Solid> out;
  // For a counter that runs along z, the place and the size both swap x and z. The inn's bed,
  // given at (1.6, -0.3) with a size of 0.8 by 1.5, lands at (-0.3, 1.6) with 1.5 by 0.8. Heights
  // are left alone. The parameters are copies, so the swap does not reach the caller, and `s` and
  // `out` are captured by reference, which is fine as the lambda stays within this function.
  const auto put = [&](float x, float z, float sx, float sy, float sz, Rgb5 rgb, float y = 0.0F) {
    if (!s.along_x) {
      std::swap(x, z);
      std::swap(sx, sz);
    }
    out.push_back(box(x, z, sx, sy, sz, rgb, y));
  };
  // The counter: a wooden body and its darker top board.
  put(0, 0, 1.6F, 0.5F, 0.45F, kWood);
  // The board rests on the body's 0.5 and ends at 0.58, the height on which the bottles and the
  // medal's stand are placed. It overhangs the body by 0.05 on each side. The coloured front board
  // below it sits at 0.23 to 0.25, just clear of the body's face at 0.225, so the two faces do not
  // coincide.
  put(0, 0, 1.7F, 0.08F, 0.55F, kDarkWood, 0.5F);
  // Its front board in the service's colour.
  put(0, 0.24F, 1.2F, 0.3F, 0.02F, s.colour, 0.1F);
  switch (s.keeper) {
    case 3:  // shelves behind, with goods of three colours
      put(0, -0.6F, 1.8F, 1.3F, 0.3F, kDarkWood);
      // The goods stand at -0.6, 0 and 0.6 along the shelf. They are 0.32 deep against the shelf's
      // 0.3, so they show 0.01 beyond its front; at an equal depth the faces would fall together.
      for (int k = 0; k < 3; ++k) {
        const Rgb5 goods[] = {{28, 6, 6}, {6, 26, 6}, {6, 10, 28}};
        put(-0.6F + 0.6F * static_cast<float>(k), -0.6F, 0.35F, 0.25F, 0.32F, goods[k], 0.7F);
      }
      break;
    case 4:  // a bed beside the counter: its frame, white sheet and red blanket
      put(1.6F, -0.3F, 0.8F, 0.3F, 1.5F, kWood);
      // The layers build on each other: the frame ends at 0.3 and the sheet at 0.4. The blanket
      // reaches 0.44 and is 0.9 long on a bed of 1.5, so it covers the sheet at one end and leaves
      // 0.6 of it showing at the other.
      put(1.6F, -0.3F, 0.8F, 0.1F, 1.5F, {31, 31, 31}, 0.3F);
      put(1.6F, 0.0F, 0.8F, 0.12F, 0.9F, {26, 4, 4}, 0.32F);
      break;
    case 5:  // a white altar and its golden cross
      // Throws away the counter, its top and its front board, since the church has an altar in
      // their place. It must come before the calls below, or it would remove the altar as well.
      out.clear();
      put(0, -0.2F, 1.4F, 0.7F, 0.5F, {28, 28, 27});
      // The upright starts on the altar's top at 0.7 and ends at 1.6; the arm crosses it from 1.25
      // to 1.37.
      put(0, -0.2F, 0.12F, 0.9F, 0.12F, kGold, 0.7F);
      put(0, -0.2F, 0.6F, 0.12F, 0.12F, kGold, 1.25F);
      break;
    case SAMPLE_ALCHEMIST:  // the great pot, green inside
      put(1.2F, 0.6F, 0.8F, 0.6F, 0.8F, {6, 6, 7});
      // The green surface lies on the pot's top at 0.6 and is narrower by 0.05 on each side, which
      // leaves a dark rim around it.
      put(1.2F, 0.6F, 0.7F, 0.06F, 0.7F, {6, 28, 10}, 0.6F);
      break;
    case SAMPLE_ABBOT:  // a tall blue banner on its pole
      put(-1.1F, -0.3F, 0.1F, 2.0F, 0.1F, kDarkWood);
      // The cloth hangs from 1.9 down to 0.8, just under the tip of the pole at 2.0.
      put(-1.1F, -0.25F, 0.7F, 1.1F, 0.04F, {6, 8, 26}, 0.8F);
      break;
    case SAMPLE_BARKEEPER:  // bottles on the counter, a shelf of barrels behind
      // Four bottles at -0.6, -0.2, 0.2 and 0.6, standing on the counter's top at 0.58.
      for (int k = 0; k < 4; ++k) put(-0.6F + 0.4F * static_cast<float>(k), 0.0F, 0.1F, 0.3F, 0.1F, {4, 16, 6}, 0.58F);
      put(0, -0.6F, 1.6F, 0.6F, 0.5F, {14, 8, 3});
      break;
    case SAMPLE_COLLECTOR:  // a great gold medal on a stand
      put(0, 0, 0.08F, 0.4F, 0.08F, kDarkWood, 0.58F);
      // The medal starts at 0.9 although the stand reaches 0.98, so the two overlap and no gap
      // shows between them.
      put(0, 0, 0.5F, 0.5F, 0.06F, kGold, 0.9F);
      break;
    default:  // the clerk's parcels, beside his counter
      // Centred at -1.1 and 0.5 wide, the lower parcel ends at -0.85, exactly where the counter's
      // top board begins. The smaller one stands on it at 0.4.
      put(-1.1F, 0.0F, 0.5F, 0.4F, 0.5F, {20, 13, 6});
      put(-1.1F, 0.0F, 0.35F, 0.3F, 0.35F, {22, 16, 8}, 0.4F);
      break;
  }
  return out;
}

}  // namespace

// The facing angle is in radians: 0 looks along +z, 1.57 along +x and -1.57 along -x, in each case
// away from the keeper's counter. The keepers at angle 0 are those whose row in kServices has
// `along_x` set, and the two must be changed together. Each id also needs its row in kServices,
// and each model name must be unique, since it forms the path of the model's files.
const std::vector<ServiceKeeper>& sample_service_keepers() {
  static const std::vector<ServiceKeeper> keepers{
      {3, "vil04", 0, {-4.0F, 0.0F, 3.0F}, 1.57F, "shop"},
      {4, "vil05", 2, {4.0F, 0.0F, 3.0F}, -1.57F, "inn"},
      {5, "vil06", 1, {-4.0F, 0.0F, -3.0F}, 1.57F, "church"},
      {SAMPLE_ALCHEMIST, "vil07", 2, {-7.0F, 0.0F, -5.0F}, 0.0F, "pot"},
      {SAMPLE_ABBOT, "vil08", 1, {7.0F, 0.0F, 2.6F}, -1.57F, "abbey"},
      {SAMPLE_BARKEEPER, "vil09", 0, {5.0F, 0.0F, -5.0F}, 0.0F, "bar"},
      {SAMPLE_COLLECTOR, "vil10", 1, {7.0F, 0.0F, -5.0F}, 0.0F, "medals"},
      {SAMPLE_CLERK, "vil11", 0, {7.0F, 0.0F, 4.5F}, -1.57F, "mailorder"},
  };
  return keepers;
}

// Gives the plain text with its tag, not yet in the cartridge's codes. An id with no line gives
// nullopt, while an unknown language gives the French text, as Said::in does. The banker (1) has a
// line here though he is not among sample_service_keepers.
std::optional<std::string> sample_keeper_line(std::int32_t id, std::string_view lang) {
  for (const Said& s : keeper_lines())
    if (static_cast<std::int32_t>(s.id) == id) return std::string(s.in(lang));
  return std::nullopt;
}

// Records hold a kind and its words; sample_scene_files adds the map and the stage when it writes
// them among the triggers of M01.
std::vector<ServiceRecord> sample_service_records() {
  // Packs the code into the upper 16 bits and the argument into the lower ones, so an argument
  // must stay below 0x10000. word(145, 7) gives 0x00910007.
  const auto word = [](std::uint32_t code, std::uint32_t arg) { return code << 16 | arg; };
  return {
      // Talking to the collector, then to the clerk, opens their counters
      // once the line closes (the facilities 7 and 5).
      {1, {word(6, SAMPLE_COLLECTOR), word(145, 7)}},
      {1, {word(6, SAMPLE_CLERK), word(145, 5)}},
      // The abbey stands open from the hero's arrival in the village.
      {3, {word(100, 0x799)}},
  };
}

// The texts come back unencoded, in the order of the table, so a caller that writes them to a file
// has to pass them through the game's encoding first.
std::vector<std::pair<std::uint32_t, std::string>> sample_alchemy_lines(std::string_view lang) {
  return rows_in(alchemy_lines(), lang);
}

// Adds to a writer that the caller owns and builds. The ids must not be used by the caller's own
// items. The elixir is also what the recipe in add_sample_services makes, so that recipe needs
// this item to exist.
void add_service_items(ItemTablesWriter& items) {
  // The elixir heals like the herb; the mini medal is kept for the collector.
  items.item({.id = SAMPLE_ELIXIR, .bits = 8 | (1U << 12), .battle_action = 12, .sell = 15, .price_code = 0xFFFF});
  // The names given here are French, and the article code has to suit their gender: the elixir
  // takes code 0 and the medal below the feminine one.
  items.name({.id = SAMPLE_ELIXIR, .name = game_text("élixir"), .plural = game_text("élixirs"), .article_code = 0});
  // Unlike the elixir, the medal gets no battle action and lacks bit 12, and it sells for 0.
  items.item({.id = SAMPLE_MINI_MEDAL, .bits = 8, .sell = 0, .price_code = 0xFFFF});
  items.name({.id = SAMPLE_MINI_MEDAL,
              .name = game_text("mini-médaille"),
              .plural = game_text("mini-médailles"),
              .article_code = SAMPLE_ARTICLES_FEMININE});
}

// Puts each service's furniture into the village as a node and a model that share a name. The
// pieces were laid out around (0, 0), and the node moves them to the counter's place, so that
// furniture() needs no map coordinates.
void add_service_furniture(MapWriter& village) {
  // Eight services take nodes 100 to 107, which the village must leave free.
  std::int64_t node = 100;
  for (const Service& s : kServices) {
    // The first service is M01M50F1 and the last M01M57F1. The name is made before `node` is
    // increased in the next statement, so name and number stay in step.
    const std::string name = fmt::format("M01M{:02}F1", node - 100 + 50);
    village.node(0, node++, -1, name, {s.counter[0], 0.0F, s.counter[1]});
    village.model(0, name, solid_model("counter", {{.solids = furniture(s)}}));
  }
}

// Paints a 64 by 64 image in memory, then cuts it into 8 by 8 tiles for the writer. Ground,
// counters and palette all rely on the same colour numbers, so a service's mark and its palette
// entry must be counted alike in both loops over kServices.
std::vector<std::uint8_t> sample_village_minimap() {
  // Colour 1 grass, 2 stone, 3 the counters' wood; 4 on, the services.
  constexpr std::size_t N = 64;
  std::array<std::uint8_t, N * N> pixels{};
  // The stone square covers pixels 24 to 39 both ways, which is -2 to 2 in map units; all the rest
  // is grass. The counters are painted afterwards, over this ground.
  for (std::size_t y = 0; y < N; ++y)
    for (std::size_t x = 0; x < N; ++x) pixels[y * N + x] = x >= 24 && x < 40 && y >= 24 && y < 40 ? 2 : 1;
  // Four pixels make one map unit and the map's origin falls on pixel 32, so the image covers -8
  // to 8. The shop's counter at (-4.8, 3.0) gives 12.8, rounded to 13, and 44.
  const auto to_pixel = [](float v) { return static_cast<int>(std::lround(v * 4.0F + 32.0F)); };
  // The end coordinates are exclusive. The bounds are cut to the image, so a mark that crosses the
  // edge loses its outer part instead of writing outside the array or into the next row.
  const auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t c) {
    for (int y = std::max(y0, 0); y < std::min(y1, static_cast<int>(N)); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, static_cast<int>(N)); ++x)
        pixels[static_cast<std::size_t>(y) * N + static_cast<std::size_t>(x)] = c;
  };
  std::uint8_t colour = 4;
  for (const Service& s : kServices) {
    const int cx = to_pixel(s.counter[0]), cy = to_pixel(s.counter[1]);
    // The counter, 6 pixels long and 3 deep, in its service's colour on a wooden rim.
    if (s.along_x) {
      // The rim is painted first and the colour over it, one pixel smaller on every side; the
      // other way round the rim would hide the colour.
      fill(cx - 4, cy - 2, cx + 4, cy + 2, 3);
      fill(cx - 3, cy - 1, cx + 3, cy + 1, colour);
    } else {
      // The same mark turned upright. For the shop, at (13, 44), the rim fills x 11 to 14 and y 40
      // to 47, and the colour x 12 to 13 and y 41 to 46.
      fill(cx - 2, cy - 4, cx + 2, cy + 4, 3);
      fill(cx - 1, cy - 3, cx + 1, cy + 3, colour);
    }
    // One colour number per service, whichever way its counter runs: 4 for the shop up to 11 for
    // the clerk.
    ++colour;
  }
  ObgWriter obg(8, 8);
  // The packed colours have red in the lowest five bits: 0x0E84 is {4, 20, 3}, 0x4A52 is {18, 18,
  // 18} and 0x0890 is {16, 4, 2}.
  obg.colour(1, 0x0E84).colour(2, 0x4A52).colour(3, 0x0890);
  // Counting starts again at 4, and the loop runs over the same rows in the same order as the one
  // that painted the marks. That is what gives each mark its own service's colour.
  colour = 4;
  for (const Service& s : kServices)
    obg.colour(colour++, static_cast<std::uint16_t>(s.colour[0] | s.colour[1] << 5 | s.colour[2] << 10));
  std::vector<std::uint16_t> map;
  for (std::size_t ty = 0; ty < 8; ++ty)
    for (std::size_t tx = 0; tx < 8; ++tx) {
      std::array<std::uint8_t, 64> tile{};
      // Copies one tile row by row: p / 8 is the row within the tile and p % 8 the column. For tx
      // = 3, ty = 2 and p = 10 this reads row 17 and column 26 of the image.
      for (std::size_t p = 0; p < 64; ++p) tile[p] = pixels[(ty * 8 + p / 8) * N + tx * 8 + p % 8];
      obg.tile(tile);
      // Tiles are added in reading order, so cell (tx, ty) refers to the tile just written, number
      // ty × 8 + tx. Equal tiles are not shared: all 64 are stored.
      map.push_back(static_cast<std::uint16_t>(ty * 8 + tx));
    }
  return obg.map(map).build();
}

// Gives two files for each keeper, the model and a motionless "stand" animation, both in the
// folder named after the model. Two keepers with one model name would overwrite each other's
// entries in the map.
std::map<std::string, std::vector<std::uint8_t>> sample_keeper_model_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const ServiceKeeper& k : sample_service_keepers()) {
    files[fmt::format("data/chara_sub/{0}.chr/{0}.nsbmd", k.model)] = keeper_model(k.id);
    files[fmt::format("data/chara_sub/{}.chr/stand.nsbca", k.model)] = still_animation("stand", 1);
  }
  return files;
}

// Writes to `rom` at the very end, once all the archives are complete. The items, the furniture,
// the minimap, the keepers' lines and the triggers are not handled here and have their own
// functions above.
void add_sample_services(RomWriter& rom) {
  // Keyed by the archive's path, so that the five passes of the language loop add their members to
  // the same archive. An archive comes into being the first time its path is used.
  std::map<std::string, Gpc2Writer> archives;
  // For sentences: the rows of one language, encoded, become a .nat member. The stem names both
  // the archive and its members, so "str_s01" in French gives data/bin/menu/str_s01.gp2 with
  // str_s01_fr.nat inside.
  const auto numbered = [&](std::string_view folder, std::string_view stem, std::string_view lang, const Saids& s) {
    archives[fmt::format("{}/{}.gp2", folder, stem)].file(fmt::format("{}_{}.nat", stem, lang),
                                                          numbered_text_file(game_texts(rows_in(s, lang))));
  };
  // For label tables: the same naming, with a .bin member. It takes finished rows and not a Said
  // table, because some tables are put together from several sources first. The rows must still be
  // plain text, as label_table does the encoding.
  const auto labels = [&](std::string_view folder, std::string_view stem, std::string_view lang, Rows rows) {
    archives[fmt::format("{}/{}.gp2", folder, stem)].file(fmt::format("{}_{}.bin", stem, lang), label_table(rows));
  };
  for (const std::string_view lang : LANGS) {
    numbered("data/bin/menu", "str_s01", lang, shop_lines());
    numbered("data/scenario", "str_in1", lang, inn_lines());
    numbered("data/scenario", "str_ch1", lang, church_lines());
    numbered("data/bin/menu", "str_bank", lang, bank_lines());
    numbered("data/bin/menu", "str_lui", lang, bar_lines());
    numbered("data/bin/menu", "str_dam", lang, abbey_lines());

    Rows bar = rows_in(bar_labels(), lang);
    // Vocations 1 to 6 become rows 18 to 23, so the warrior is 18 and the bard 23.
    for (const Said& v : vocation_names()) bar.emplace_back(v.id + 17, std::string(v.in(lang)));
    // The portal counter's entries share the bar's layout (support/sample_online.hpp).
    for (auto& row : sample_portal_menu_texts(lang)) bar.push_back(std::move(row));
    labels("data/bin/menu", "bm_lui", lang, bar);

    // The abbey's labels: the vocations (number − 1), Yes and No, its two
    // services and the level's sign.
    Rows abbey;
    // In this table the vocations begin at 0, so the warrior is row 0 and the bard row 5, well
    // below the words that start at 12.
    for (const Said& v : vocation_names()) abbey.emplace_back(v.id - 1, std::string(v.in(lang)));
    const Saids abbey_words{{12, "Oui", "Yes", "Ja", "Sí", "Sì"},
                            {13, "Non", "No", "Nein", "No", "No"},
                            {14, "Changer", "Change", "Wechseln", "Cambiar", "Cambia"},
                            {15, "Renouveler", "Renew", "Erneuern", "Renovar", "Rinnova"},
                            {16, "Niv.", "Lv.", "St.", "Nv.", "Lv."}};
    // rows_in returns a new vector that lives until the loop ends, so its strings can be moved out
    // and need no copying.
    for (auto& row : rows_in(abbey_words, lang)) abbey.push_back(std::move(row));
    labels("data/bin/menu", "bm_dama", lang, abbey);

    labels("data/bin/menu", "str_mdl", lang, rows_in(medal_lines(), lang));
    labels("data/menu", "str_da12", lang, rows_in(vpc_lines(), lang));
    labels("data/menu", "str_da10", lang, rows_in(vpc_labels(), lang));
    labels("data/bin/menu", "bm_rrb", lang, rows_in(alchemy_labels(), lang));

    // The recipe: number 1, the elixir from two herbs, no chance statistic,
    // category 1 for the almanac, no bonus recipe.
    CfgBinWriter recipes;
    // Fields that are not set below keep 0. Fields 2 and 3 are the ingredient and its count: item
    // 1, the herb, twice. The table holds numbers only and is the same in each language, yet each
    // language gets its own member.
    std::vector<RawValue> recipe(19, raw_int(0));
    recipe[0] = raw_int(SAMPLE_ELIXIR_RECIPE);
    recipe[1] = raw_int(SAMPLE_ELIXIR);
    recipe[2] = raw_int(1);
    recipe[3] = raw_int(2);
    // The almanac's category, far from the other fields that are set; the zeros in between and
    // after are part of the row's 19 values.
    recipe[14] = raw_int(1);
    recipes.entry(103, recipe);
    archives["data/bin/recipe.gp2"].file(fmt::format("recipe_{}.bin", lang), recipes.build());
  }
  // `folder` holds the whole path of the archive, such as data/bin/recipe.gp2. Building inside the
  // language loop would have given archives that lack the later languages.
  for (const auto& [folder, archive] : archives) rom.file(folder, archive.build());
  // The map is a temporary that lasts as long as the loop, so the bytes of each model can be moved
  // into the ROM.
  for (auto& [path, bytes] : sample_keeper_model_files()) rom.file(path, std::move(bytes));
}

}  // namespace lumo::test
