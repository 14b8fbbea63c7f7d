/*
 * Builds in memory the files of the sample cartridge's character creation, as a map from game path
 * to bytes. Small helpers paint pictures on canvases with shared colours and one cell geometry, so
 * that highlights and icon sheets fit the backgrounds they belong to. screen_files and cell_files
 * pack the pictures into archives, keyboard_table and palette_table write data tables, and
 * sample_creation_files joins these with the texts. The words of the pictures are looked up
 * through lang_index. The three public colour arrays feed both the swatches on the pages and the
 * palette table.
 */
#include "support/sample_creation.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/utf8.hpp"
#include "support/battle_tables_writer.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/game_text.hpp"
#include "support/nitro_2d_writer.hpp"
#include "support/nitro_writer.hpp"
#include "support/pac_writer.hpp"
#include "support/rom_writer.hpp"
#include "support/sample_art.hpp"
#include "support/sample_words.hpp"

namespace lumo::test {

// The order is that of the swatches on the page and of row 0x64 in the palette table. The count
// matters too: ten entries make swatch_back use five columns, where another count gets four. The
// first colour is also the hair of the style icons.
const std::array<std::uint16_t, 10> SAMPLE_HAIR_COLOURS{
    rgb(96, 56, 24),    rgb(32, 28, 32),    rgb(200, 72, 32), rgb(240, 208, 96), rgb(152, 104, 56),
    rgb(150, 150, 160), rgb(240, 240, 232), rgb(56, 96, 216), rgb(56, 160, 72),  rgb(136, 64, 176)};
// Goes into the palette table three times, with 2, 4 and 8 shades a tone. The third tone is also
// the skin of the hair and face icons.
const std::array<std::uint16_t, 8> SAMPLE_SKIN_TONES{rgb(255, 232, 216), rgb(248, 216, 184), rgb(248, 200, 176),
                                                     rgb(232, 184, 128), rgb(208, 160, 112), rgb(184, 128, 88),
                                                     rgb(136, 88, 56),   rgb(88, 56, 40)};
const std::array<std::uint16_t, 8> SAMPLE_EYE_COLOURS{rgb(24, 24, 24),   rgb(104, 64, 32),  rgb(152, 112, 40),
                                                      rgb(48, 144, 64),  rgb(48, 104, 216), rgb(128, 136, 152),
                                                      rgb(128, 56, 168), rgb(216, 144, 32)};

namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

constexpr std::array<std::string_view, 5> kLangs{"de", "en", "es", "fr", "it"};

// ---- Words of the pictures, by language (de, en, es, fr, it) --------------------

using Words = std::array<std::string_view, 5>;
std::size_t lang_index(std::string_view lang) {
  // "es" gives 2, its place in kLangs and in the Words arrays, so those orders must change
  // together. A code outside the list gives 5, one past the end of a Words array, so callers must
  // pass one of the five.
  return static_cast<std::size_t>(std::find(kLangs.begin(), kLangs.end(), lang) - kLangs.begin());
}

// The eight rows of the upper screen, which are also the pages' captions.
constexpr std::array<Words, 8> kRows{{
    {"Geschlecht", "Sex", "Sexo", "Sexe", "Sesso"},
    {"Statur", "Build", "Figura", "Silhouette", "Fisico"},
    {"Frisur", "Hairstyle", "Peinado", "Coiffure", "Capelli"},
    {"Haarfarbe", "Hair colour", "Color pelo", "Couleur", "Colore"},
    {"Gesicht", "Face", "Cara", "Visage", "Viso"},
    {"Haut", "Skin", "Piel", "Peau", "Pelle"},
    {"Augen", "Eyes", "Ojos", "Yeux", "Occhi"},
    {"Name", "Name", "Nombre", "Nom", "Nome"},
}};
constexpr Words kMan{"Mann", "Man", "Hombre", "Homme", "Uomo"};
constexpr Words kWoman{"Frau", "Woman", "Mujer", "Femme", "Donna"};
constexpr Words kNext{"Weiter", "Next", "Seguir", "Suite", "Avanti"};
constexpr Words kBack{"Zurück", "Back", "Volver", "Retour", "Indietro"};
constexpr Words kQuestion{"Ist der Name gut?", "Is this name right?", "¿Este nombre?", "Ce nom vous va ?",
                          "Va bene il nome?"};

// ---- Colours of the screens --------------------------------------------------------

constexpr std::uint16_t INK = rgb(248, 248, 240);
constexpr std::uint16_t DARK = rgb(24, 32, 56);
constexpr std::uint16_t BOX = rgb(40, 56, 96);
constexpr std::uint16_t EDGE = rgb(200, 176, 96);
constexpr std::uint16_t GLOW = rgb(255, 224, 96);

// A lower screen's background: a deep gradient under a faint checker, and a
// band for the caption and the tabs.
Canvas lower_back(std::uint16_t top, std::uint16_t bottom) {
  Canvas c(256, 192);
  c.gradient(0, 0, 256, 192, top, bottom);
  for (int y = 32; y < 160; y += 16) c.fill(0, y, 256, 1, rgb(64, 72, 104));
  for (int x = 0; x < 256; x += 16) c.fill(x, 28, 1, 132, rgb(64, 72, 104));
  c.fill(0, 0, 256, 28, DARK).fill(0, 27, 256, 1, EDGE);
  c.fill(0, 160, 256, 32, DARK).fill(0, 160, 256, 1, EDGE);
  return c;
}

// An empty box with a light edge: a grid cell of a page.
void cell_box(Canvas& c, int x, int y, int w, int h) { c.fill(x, y, w, h, BOX).frame(x, y, w, h, 1, EDGE); }

// ---- Pac archives of pictures ----------------------------------------------------

// The palette names of an archive: the screen's and the recruit's.
std::vector<std::string> palettes(const std::string& stem) { return {stem + "_pltt", stem + "_npc_pltt"}; }

// ---- The pictures ------------------------------------------------------------------

Canvas main_back(std::string_view lang) {
  Canvas c(256, 192);
  c.gradient(0, 0, 256, 128, rgb(72, 120, 200), rgb(200, 224, 248));
  c.checker(0, 128, 256, 64, 16, rgb(120, 168, 96), rgb(96, 144, 80));
  c.fill(112, 32, 140, 144, DARK).frame(112, 32, 140, 144, 1, EDGE);
  for (std::size_t k = 0; k < kRows.size(); ++k)
    c.text(124, 40 + 16 * static_cast<int>(k) + 1, kRows[k][lang_index(lang)], 10, rgb(208, 200, 168));
  c.text(8, 6, "LUMORA", 16, GLOW, true);
  return c;
}

// The eight rows in their highlighted look, stacked.
Canvas main_rows(std::string_view lang) {
  // Text sits at (4, 1) in its row, so row k of this strip laid at (120, 40 + 16k) puts its word
  // exactly over the one main_back draws at (124, 41 + 16k).
  Canvas c(80, 128);
  for (int k = 0; k < 8; ++k) {
    c.gradient(0, 16 * k, 80, 16, rgb(248, 216, 96), rgb(200, 136, 40));
    c.text(4, 16 * k + 1, kRows[static_cast<std::size_t>(k)][lang_index(lang)], 10, DARK);
  }
  return c;
}

Canvas caption(std::string_view text) {
  Canvas c(112, 16);
  c.text(2, 1, text, 12, GLOW, true);
  return c;
}

// The pages whose background is drawn per language carry their caption in
// it, where the other pages lay theirs (8, 8).
void captioned_back(Canvas& c, std::string_view text) { c.text(10, 9, text, 12, GLOW, true); }

Canvas sex_back(std::string_view lang) {
  Canvas c = lower_back(rgb(56, 40, 96), rgb(24, 16, 48));
  captioned_back(c, kRows[0][lang_index(lang)]);
  for (int k = 0; k < 2; ++k) {
    cell_box(c, 64, 48 + 48 * k, 128, 32);
    const std::string_view word = (k == 0 ? kMan : kWoman)[lang_index(lang)];
    c.text(128 - text_width(word, 14) / 2, 55 + 48 * k, word, 14, INK);
  }
  return c;
}

// The inner box starts 8 pixels in, which leaves room for the glowing frame. Laid at (56, 40 +
// 48k), it covers a 128 × 32 cell of sex_back and the words coincide: 56 + 72 is 128 and 40 + 15
// is 55.
Canvas sex_highlight(std::string_view word) {
  Canvas c(144, 48);
  c.frame(0, 0, 144, 48, 3, GLOW).gradient(8, 8, 128, 32, rgb(248, 208, 96), rgb(208, 128, 40));
  c.text(72 - text_width(word, 14) / 2, 15, word, 14, DARK);
  return c;
}

// The builds of the figure page, as the creation's table scales them.
constexpr std::array<std::array<int, 2>, 5> kBuilds{
    {{3768, 4255}, {3637, 4136}, {3850, 4014}, {4132, 3891}, {3870, 3764}}};

// A figure of a build standing in a 32 × 72 cell whose top is at y.
void silhouette(Canvas& c, int x, int y, int build, std::uint16_t colour) {
  // The scales are in 4096ths and the divisions round down. Build 0 gets a width of 10 * 3768 /
  // 4096 = 9 and a height of 52 * 4255 / 4096 = 54; build 3 gets 10 and 49. Dividing before
  // multiplying would turn 3768 / 4096 into 0.
  const int width = 10 * kBuilds[static_cast<std::size_t>(build)][0] / 4096;
  const int height = 52 * kBuilds[static_cast<std::size_t>(build)][1] / 4096;
  // The builds share one foot line and grow upwards from it. Build 0 has its body top 14 pixels
  // down the cell and its head's centre at 12, so the disc of radius 6 still fits.
  const int feet = y + 68;
  c.fill(x + 16 - width / 2, feet - height, width, height - 12, colour);
  c.disc(x + 16, feet - height - 2, 6, colour);
  c.fill(x + 16 - width / 2, feet - 12, width / 2 - 1, 12, colour).fill(x + 17, feet - 12, width / 2 - 1, 12, colour);
}

Canvas figure_back(bool female) {
  Canvas c = lower_back(female ? rgb(104, 48, 88) : rgb(40, 72, 120), rgb(16, 24, 40));
  for (int k = 0; k < 5; ++k) {
    cell_box(c, 32 + 40 * k, 40, 32, 72);
    silhouette(c, 32 + 40 * k, 40, k, rgb(144, 152, 176));
  }
  return c;
}

Canvas figure_highlight(int build) {
  Canvas c(32, 72);
  c.gradient(0, 0, 32, 72, rgb(248, 224, 120), rgb(200, 120, 40));
  silhouette(c, 0, 0, build, DARK);
  c.frame(0, 0, 32, 72, 1, GLOW);
  return c;
}

Canvas grid_back(std::uint16_t top, int columns) {
  Canvas c = lower_back(top, rgb(16, 24, 40));
  // Both layouts are centred on the 256 pixels: five cells 40 apart run from 32 to 224, four cells
  // 48 apart from 40 to 216. swatch_back repeats these numbers and must change with them.
  const int pitch = columns == 5 ? 40 : 48;
  const int left = columns == 5 ? 32 : 40;
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < columns; ++k) cell_box(c, left + pitch * k, 40 + 40 * r, 32, 32);
  return c;
}

// A small head for the icons: skin, then hair of style `style` on top.
void head(Canvas& c, int x, int y, int style, std::uint16_t hair, bool female) {
  c.disc(x + 16, y + 18, 10, SAMPLE_SKIN_TONES[2]);
  // Ten styles come from five cuts: 5 to 9 repeat the cuts of 0 to 4 and add a disc, at x + 6 for
  // an odd style and x + 28 for an even one. Style 6 is thus the tall cut with a tail at x + 28.
  const int s = style % 10;
  switch (s % 5) {
    case 0: c.fill(x + 6, y + 4, 20, 8, hair); break;                                  // short
    case 1: c.fill(x + 6, y + 2, 20, 6, hair).fill(x + 10, y, 12, 4, hair); break;     // tall
    case 2: c.fill(x + 6, y + 4, 20, 7, hair).fill(x + 4, y + 8, 5, 16, hair); break;  // side lock
    case 3: c.fill(x + 5, y + 4, 22, 8, hair).fill(x + 5, y + 8, 4, 22, hair).fill(x + 23, y + 8, 4, 22, hair); break;
    default: c.disc(x + 16, y + 7, 9, hair); break;  // round
  }
  if (s >= 5) c.disc(x + 28 - 22 * (s % 2), y + 24, 4, hair);  // a tail or bun
  if (female) c.fill(x + 5, y + 12, 4, 12, hair).fill(x + 23, y + 12, 4, 12, hair);
  c.fill(x + 11, y + 17, 2, 2, DARK).fill(x + 19, y + 17, 2, 2, DARK);
}

Canvas hair_icons(bool female) {
  // Five columns and two rows at the pitch of grid_back, without its margins: 4 * 40 + 32 = 192
  // and 40 + 32 = 72. Laid at (32, 40), the icons fall into that page's cells. face_icons uses the
  // same measures.
  Canvas c(192, 72);
  for (int k = 0; k < 10; ++k) head(c, 40 * (k % 5), 40 * (k / 5), k, SAMPLE_HAIR_COLOURS[0], female);
  return c;
}

// Ten faces: the eyes, brows and mouth differ.
Canvas face_icons(bool female) {
  Canvas c(192, 72);
  for (int k = 0; k < 10; ++k) {
    const int x = 40 * (k % 5);
    const int y = 40 * (k / 5);
    c.disc(x + 16, y + 16, 13, SAMPLE_SKIN_TONES[2]);
    // Eye size repeats after 3 faces and mouth width after 4, so no two of the ten share both.
    // Face 7 has eyes of 3 pixels, raised brows and a mouth 12 wide.
    const int eye = 2 + k % 3;
    c.fill(x + 8, y + 12, eye, eye, DARK).fill(x + 22, y + 12, eye, eye, DARK);
    c.fill(x + 7, y + 9 - k % 2, 6, 1, DARK).fill(x + 20, y + 9 - k % 2, 6, 1, DARK);
    const int mouth = 6 + 2 * (k % 4);
    c.fill(x + 16 - mouth / 2, y + 22 + (k / 5), mouth, 2, rgb(176, 64, 64));
    if (female) c.fill(x + 7, y + 16, 3, 2, rgb(232, 144, 144)).fill(x + 23, y + 16, 3, 2, rgb(232, 144, 144));
  }
  return c;
}

template <std::size_t N>
Canvas swatch_back(std::uint16_t top, const std::array<std::uint16_t, N>& colours, bool eyes) {
  constexpr int columns = N == 10 ? 5 : 4;
  Canvas c = grid_back(top, columns);
  const int pitch = columns == 5 ? 40 : 48;
  const int left = columns == 5 ? 32 : 40;
  for (std::size_t k = 0; k < N; ++k) {
    const int x = left + pitch * static_cast<int>(k % columns) + 4;
    const int y = 40 + 40 * static_cast<int>(k / columns) + 4;
    if (eyes) {
      c.fill(x, y + 6, 24, 12, INK).disc(x + 12, y + 12, 5, colours[k]).disc(x + 12, y + 12, 2, DARK);
    } else {
      // Halves the three five-bit channels at once for the gradient's lower end. The mask clears
      // the lowest bit of each channel, which the shift would otherwise push into the channel
      // below; a channel of 25 becomes 12. It drops bit 15 too, which the OR then sets.
      c.gradient(x, y, 24, 24, colours[k], static_cast<std::uint16_t>(((colours[k] & 0x7BDE) >> 1) | 0x8000));
    }
  }
  return c;
}

// ---- The name keyboard --------------------------------------------------------------

// A key of the keyboard: its text and alternate text (UTF-8), its kind and span.
struct Key {
  std::string text;
  std::string alt;
  // Zero for a letter, digit or sign that belongs to one page; another value marks a key of the
  // control row, which the pages share.
  std::int32_t kind = 0;
  std::int32_t span = 1;
};

// Keys sit on a grid of 24-pixel cells, so that every key covers whole tiles.
constexpr int kKeyLeft = 16;
constexpr int kKeyTop = 64;
constexpr int kKeyPitch = 24;
// Serves as the weight of a row in a key's code and as the row length of keyboard_table's grid, so
// the spans of a row must not add up to more than ten.
constexpr int kColumns = 10;

struct Page {
  std::int32_t id;
  std::vector<std::vector<Key>> rows;
};

// The control row of every page: capitals, accents, signs, erase and end.
std::vector<Key> control_row() {
  // Five keys of two columns fill the ten of the grid exactly. Their labels must differ from one
  // another, because keyboard_table finds a shared key by its text.
  return {{"ABC", "", 1, 2}, {"ÀÉ", "", 4, 2}, {"?!", "", 7, 2}, {"<", "", 5, 2}, {"OK", "", 6, 2}};
}

std::vector<Page> keyboard_pages() {
  // Pairs the strings by code point, since accented letters take several bytes in UTF-8. A space
  // in the upper string, or an upper string that is too short, leaves a key without an alternate,
  // as for ß and the digits. The space opposite ß also keeps the letters after it paired.
  const auto letters = [](std::string_view lower, std::string_view upper) {
    std::vector<Key> row;
    const std::u32string l = core::code_points(lower);
    const std::u32string u = core::code_points(upper);
    for (std::size_t i = 0; i < l.size(); ++i) {
      Key k;
      core::append_utf8(k.text, l[i]);
      if (i < u.size() && u[i] != U' ') core::append_utf8(k.alt, u[i]);
      row.push_back(k);
    }
    return row;
  };
  // Pages 4 and 8 keep an empty third row so that their control row stays fourth, where page 3 has
  // it: the shared keys are written with page 3's position. screen_files picks the pages by their
  // order in this list.
  return {
      {3,
       {letters("abcdefghij", "ABCDEFGHIJ"), letters("klmnopqrst", "KLMNOPQRST"), letters("uvwxyz -.'", "UVWXYZ -.'"),
        control_row()}},
      {4, {letters("éèêàâçôûùï", "ÉÈÊÀÂÇÔÛÙÏ"), letters("ëñßäöüœíóá", "ËÑ ÄÖÜŒÍÓÁ"), {}, control_row()}},
      {8, {letters("0123456789", ""), letters("!?&+()/:;*", ""), {}, control_row()}},
  };
}

// The key's cell: its code, then where it lies.
struct PlacedKey {
  Key key;
  std::int32_t code;
  int x;
  int y;
};

std::vector<PlacedKey> placed_keys(const Page& page) {
  std::vector<PlacedKey> out;
  for (std::size_t r = 0; r < page.rows.size(); ++r) {
    int column = 0;
    for (const Key& k : page.rows[r]) {
      // The code is the page id times 100, plus ten a row, plus the column. On page 3 the m is in
      // row 1, column 2: code 312 at (64, 88). OK starts in column 8 of row 3: code 338 at (208,
      // 136). Four rows of ten stay below 100, so codes of different pages cannot meet.
      out.push_back({k, page.id * 100 + static_cast<std::int32_t>(r) * kColumns + column, kKeyLeft + kKeyPitch * column,
                     kKeyTop + kKeyPitch * static_cast<int>(r)});
      column += k.span;
    }
  }
  return out;
}

std::vector<std::uint8_t> keyboard_table() {
  CfgBinWriter w;
  // Two passes go over the pages: the first writes the keys and notes the codes of the control
  // row, the second writes a grid of codes for each page. The second needs the finished map,
  // because pages 4 and 8 refer to page 3's control keys; at() throws for a label that page 3
  // lacks.
  const auto pages = keyboard_pages();
  // Keys shared by the pages (the control row) are written once, with the code of page 3.
  std::map<std::string, std::int32_t> control;
  for (const Page& page : pages) {
    for (const PlacedKey& p : placed_keys(page)) {
      if (p.key.kind != 0 && page.id != 3) continue;
      w.entry(101, {raw_int(static_cast<std::uint32_t>(p.code)), raw_int(static_cast<std::uint32_t>(p.x)),
                    raw_int(static_cast<std::uint32_t>(p.y)), raw_str(w.string(game_text(p.key.text))),
                    raw_str(w.string(game_text(p.key.alt))), raw_int(static_cast<std::uint32_t>(p.key.kind)),
                    raw_int(0), raw_int(static_cast<std::uint32_t>(p.key.span))});
      if (p.key.kind != 0) control[p.key.text] = p.code;
    }
  }
  for (const Page& page : pages) {
    std::vector<RawValue> v{raw_int(static_cast<std::uint32_t>(page.id)), raw_int(kColumns), raw_int(4)};
    std::vector<std::int32_t> cells(4 * kColumns, -1);
    for (const PlacedKey& p : placed_keys(page)) {
      const int column = (p.x - kKeyLeft) / kKeyPitch;
      const int row = (p.y - kKeyTop) / kKeyPitch;
      const std::int32_t code = p.key.kind != 0 ? control.at(p.key.text) : p.code;
      // A key's first column holds its code, the further ones it spans hold -2, and -1 stays where
      // there is no key. For OK on page 8, cells 38 and 39 become 338 and -2.
      for (int s = 0; s < p.key.span; ++s)
        cells[static_cast<std::size_t>(row * kColumns + column + s)] = s == 0 ? code : -2;
    }
    for (const std::int32_t c : cells) v.push_back(raw_int(static_cast<std::uint32_t>(c)));
    w.entry(103, v);
  }
  return w.build();
}

// A keyboard picture: its caption, the name line, then every key of the page as a cap
// with its letter, in the set's case.
Canvas keyboard_picture(const Page& page, bool capitals, std::string_view lang) {
  Canvas c = lower_back(rgb(40, 72, 104), rgb(16, 24, 40));
  captioned_back(c, kRows[7][lang_index(lang)]);
  c.fill(80, 32, 104, 16, BOX).frame(80, 32, 104, 16, 1, EDGE);
  for (const PlacedKey& p : placed_keys(page)) {
    // A cap takes 16 pixels a column where the grid gives 24, so a control key is 32 wide in a
    // place of 48.
    const int w = 16 * p.key.span;
    c.gradient(p.x, p.y, w, 16, rgb(232, 232, 224), rgb(168, 176, 192)).frame(p.x, p.y, w, 16, 1, DARK);
    // Keys without an alternate, such as the control row and the space, keep their text on the
    // capitals picture. The space is then drawn as an underscore, as its cap would otherwise look
    // empty.
    const std::string& label = capitals && !p.key.alt.empty() ? p.key.alt : p.key.text;
    const std::string shown = label == " " ? "_" : label;
    c.text(p.x + w / 2 - text_width(shown, 10) / 2, p.y + 2, shown, 10, DARK);
  }
  return c;
}

Canvas question_window(std::string_view lang) {
  Canvas c(256, 80);
  c.fill(8, 8, 240, 64, DARK).frame(8, 8, 240, 64, 2, INK);
  c.text(20, 22, kQuestion[lang_index(lang)], 14, INK);
  return c;
}

Canvas answer_window() {
  Canvas c(64, 48);
  c.fill(0, 0, 64, 45, DARK).frame(0, 0, 64, 45, 2, INK);
  return c;
}

// ---- The archives ----------------------------------------------------------------------

Files screen_files() {
  Files files;
  Gpc2Writer ms, sx, nm;
  const auto& pages = keyboard_pages();
  for (const std::string_view l : kLangs) {
    const std::string lang(l);
    ms.file(fmt::format("bg_cm_ms_{}.pac", lang),
            pac_of({{{"cm_mainscr_chara", {{"cm_mainscr", main_back(lang)}, {"cm_mainscr_npc", main_back(lang)}}},
                     {"cm_mainscr_sel_chara", {{"cm_maniscr_sel", main_rows(lang)}}}},
                    palettes("cm_mainscr")}));
    sx.file(fmt::format("bg_cm_sx_{}.pac", lang),
            pac_of({{{"cm_sex_chara", {{"cm_sex_back", sex_back(lang)}, {"cm_sex_back_npc", sex_back(lang)}}},
                     {"cm_sex_sel_chara",
                      {{"cm_sex_sel_man", sex_highlight(kMan[lang_index(lang)])},
                       {"cm_sex_sel_woman", sex_highlight(kWoman[lang_index(lang)])}}}},
                    palettes("cm_sex")}));
    // The first page gives two pictures, in small letters and in capitals; the accents and the
    // signs have one each, drawn with the keys' plain text.
    nm.file(fmt::format("bg_cm_nm_{}.pac", lang),
            pac_of({{{"cm_name_chara",
                      {{"cm_name_small", keyboard_picture(pages[0], false, lang)},
                       {"cm_name_capital", keyboard_picture(pages[0], true, lang)},
                       {"cm_name_europe", keyboard_picture(pages[1], false, lang)},
                       {"cm_name_symbol", keyboard_picture(pages[2], false, lang)}}},
                     {"cm_win_chara",
                      {{"cm_save_mes", question_window(lang)},
                       {"cm_save_mes_npc", question_window(lang)},
                       {"cm_save_select", answer_window()}}}},
                    palettes("cm_name")}));
  }
  files["data/ani/bg_cm_ms.gp2"] = ms.build();
  files["data/ani/bg_cm_sx.gp2"] = sx.build();
  files["data/ani/bg_cm_nm.gp2"] = nm.build();

  // The captions of a page in the five languages, beside its background.
  const auto captioned = [](const std::string& n, Canvas back, std::size_t row) {
    // The background goes first, then the captions under its name plus a language code, such as
    // cm_haircol_fr, so one archive serves the five languages.
    std::vector<PacScreen> screens{{n, std::move(back)}};
    for (const std::string_view l : kLangs)
      screens.push_back({fmt::format("{}_{}", n, l), caption(kRows[row][lang_index(l)])});
    return screens;
  };
  for (const bool female : {false, true}) {
    const std::string letter = female ? "f" : "m";
    const std::string word = female ? "woman" : "man";
    {
      const std::string n = "cm_figure_" + word;
      std::vector<PacScreen> sel;
      for (int k = 0; k < 5; ++k) sel.push_back({fmt::format("{}_sel{:02}", n, k + 1), figure_highlight(k)});
      files[fmt::format("data/ani/bg_cm_fig_{0}.gp2", letter)] =
          Gpc2Writer()
              .file(fmt::format("bg_cm_fig_{}.pac", letter),
                    pac_of(
                        {{{n + "_chara", captioned(n, figure_back(female), 1)}, {n + "_sel_chara", sel}}, palettes(n)}))
              .build();
    }
    const std::uint16_t tint = female ? rgb(104, 48, 88) : rgb(40, 72, 120);
    // One loop body can serve both pages because the tuples have the same type: the literals decay
    // to const char*, and the row is a std::size_t in both. The numbers 2 and 4 pick the captions
    // in kRows, hairstyle and face.
    for (const auto& [file, base, row, icons] : {std::tuple{"ht", "cm_hairtype_", std::size_t{2}, hair_icons(female)},
                                                 std::tuple{"fac", "cm_face_", std::size_t{4}, face_icons(female)}}) {
      const std::string n = base + word;
      files[fmt::format("data/ani/bg_cm_{}_{}.gp2", file, letter)] =
          Gpc2Writer()
              .file(fmt::format("bg_cm_{}_{}.pac", file, letter),
                    pac_of({{{n + "_chara", captioned(n, grid_back(tint, 5), row)},
                             {n + "_icon_chara", {{n + "_icon", icons}}}},
                            palettes(n)}))
              .build();
    }
  }
  const auto colour_page = [&](std::string_view file, const std::string& n, std::size_t row, Canvas back) {
    files[fmt::format("data/ani/bg_cm_{}.gp2", file)] =
        Gpc2Writer()
            .file(fmt::format("bg_cm_{}.pac", file),
                  pac_of({{{n + "_chara", captioned(n, std::move(back), row)}}, palettes(n)}))
            .build();
  };
  colour_page("hc", "cm_haircol", 3, swatch_back(rgb(88, 64, 40), SAMPLE_HAIR_COLOURS, false));
  colour_page("sc", "cm_skincol", 5, swatch_back(rgb(104, 72, 56), SAMPLE_SKIN_TONES, false));
  colour_page("ec", "cm_eyecol", 6, swatch_back(rgb(40, 80, 96), SAMPLE_EYE_COLOURS, true));
  return files;
}

// ---- Cells -----------------------------------------------------------------------

// A bank of cells, each a picture whose top-left corner is its anchor, made
// of 8 × 8 objects of 256 colours over one palette and one run of tiles.
Canvas arrow(bool left) {
  Canvas c(16, 16);
  c.fill(0, 0, 16, 16, BOX).frame(0, 0, 16, 16, 1, EDGE);
  for (int i = 0; i < 5; ++i) {
    // Columns of 1, 3, 5, 7 and 9 pixels around y 8 make the triangle. The tip is at x 5 for the
    // left arrow and at x 10 for the right one, which is built backwards.
    const int x = left ? 5 + i : 10 - i;
    c.fill(x, 8 - i, 1, 2 * i + 1, INK);
  }
  return c;
}

Canvas button(std::string_view word) {
  Canvas c(48, 16);
  c.gradient(0, 0, 48, 16, rgb(96, 128, 200), rgb(40, 56, 120)).frame(0, 0, 48, 16, 1, EDGE);
  c.text(24 - text_width(word, 10) / 2, 2, word, 10, INK);
  return c;
}

Canvas tab(int number) {
  Canvas c(16, 16);
  c.fill(0, 0, 16, 16, BOX).frame(0, 0, 16, 16, 1, EDGE);
  const std::string digit = std::to_string(number);
  c.text(8 - text_width(digit, 10) / 2, 2, digit, 10, INK);
  return c;
}

Canvas outline(int w, int h) {
  Canvas c(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
  c.frame(0, 0, w, h, 2, GLOW);
  return c;
}

// A corner of the 16-pixel-high frame around a tab or a key: 0 top left, 1 top
// right, 2 bottom left, 3 bottom right.
Canvas corner(int which) {
  Canvas c(8, 8);
  const bool right = which % 2 == 1;
  const bool bottom = which >= 2;
  c.fill(0, bottom ? 6 : 0, 8, 2, GLOW).fill(right ? 6 : 0, 0, 2, 8, GLOW);
  return c;
}

Canvas pointer(int shift) {
  Canvas c(16, 16);
  // The columns shrink from 11 pixels to 1, so the triangle points right, its tip at y 8. The
  // largest shift, 2, puts the tip at x 9.
  for (int i = 0; i < 6; ++i) c.fill(2 + shift + i, 3 + i, 1, 11 - 2 * i, GLOW);
  return c;
}

Files cell_files() {
  Gpc2Writer archive;
  for (const std::string_view lang : kLangs) {
    const std::size_t l = lang_index(lang);
    const Canvas left = arrow(true), right = arrow(false), turn(32, 16, CLEAR);
    const Canvas next = button(kNext[l]), back = button(kBack[l]);
    // Filled completely before sub takes the addresses of its elements; a push_back after that
    // could move the canvases and leave the pointers dangling. The same holds for corners and
    // frames.
    std::vector<Canvas> tabs;
    for (int k = 1; k <= 8; ++k) tabs.push_back(tab(k));
    const Canvas figure = outline(32, 72), cell = outline(32, 32);
    std::vector<Canvas> corners;
    for (int k = 0; k < 4; ++k) corners.push_back(corner(k));
    Canvas figurine(32, 16);
    figurine.fill(0, 0, 32, 16, BOX).frame(0, 0, 32, 16, 1, EDGE).disc(16, 5, 3, INK).fill(13, 8, 7, 6, INK);
    // Places in this list are fixed: 6 to 10 for the figurine, the arrows and the two buttons, 11
    // to 18 for the tabs, 19 and 20 for the outlines, 21 to 24 for the corners. The first six stay
    // null.
    std::vector<const Canvas*> sub(25, nullptr);
    sub[6] = &figurine;
    sub[7] = &left;
    sub[8] = &right;
    sub[9] = &next;
    sub[10] = &back;
    for (std::size_t k = 0; k < 8; ++k) sub[11 + k] = &tabs[k];
    sub[19] = &figure;
    sub[20] = &cell;
    for (std::size_t k = 0; k < 4; ++k) sub[21 + k] = &corners[k];
    const CellBank lower = cell_bank(sub);
    std::vector<Canvas> frames;
    // Moves out and back one pixel at a time, so the four frames can repeat without a jump.
    for (const int shift : {0, 1, 2, 1}) frames.push_back(pointer(shift));
    const CellBank upper = cell_bank({&frames[0], &frames[1], &frames[2], &frames[3]});
    PacWriter pac;
    pac.entry(fmt::format("cm_cellobj_subscr_{}.NCER", lang), lower.ncer)
        .entry(fmt::format("cm_cellobj_subscr_chara_{}.NCGR", lang), lower.ncgr)
        .entry("cm_cellobj_subscr_pltt.NCLR", lower.nclr)
        .entry("cm_cellobj_mainscr.NCER", upper.ncer)
        .entry("cm_cellobj_mainscr_chara.NCGR", upper.ncgr)
        .entry("cm_cellobj_mainscr_pltt.NCLR", upper.nclr);
    archive.file(fmt::format("cell_cm_{}.pac", lang), pac.build());
  }
  return {{"data/ani/cell_cm.gp2", archive.build()}};
}

// ---- Texts and colours ---------------------------------------------------------------

// The creation's words in a language, then the default names, the same in every one.
std::vector<std::pair<std::uint32_t, std::string>> creation_texts(std::string_view lang) {
  std::vector<std::pair<std::uint32_t, std::string>> t = sample_words(SampleWords::Creation, lang);
  // The default names, drawn by the clock from 101 of each sex.
  constexpr std::array<std::string_view, 12> kMen{"Yann", "Paul",  "Hugo",  "Léo",  "Noé",   "Tom",
                                                  "Axel", "Émile", "Jules", "Marc", "Oscar", "Rémi"};
  constexpr std::array<std::string_view, 12> kWomen{"Ines",   "Zoé",  "Léa",  "Emma", "Chloé", "Lucie",
                                                    "Maëlle", "Anna", "Jade", "Rose", "Inès",  "Nora"};
  // Each sex gets 101 texts, numbered 20000 to 20100 and 21000 to 21100, by going round its list
  // of twelve. For n = 100 the remainder is 4, which gives Noé and Chloé.
  for (std::uint32_t n = 0; n <= 100; ++n) {
    t.emplace_back(20000 + n, std::string(kMen[n % kMen.size()]));
    t.emplace_back(21000 + n, std::string(kWomen[n % kWomen.size()]));
  }
  return t;
}

// Each colour of a row as the recolouring ramps want it: shades from the
// colour towards dark.
std::uint16_t shade(std::uint16_t c, int step, int steps) {
  // Step 0 keeps the five-bit channel and the last step leaves it a little over half: 24 at step 3
  // of 4 gives 24 * 5 / 8 = 15. The product must come before the division, as the fraction alone
  // is 0 in integers for any step above 0. Bit 15 of the colour is not carried over.
  const auto part = [&](int shift) { return ((c >> shift) & 0x1F) * (2 * steps - step) / (2 * steps); };
  return static_cast<std::uint16_t>(part(0) | part(5) << 5 | part(10) << 10);
}

std::vector<std::uint8_t> palette_table() {
  CfgBinWriter w;
  // The shades of a colour lie side by side: colour k at shade s is value k * shades + s. Row 0x67
  // thus has 8 * 8 = 64 values.
  const auto row = [&](std::uint16_t id, const auto& colours, int shades) {
    std::vector<RawValue> values;
    for (const std::uint16_t c : colours)
      for (int s = 0; s < shades; ++s) values.push_back(raw_int(shade(c, s, shades)));
    w.entry(id, values);
  };
  row(0x64, SAMPLE_HAIR_COLOURS, 2);
  row(0x65, SAMPLE_SKIN_TONES, 2);
  row(0x66, SAMPLE_SKIN_TONES, 4);
  row(0x67, SAMPLE_SKIN_TONES, 8);
  row(0x68, SAMPLE_EYE_COLOURS, 2);
  return w.build();
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> sample_creation_files() {
  Files files = screen_files();
  // merge does not replace a path that is already in the map, so the two sets must have different
  // paths, as they do here.
  files.merge(cell_files());
  files["data/bin/keyboard_cm.bin"] = keyboard_table();
  Gpc2Writer texts;
  for (const std::string_view lang : kLangs)
    texts.file(fmt::format("str_cm_{}.nat", lang), numbered_text_file(game_texts(creation_texts(lang))));
  files["data/bin/menu/str_cm.gp2"] = texts.build();
  files["data/chara/palette.bin"] = palette_table();
  return files;
}

}  // namespace lumo::test
