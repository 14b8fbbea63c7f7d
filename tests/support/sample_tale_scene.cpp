/*
 * Builds the game files of one storyteller scene in memory: a model with a still animation, a
 * compiled script, a picture archive and a text file per language. The script is emitted through
 * an Sb2Writer, where say() and fade() each write a command followed by a loop that yields until
 * it is over. Line numbers tie the script to the texts, and a path ties it to the picture, so both
 * sides must change together.
 */
#include "support/sample_tale_scene.hpp"

#include <fmt/format.h>

#include "formats/sb2.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/game_text.hpp"
#include "support/sample_art.hpp"
#include "support/sample_models.hpp"
#include "support/sample_said.hpp"
#include "support/sb2_writer.hpp"

namespace lumo::test {
namespace {

using formats::sb2::SCOPE_LOCAL;

constexpr std::int32_t HERO = 10;
// The cast function ties this number to SAMPLE_STORYTELLER; the 570 calls in the scene then use it
// to hide and show him.
constexpr std::int32_t TELLER = 20;
// Steps of each fade to black and back.
constexpr std::int32_t FADE = 15;
// The scene's locals: 0 the message's answer, 1 a step counter.
constexpr std::uint32_t SHOWN = 0;
constexpr std::uint32_t STEPS = 1;

// Opens text `line` in the message window and waits for the player to close it.
void say(Sb2Writer& w, std::int32_t line) {
  // The line number keeps the labels of different lines apart; a second say() of the same line
  // would repeat them.
  const std::string again = fmt::format("say{}", line);
  const std::string done = fmt::format("said{}", line);
  // engine() takes the count of pushed values, the command number included: 400 and the line make
  // 2.
  w.push_int(400).push_int(line).engine(2);
  // SHOWN is passed by reference and polled until it reads zero. The yield hands control back
  // between polls, so that the game can run while the window is open.
  w.label(again).push_int(405).push_ref(SCOPE_LOCAL, SHOWN).engine(2);
  w.push_var(SCOPE_LOCAL, SHOWN).jump_if_false(done).yield().jump(again).label(done);
}

// Fades the screen to `level` (0 the light back, -16 black) and waits for the fade to end.
void fade(Sb2Writer& w, std::int32_t level, const std::string& name) {
  if (level == 0)
    w.push_int(100).push_float(static_cast<float>(FADE)).engine(2);
  else
    w.push_int(101).push_float(static_cast<float>(FADE)).push_float(static_cast<float>(level)).engine(3);
  // Successive fades share this counter. Without the reset, the next wait would start from the
  // count the previous one left.
  w.push_ref(SCOPE_LOCAL, STEPS).push_int(0).assign().pop();
  // The name is the loop's label, so each fade needs its own.
  w.label(name).increment(SCOPE_LOCAL, STEPS).yield();
  w.push_var(SCOPE_LOCAL, STEPS).push_int(FADE).cmp('*').jump_if_true(name);
}

std::vector<std::uint8_t> tale_script() {
  Sb2Writer w;
  w.inline_headers().section(0, "scene").section(1, "cast").section(2, "end");
  w.function("cast")
      .push_int(202)
      .push_int(HERO)
      .push_int(0)
      .push_int(0)
      .engine(4)
      .push_int(566)
      .push_int(4)
      .push_int(SAMPLE_STORYTELLER)
      .push_int(TELLER)
      .engine(4)
      .ret();
  // The 2 matches the local slots SHOWN and STEPS.
  w.function("scene", 2);
  say(w, 1);
  fade(w, -16, "dark1");
  // The picture alone on the main screen, its planes saved to be given back.
  w.push_int(811).engine(1).push_int(821).push_int(0).engine(2);
  // Same file as SAMPLE_TALE_PICTURE, but the script's path omits the leading "data/".
  w.push_int(820).push_str("event/ev00030.gp2/legende.pac").engine(2);
  fade(w, 0, "light1");
  say(w, 2);
  fade(w, -16, "dark2");
  // Undoes the picture's set-up while the screen is still black, so the switch is not seen.
  w.push_int(826).push_int(0).engine(2).push_int(822).push_int(0).engine(2).push_int(812).engine(1);
  w.push_int(570).push_int(TELLER).push_int(0).engine(3);
  fade(w, 0, "light2");
  say(w, 3);
  fade(w, -16, "dark3");
  w.push_int(570).push_int(TELLER).push_int(1).engine(3);
  fade(w, 0, "light3");
  say(w, 4);
  w.ret();
  w.function("end").ret();
  return w.build();
}

// The tale's picture: a night over the hills, the moon, and the land's name (the
// same in every language).
Canvas tale_picture() {
  Canvas c(256, 192);
  const auto& [r, g, b] = SAMPLE_TALE_SKY_RGB;
  c.gradient(0, 0, 256, 144, rgb(r, g, b), rgb(88, 72, 136));
  c.disc(196, 44, 22, rgb(248, 240, 200)).disc(188, 40, 20, rgb(240, 232, 184));
  // The first star spells out std::pair so that the braced ones after it take its type.
  for (const auto& [x, y] : {std::pair{20, 20}, {60, 52}, {104, 16}, {140, 70}, {236, 96}, {36, 96}})
    c.fill(x, y, 2, 2, rgb(255, 255, 255));
  c.fill(0, 144, 256, 48, rgb(32, 56, 40));
  // Hilltops reach row 126, above the ground's edge at 144. They go down to row 174, so the name
  // at row 160 is drawn after them.
  for (int x = 0; x < 256; x += 64) c.disc(x + 32, 150, 24, rgb(40, 72, 48));
  c.text(128 - text_width("Lumora", 16) / 2, 160, "Lumora", 16, rgb(255, 224, 96), true);
  return c;
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> sample_tale_scene_files() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  // The colour is in 5-bit steps: 20 * 255 / 31 rounds to the 165 in SAMPLE_STORYTELLER_RGB.
  files["data/chara_sub/vil03.chr/vil03.nsbmd"] = upright_model({"root"}, 6.0F, 13.0F, {31, 20, 0});
  files["data/chara_sub/vil03.chr/stand.nsbca"] = still_animation("stand", 1);
  const std::string dir = "data/event/ev00030.gp2";
  files[dir + "/ev00030.stb"] = tale_script();
  files[std::string(SAMPLE_TALE_PICTURE)] = pac_of({{{"legende", {{"legende", tale_picture()}}}}, {"legende"}});
  static const Saids lines{
      {1, "Approche, voyageur. Ferme les yeux, et écoute la légende de Lumora...",
       "Come closer, traveller. Close your eyes, and hear the legend of Lumora...",
       "Komm näher, Reisender. Schließ die Augen und hör die Legende von Lumora...",
       "Acércate, viajero. Cierra los ojos y escucha la leyenda de Lumora...",
       "Avvicinati, viaggiatore. Chiudi gli occhi e ascolta la leggenda di Lumora..."},
      {2, "Jadis, une lumière veillait sur ces collines. Nul ne sait où elle s'en est allée.",
       "Long ago, a light watched over these hills. No one knows where it has gone.",
       "Einst wachte ein Licht über diesen Hügeln. Niemand weiß, wohin es gegangen ist.",
       "Antaño, una luz velaba sobre estas colinas. Nadie sabe adónde se fue.",
       "Un tempo, una luce vegliava su queste colline. Nessuno sa dove sia andata."},
      {3, "... Le conteur a disparu !", "... The storyteller is gone!", "... Der Erzähler ist verschwunden!",
       "... ¡El narrador ha desaparecido!", "... Il narratore è sparito!"},
      {4, "Hé hé, je suis toujours là. Reviens quand tu voudras une autre histoire.",
       "Heh heh, I am still here. Come back when you want another story.",
       "Hehe, ich bin immer noch da. Komm wieder, wenn du noch eine Geschichte willst.",
       "Je, je, sigo aquí. Vuelve cuando quieras otra historia.",
       "Eh eh, sono ancora qui. Torna quando vorrai un'altra storia."},
  };
  // Row numbers 1 to 4 are the ones the script passes to say(), and are the same in all five
  // languages.
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    CfgBinWriter text;
    for (const auto& [n, line] : rows_in(lines, lang))
      text.entry(0, {raw_int(n), raw_str(text.string(game_text(line)))});
    files[fmt::format("{}/ev00030_{}.bin", dir, lang)] = text.build();
  }
  return files;
}

}  // namespace lumo::test
