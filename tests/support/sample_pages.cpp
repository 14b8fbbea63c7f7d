/*
 * Builds the menu pages' made-up pictures and texts in memory and hands them to a RomWriter as
 * finished pac and gp2 files. Pictures are drawn on a Canvas, then packed either by pac_of or,
 * where several character sets share one palette, tile by tile with PacWriter. Texts live in Saids
 * tables that hold a number and one wording per language; rows_in cuts out one language and
 * text_table turns it into a cfgbin table. add_sample_pages gathers these tables per archive over
 * all languages before it builds any archive, while add_sample_page_pictures writes one file per
 * picture pac. The tables are function-local statics, built on first use and then shared by
 * reference, and neither public adder relies on the other having run.
 */
#include "support/sample_pages.hpp"

#include <map>

#include <fmt/format.h>

#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/game_text.hpp"
#include "support/pac_writer.hpp"
#include "support/sample_art.hpp"
#include "support/sample_said.hpp"

namespace lumo::test {
namespace {

using Rows = std::vector<std::pair<std::uint32_t, std::string>>;

constexpr std::uint16_t kInk = rgb(96, 64, 36);

// A table of (number, text) entries, as the text tables of cfgbin files hold them.
std::vector<std::uint8_t> text_table(const Rows& rows) {
  CfgBinWriter w;
  // The writer that stores the string must be the one that receives the entry, because the value
  // from w.string is put straight into that entry. Each row becomes one entry of two values, the
  // number and then the text, in the order of the rows; an empty list gives a table with no
  // entries.
  for (const auto& [id, text] : rows) w.entry(103, {raw_int(id), raw_str(w.string(game_text(text)))});
  return w.build();
}

// A parchment page with a brown frame inside its edges.
Canvas parchment(std::uint32_t width, std::uint32_t height) {
  // The sizes are cast to int before the margins are taken off, so the subtraction is signed. Each
  // margin counts twice, once per side: for a width of 256 the outer frame starts at 6 and is 244
  // wide, ending at 250, and the inner one starts at 11 and is 234 wide, ending at 245.
  Canvas c(width, height);
  c.gradient(0, 0, static_cast<int>(width), static_cast<int>(height), rgb(240, 222, 176), rgb(214, 188, 134));
  c.frame(6, 6, static_cast<int>(width) - 12, static_cast<int>(height) - 12, 3, rgb(128, 90, 48));
  c.frame(11, 11, static_cast<int>(width) - 22, static_cast<int>(height) - 22, 1, rgb(176, 132, 80));
  return c;
}

// The two-pane card: a dark blue page whose right quarter is a slate panel
// for the rows' icons, framed in gold.
Canvas two_panes() {
  // The two gradients meet at x = 128, so each pane takes half of the 256 pixels. The frame stays
  // inside the right one: 130 + 122 = 252 across and 30 + 150 = 180 down.
  Canvas c(256, 192);
  c.gradient(0, 0, 128, 192, rgb(20, 28, 64), rgb(8, 12, 32));
  c.gradient(128, 0, 128, 192, rgb(44, 52, 76), rgb(24, 28, 44));
  c.frame(130, 30, 122, 150, 2, rgb(200, 168, 80));
  return c;
}

// A pac of one picture under one name.
std::vector<std::uint8_t> picture_pac(const std::string& name, Canvas picture) {
  // The one name serves three times: for the group, for the picture in it and for the palette.
  return pac_of({{{name, {{name, std::move(picture)}}}}, {name}});
}

const Saids& banner_words() {
  // The table has a single row, so the position [0] used by story_pictures and the row's number 0
  // coincide.
  static const Saids s{{0, "L'histoire jusqu'ici", "The story so far", "Die Geschichte bisher",
                        "La historia hasta ahora", "La storia finora"}};
  return s;
}

// The story page's pictures: the text screen's parchment first (the pac's
// own picture), then its banner, 224 × 16, the screen "st_01" over the
// character set "st_01_{lang}" of each language, every banner laid out tile
// by tile the same way and coloured from one palette.
std::vector<std::uint8_t> story_pictures() {
  const Canvas page = parchment(256, 192);
  std::vector<Canvas> banners;
  for (const std::string_view lang : SAMPLE_LANGS) {
    // 224 × 16 pixels make 28 × 2 tiles of 8 × 8, the counts that the screen map and the tile
    // loops below rely on. A change of size has to be carried through to all of them.
    Canvas b(224, 16);
    b.gradient(0, 0, 224, 16, rgb(150, 40, 36), rgb(104, 24, 24));
    b.fill(0, 0, 224, 1, rgb(220, 180, 90)).fill(0, 15, 224, 1, rgb(220, 180, 90));
    const std::string_view words = banner_words()[0].in(lang);
    // Centres the words on x = 112, the middle of the banner: a text 100 pixels wide starts at 112
    // - 50 = 62.
    b.text(112 - text_width(words, 11) / 2, 2, words, 11, rgb(250, 240, 210), true);
    banners.push_back(std::move(b));
  }
  PacWriter pac;
  {
    // The parchment is indexed by itself, so its palette is independent of the banners' palette
    // further down.
    const Indexed one = index_colours({&page});
    std::vector<std::uint16_t> colours = one.palette;
    // Pads the palette with zeros to 256 entries, the full range that a one-byte pixel can
    // address.
    colours.resize(256, 0);
    std::vector<std::uint8_t> tiles;
    std::vector<std::uint16_t> map;
    // Turns the row-by-row picture into tiles: 24 rows of 32 tiles, each tile's 64 pixels stored
    // together. Pixel (3, 2) of tile (1, 1), for instance, is read from (8 + 2) * 256 + 8 + 3 =
    // 2571.
    for (std::uint32_t ty = 0; ty < 192 / 8; ++ty)
      for (std::uint32_t tx = 0; tx < 256 / 8; ++tx) {
        for (std::uint32_t r = 0; r < 8; ++r)
          for (std::uint32_t k = 0; k < 8; ++k) tiles.push_back(one.indices[0][(ty * 8 + r) * 256 + tx * 8 + k]);
        // The size before the push is the new tile's own number, so the map simply counts from 0
        // to 767. No equal tiles are merged, which keeps the map and the tile data in step.
        map.push_back(static_cast<std::uint16_t>(map.size()));
      }
    // A declared count of tiles × 1 with 64 bytes each: the reader takes 8 bits a pixel.
    pac.entry("bg_strdw.NCGR", char_block(static_cast<std::uint16_t>(map.size()), 1, tiles))
        .entry("bg_strdw.NSCR", scrn_block(32, 24, map))
        .entry("bg_strdw.NCLR", palt_block(colours));
  }
  std::vector<const Canvas*> all;
  // The pointers refer to elements of the vector, so they are taken once the last banner is in; a
  // later push_back could move the elements and leave them dangling.
  for (const Canvas& b : banners) all.push_back(&b);
  // All banners are indexed in one call because they share a single palette entry. Indexed one at
  // a time, the same colour could get a different number in each language. The result keeps one
  // index list per banner, in the order of the pointers.
  const Indexed indexed = index_colours(all);
  std::vector<std::uint16_t> colours = indexed.palette;
  colours.resize(256, 0);
  std::vector<std::uint16_t> map;
  // Position t shows tile t, from 0 to 55. This one map fits each language as long as every
  // character set below stores its tiles in the same order, left to right and then top to bottom.
  for (std::uint16_t t = 0; t < 28 * 2; ++t) map.push_back(t);
  pac.entry("st_01.NSCR", scrn_block(28, 2, map)).entry("st_01.NCLR", palt_block(colours));
  // The same l picks the banner's indices and the language's name, which works because the banners
  // were pushed in the order of SAMPLE_LANGS.
  for (std::size_t l = 0; l < banners.size(); ++l) {
    std::vector<std::uint8_t> tiles;
    for (std::uint32_t ty = 0; ty < 2; ++ty)
      for (std::uint32_t tx = 0; tx < 28; ++tx)
        for (std::uint32_t r = 0; r < 8; ++r)
          for (std::uint32_t k = 0; k < 8; ++k) tiles.push_back(indexed.indices[l][(ty * 8 + r) * 224 + tx * 8 + k]);
    // Each set holds 56 tiles of 64 bytes, 3584 bytes in all.
    pac.entry(fmt::format("st_01_{}.NCGR", SAMPLE_LANGS[l]), char_block(28 * 2, 1, tiles));
  }
  return pac.build();
}

// The story's summaries by number: where the story stands.
const Saids& summaries() {
  static const Saids s{
      {0, "Notre héros arrive au village. Ses comptoirs l'attendent, et un vieil homme parle d'une carte au trésor.",
       "Our hero has reached the village. Its counters wait for him, and an old man speaks of a treasure map.",
       "Unser Held erreicht das Dorf. Seine Schalter warten, und ein alter Mann spricht von einer Schatzkarte.",
       "Nuestro héroe llega al pueblo. Sus mostradores lo esperan, y un anciano habla de un mapa del tesoro.",
       "Il nostro eroe giunge al villaggio. I suoi banchi lo attendono, e un vecchio parla di una mappa del tesoro."},
  };
  return s;
}

// The visiting card's editor (the Profile settings of the menu): its title,
// rows, regions, answers, months, the lines of the birthday, the homes of
// each region and the speech styles (each style twice: its two forms).
const Saids& profile_texts() {
  // The lambda runs once, when the static is first initialised, so that the style rows can be
  // appended by a loop before the table becomes const.
  static const Saids s = [] {
    Saids t{
        {1, "Carte de visite", "Visiting card", "Visitenkarte", "Tarjeta de visita", "Biglietto da visita"},
        {2, "Origine", "Home", "Herkunft", "Origen", "Origine"},
        {3, "Anniversaire", "Birthday", "Geburtstag", "Cumpleaños", "Compleanno"},
        {5, "Façon de parler", "Way of speaking", "Redeweise", "Forma de hablar", "Modo di parlare"},
        {6, "Message", "Message", "Nachricht", "Mensaje", "Messaggio"},
        {7, "Lointain", "Far away", "Fern", "Lejano", "Lontano"},
        {8, "Voisin", "Nearby", "Nah", "Vecino", "Vicino"},
        {9, "Ici", "Here", "Hier", "Aquí", "Qui"},
        {12, "Valider", "Confirm", "Bestätigen", "Aceptar", "Conferma"},
        {13, "Retour", "Back", "Zurück", "Volver", "Indietro"},
        {14, "Votre message", "Your message", "Deine Nachricht", "Tu mensaje", "Il tuo messaggio"},
        {15, "Aimez-vous les voyages ?<YESNO>", "Do you like travelling?<YESNO>", "Reist du gern?<YESNO>",
         "¿Te gusta viajar?<YESNO>", "Ti piace viaggiare?<YESNO>"},
        {16, "Oui", "Yes", "Ja", "Sí", "Sì"},
        {17, "Non", "No", "Nein", "No", "No"},
        {18, "(aucun)", "(none)", "(keine)", "(ninguno)", "(nessuno)"},
        {20, "janvier", "January", "Januar", "enero", "gennaio"},
        {21, "février", "February", "Februar", "febrero", "febbraio"},
        {22, "mars", "March", "März", "marzo", "marzo"},
        {23, "avril", "April", "April", "abril", "aprile"},
        {24, "mai", "May", "Mai", "mayo", "maggio"},
        {25, "juin", "June", "Juni", "junio", "giugno"},
        {26, "juillet", "July", "Juli", "julio", "luglio"},
        {27, "août", "August", "August", "agosto", "agosto"},
        {28, "septembre", "September", "September", "septiembre", "settembre"},
        {29, "octobre", "October", "Oktober", "octubre", "ottobre"},
        {30, "novembre", "November", "November", "noviembre", "novembre"},
        {31, "décembre", "December", "Dezember", "diciembre", "dicembre"},
        {40, "Jour", "Day", "Tag", "Día", "Giorno"},
        {41, "Mois", "Month", "Monat", "Mes", "Mese"},
        {42, "Année", "Year", "Jahr", "Año", "Anno"},
        {10000, "Le village", "The village", "Das Dorf", "El pueblo", "Il villaggio"},
        {10001, "La plaine", "The plain", "Die Ebene", "La llanura", "La pianura"},
        {10200, "Le port", "The harbour", "Der Hafen", "El puerto", "Il porto"},
        {10300, "Quelque part", "Somewhere", "Irgendwo", "En algún lugar", "Da qualche parte"},
        {10310, "Les îles", "The islands", "Die Inseln", "Las islas", "Le isole"},
    };
    // The zeros are placeholders: the loop below sets the number on a copy of each row.
    const Said styles[] = {{0, "Poli", "Polite", "Höflich", "Educado", "Cortese"},
                           {0, "Franc", "Frank", "Offen", "Franco", "Schietto"},
                           {0, "Joyeux", "Cheerful", "Fröhlich", "Alegre", "Allegro"},
                           {0, "Timide", "Shy", "Schüchtern", "Tímido", "Timido"},
                           {0, "Savant", "Learned", "Gelehrt", "Sabio", "Dotto"},
                           {0, "Rêveur", "Dreamy", "Verträumt", "Soñador", "Sognatore"},
                           {0, "Bref", "Brief", "Knapp", "Breve", "Breve"},
                           {0, "Bavard", "Chatty", "Gesprächig", "Hablador", "Chiacchierone"}};
    for (std::uint32_t k = 0; k < std::size(styles); ++k) {
      for (const std::uint32_t form : {0U, 1U}) {
        Said style = styles[k];
        // Gives each style two neighbouring numbers with the same words: style 0 gets 30000 and
        // 30001, style 3 gets 30006 and 30007, and the eighth ends at 30015. Inserting a style in
        // the middle shifts the numbers of those after it.
        style.id = 30000 + 2 * k + form;
        t.push_back(style);
      }
    }
    return t;
  }();
  return s;
}

// The skill trees 1 to 26 (13 and 14 the shield and the bare hands, 15 on
// each vocation's own), tree 0 that the hero has while he has no vocation, and, at 115, what the flagged skill "Esprit
// " of tree 15 is followed by.
const Saids& tree_names() {
  static const Saids s{
      {0, "(aucune)", "(none)", "(keine)", "(ninguna)", "(nessuna)"},
      {1, "Épées", "Swords", "Schwerter", "Espadas", "Spade"},
      {2, "Lances", "Spears", "Speere", "Lanzas", "Lance"},
      {3, "Dagues", "Daggers", "Dolche", "Dagas", "Pugnali"},
      {4, "Bâtons", "Staves", "Stäbe", "Bastones", "Bastoni"},
      {5, "Fouets", "Whips", "Peitschen", "Látigos", "Fruste"},
      {6, "Éventails", "Fans", "Fächer", "Abanicos", "Ventagli"},
      {7, "Griffes", "Claws", "Klauen", "Garras", "Artigli"},
      {8, "Arcs", "Bows", "Bögen", "Arcos", "Archi"},
      {9, "Haches", "Axes", "Äxte", "Hachas", "Asce"},
      {10, "Masses", "Maces", "Keulen", "Mazas", "Mazze"},
      {11, "Boomerangs", "Boomerangs", "Bumerangs", "Bumeranes", "Boomerang"},
      {12, "Marteaux", "Hammers", "Hämmer", "Martillos", "Martelli"},
      {13, "Boucliers", "Shields", "Schilde", "Escudos", "Scudi"},
      {14, "Mains nues", "Bare hands", "Fäuste", "Manos", "Mani nude"},
      {15, "Courage", "Courage", "Mut", "Valor", "Coraggio"},
      {16, "Foi", "Faith", "Glaube", "Fe", "Fede"},
      {17, "Magie", "Magic", "Magie", "Magia", "Magia"},
      {18, "Concentration", "Focus", "Sammlung", "Concentración", "Concentrazione"},
      {19, "Ruse", "Cunning", "List", "Astucia", "Astuzia"},
      {20, "Chant", "Song", "Gesang", "Canto", "Canto"},
      {21, "Vaillance", "Valour", "Tapferkeit", "Valentía", "Valore"},
      {22, "Nature", "Nature", "Natur", "Naturaleza", "Natura"},
      {23, "Sagesse", "Wisdom", "Weisheit", "Sabiduría", "Saggezza"},
      {24, "Science", "Lore", "Wissen", "Ciencia", "Scienza"},
      {25, "Charme", "Charm", "Anmut", "Encanto", "Fascino"},
      {26, "Armes", "Arms", "Waffen", "Armas", "Armi"},
      {115, "du courage", "of courage", "des Mutes", "del valor", "del coraggio"},
  };
  return s;
}

// The skills of the two panels: Strength, and the flagged Spirit that takes its tree's name.
const Saids& skill_names() {
  // The space at the end of row 2 is part of the text, since the tree's wording follows it
  // directly: "Spirit " and "of courage" join to "Spirit of courage".
  static const Saids s{{1, "Force", "Strength", "Stärke", "Fuerza", "Forza"},
                       {2, "Esprit ", "Spirit ", "Geist ", "Espíritu ", "Spirito "}};
  return s;
}

const Saids& menu_lines() {
  // The tags in angle brackets are spelled alike in all five wordings; only the words around them
  // are translated.
  static const Saids s{
      {9002, "<ACTOR> utilise <I_NAME>.", "<ACTOR> uses <I_NAME>.", "<ACTOR> benutzt <I_NAME>.",
       "<ACTOR> usa <I_NAME>.", "<ACTOR> usa <I_NAME>."},
      {9003, "Rien ne se passe.", "Nothing happens.", "Nichts geschieht.", "No pasa nada.", "Non succede nulla."},
      {9004, "<TARGET> est en pleine forme.", "<TARGET> is in full health.", "<TARGET> ist bei bester Gesundheit.",
       "<TARGET> está en plena forma.", "<TARGET> è in piena forma."},
      {9007, "<ACTOR> n'a pas assez de PM.", "<ACTOR> does not have enough MP.", "<ACTOR> hat nicht genug MP.",
       "<ACTOR> no tiene PM suficientes.", "<ACTOR> non ha abbastanza PM."},
      {9010, "<ACTOR> ne peut pas agir.", "<ACTOR> cannot act.", "<ACTOR> kann nicht handeln.",
       "<ACTOR> no puede actuar.", "<ACTOR> non può agire."},
      {9016, "Mais cela reste sans effet.", "But it has no effect.", "Doch es wirkt nicht.", "Pero no surte efecto.",
       "Ma non ha effetto."},
  };
  return s;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::string>> sample_menu_lines(std::string_view lang) {
  // The rows are returned as rows_in gives them, the form that text_table accepts before it
  // applies game_text.
  return rows_in(menu_lines(), lang);
}

void add_sample_page_pictures(RomWriter& rom) {
  rom.file("data/ani/bg_ii0.pac", picture_pac("bg_ii0", parchment(256, 192)));
  rom.file("data/ani/bg_st.pac", picture_pac("bg_st", two_panes()));
  // This pac has its own builder because it combines a full page with a banner whose screen and
  // palette serve several character sets.
  rom.file("data/menu/bg_strdw.pac", story_pictures());
}

void add_sample_pages(RomWriter& rom) {
  // Keyed by the archive's full path, so that the languages of one table meet in the same writer.
  std::map<std::string, Gpc2Writer> archives;
  for (const std::string_view lang : SAMPLE_LANGS) {
    const auto put = [&](std::string_view folder, std::string_view stem, std::vector<std::uint8_t> bytes) {
      // The first use of a path creates an empty writer and later languages add to it. For
      // "data/prm", "str_gskl" and fr, the file str_gskl_fr.bin goes into data/prm/str_gskl.gp2.
      archives[fmt::format("{}/{}.gp2", folder, stem)].file(fmt::format("{}_{}.bin", stem, lang), std::move(bytes));
    };
    put("data/scenario", "str_ol", text_table(rows_in(summaries(), lang)));
    put("data/bin", "profstr", text_table(rows_in(profile_texts(), lang)));
    put("data/prm", "str_gskl", text_table(rows_in(tree_names(), lang)));
    // Built by hand rather than with text_table, since a skill's entry has the tag 102 and six
    // values instead of 103 and two.
    CfgBinWriter names;
    for (const Said& n : skill_names()) {
      // The flag goes into the entry's last value: 1 for skill 2, whose name is completed by its
      // tree, and 0 for skill 1.
      const std::int32_t flagged = n.id == 2 ? 1 : 0;
      names.entry(102, {raw_int(n.id), raw_str(names.string(game_text(n.in(lang)))), raw_int(0), raw_int(0), raw_int(0),
                        raw_int(static_cast<std::uint32_t>(flagged))});
    }
    put("data/prm", "sklname", names.build());
  }
  // Runs after the language loop, when each archive has all its files. The key named folder is the
  // whole path including the .gp2 ending, and the map hands the archives over sorted by it,
  // data/bin/profstr.gp2 first.
  for (const auto& [folder, archive] : archives) rom.file(folder, archive.build());
}

}  // namespace lumo::test
