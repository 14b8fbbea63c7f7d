#include "support/sample_battle_data.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/cfgbin_writer.hpp"
#include "support/chara_writer.hpp"
#include "support/game_text.hpp"
#include "support/nitro_animation_writer.hpp"
#include "support/sample_blow_texts.hpp"
#include "support/sample_models.hpp"
#include "support/sample_said.hpp"

namespace lumo::test {
namespace {

using Texts = std::vector<std::pair<std::uint32_t, std::string>>;

// A cfgbin table of integer entries.
std::vector<std::uint8_t> int_rows(std::uint16_t id, const std::vector<std::vector<std::uint32_t>>& rows) {
  CfgBinWriter w;
  for (const auto& values : rows) {
    std::vector<RawValue> raw;
    for (const std::uint32_t v : values) raw.push_back(raw_int(v));
    w.entry(id, raw);
  }
  return w.build();
}

// Ten levels of a vocation: the experience each needs, then attack,
// defence, agility, deftness, charm, might, mending, hit points, magic
// points and the skill points gathered so far, each growing by its step.
std::vector<std::vector<std::uint32_t>> ten_levels(std::array<std::uint32_t, 9> first,
                                                   std::array<std::uint32_t, 9> step) {
  std::vector<std::vector<std::uint32_t>> rows;
  std::uint32_t exp = 0;
  for (std::uint32_t level = 0; level < 10; ++level) {
    std::vector<std::uint32_t> row{exp};
    for (std::size_t k = 0; k < first.size(); ++k) row.push_back(first[k] + step[k] * level);
    row.push_back(4 * level);
    rows.push_back(std::move(row));
    exp += 10 + 12 * level;
  }
  return rows;
}

// Samples of 32 bits, in model units times 4096, for a joint animation.
std::vector<std::uint8_t> fx32_samples(const std::vector<float>& values) {
  std::vector<std::uint8_t> out;
  for (const float v : values) {
    const auto raw = static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 4096.0F));
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(raw >> (8 * b)));
  }
  return out;
}

// The bat's cut-in rig, "chara/ms07_a.chr": two joints, the camera's eye and,
// under it, the point it looks at, hardly drawn. Its motion "0" sweeps the
// eye across before the bat from its left to its right, 2.6 units in front,
// while the point looked at stays on the bat.
std::map<std::string, std::vector<std::uint8_t>> bat_cut_in_files() {
  constexpr std::uint16_t FRAMES = 70;
  std::vector<float> eye_x;
  std::vector<float> look_x;
  for (std::uint16_t f = 0; f < FRAMES; ++f) {
    const float x = -30.0F + 60.0F * static_cast<float>(f) / static_cast<float>(FRAMES - 1);
    eye_x.push_back(x);
    look_x.push_back(-x);
  }
  const auto fixed = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 4096.0F)); };
  // Translation: x animated, y and z fixed; rotation and scale at rest.
  constexpr std::uint32_t MOVING_X = 0x30 | 0x80 | 0x400;
  Bca0Desc sweep{.name = "0", .frames = FRAMES};
  sweep.arrays = {{"eye", fx32_samples(eye_x)}, {"look", fx32_samples(look_x)}};
  sweep.records = {
      {.flags = MOVING_X, .data = {{track_info(0, 0, false), "eye"}, {fixed(14.0F)}, {fixed(40.0F)}}},
      {.flags = (1U << 24) | MOVING_X, .data = {{track_info(0, 0, false), "look"}, {fixed(-9.0F)}, {fixed(-40.0F)}}}};
  const std::string dir = "data/chara/ms07_a.chr";
  return {{dir + "/ms07_a.nsbmd", upright_model({"cam", "look"}, 0.05F, 0.05F, {0, 0, 0})},
          {dir + "/0.nsbca", bca0_file({sweep})}};
}

// The bat's own show: its cut-in's rig stands at the bat and plays its
// sweep, through which the bat swoops and bites; the rig goes when the
// sweep is over.
std::vector<std::uint8_t> bat_show() {
  CfgBinWriter w;
  const auto text = [&](std::string_view t) { return raw_str(w.string(std::string(t))); };
  w.entry(1, {raw_int(1)});
  w.entry(34, {text("ms07_a")});
  w.entry(39, {raw_int(7)});
  w.entry(3, {raw_int(25), text("0")});
  w.entry(3, {raw_int(7), text("attack1a")});
  w.entry(85, {});
  w.entry(7, {});
  w.entry(26, {raw_int(25), raw_int(1000)});
  w.entry(35, {});
  w.entry(11, {});
  return w.build();
}

}  // namespace

void add_sample_battle_entries(ItemTablesWriter& items, ActionTablesWriter& actions, MonsterTablesWriter& monsters) {
  // The foes' own blows: the bite and the stomp strike one fighter (kind 1,
  // reach 2); the call brings one more of the caller's kind (kind 11).
  actions.action('a', game_text("Morsure"),
                 {0, SAMPLE_BITE, 0, 0, 0, field_bits(2, 28), field_bits(1, 5), 0, 0, 0, 0, 0, 0});
  actions.action('a', game_text("Appel"), {0, SAMPLE_CALL, 0, 0, 0, 0, field_bits(11, 5), 0, 0, 0, 0, 0, 0});
  actions.action('a', game_text("Piétinement"),
                 {0, SAMPLE_STOMP, 0, 0, 0, field_bits(2, 28), field_bits(1, 5), 0, 0, 0, 0, 0, 0});

  // Species 7, the bat: quick, flies with its own kind, hardly charmed; it outlasts one blow of the hero.
  monsters.name({.id = SAMPLE_BAT,
                 .name = game_text("chauve-souris"),
                 .plural = game_text("chauves-souris"),
                 .extra = game_text("Elle ne sort que la nuit."),
                 .article_code = SAMPLE_ARTICLES_FEMININE});
  monsters.battle(SAMPLE_BAT, monster_fight_bytes({.pattern = 2,
                                                   .target_style = 1,
                                                   .hp = 30,
                                                   .exp = 3,
                                                   .gold = 3,
                                                   .group = 1,
                                                   .rage_triggers = {17, 0},
                                                   .rage_chances = {2, 0},
                                                   .actions = {1, SAMPLE_BITE, 1, 1, SAMPLE_BITE, 1},
                                                   .grade = 2,
                                                   .drop_class = 3,
                                                   .level = 2,
                                                   .attack = 9,
                                                   .defense = 2,
                                                   .agility = 12,
                                                   .drop = 1,
                                                   .charm = 10}));
  // Species 15, the wolf: takes its blows in turn, the second a call for help (on its third turn:
  // the first two both take the first blow).
  monsters.name({.id = SAMPLE_WOLF,
                 .name = game_text("loup"),
                 .plural = game_text("loups"),
                 .extra = game_text("Il ne chasse jamais seul."),
                 .article_code = 0});
  monsters.battle(SAMPLE_WOLF, monster_fight_bytes({.pattern = 3,
                                                    .target_style = 2,
                                                    .hp = 30,
                                                    .exp = 6,
                                                    .gold = 5,
                                                    .group = 2,
                                                    .rage_triggers = {17, 18},
                                                    .rage_chances = {3, 4},
                                                    .actions = {SAMPLE_BITE, SAMPLE_CALL, 1, SAMPLE_BITE, 1, 1},
                                                    .grade = 4,
                                                    .drop_class = 4,
                                                    .level = 4,
                                                    .attack = 12,
                                                    .defense = 4,
                                                    .agility = 8,
                                                    .drop = 5,
                                                    .charm = 40}));
  // Species 20, the stone golem, the grotto's boss: slow, hard-bodied (a blow
  // deals it 0 or 1), never rages and cannot be charmed; few hit points, so
  // that the hero wears it down.
  monsters.name({.id = SAMPLE_GOLEM,
                 .name = game_text("golem de pierre"),
                 .plural = game_text("golems de pierre"),
                 .extra = game_text("Il garde le fond de la grotte."),
                 .article_code = 0});
  monsters.battle(SAMPLE_GOLEM, monster_fight_bytes({.pattern = 1,
                                                     .target_style = 1,
                                                     .hp = 3,
                                                     .exp = 30,
                                                     .gold = 25,
                                                     .hard_body = true,
                                                     .calm = true,
                                                     .group = 3,
                                                     .actions = {SAMPLE_STOMP, 1, SAMPLE_STOMP, 1, 1, 1},
                                                     .grade = 8,
                                                     .rare_class = 0,
                                                     .level = 8,
                                                     .attack = 12,
                                                     .defense = 8,
                                                     .agility = 2,
                                                     .rare = SAMPLE_SURE_SPEAR}));

  // Species 30, the boar of the far field: it strikes hard (a level-1 hero of
  // defence 10 loses 14 to 18 points a blow, so that three blows fell him)
  // and outlasts many of his blows; a player who meets it early flees or falls.
  monsters.name({.id = SAMPLE_BOAR,
                 .name = game_text("sanglier"),
                 .plural = game_text("sangliers"),
                 .extra = game_text("Il charge tout ce qui entre sur ses terres."),
                 .article_code = 0});
  monsters.battle(SAMPLE_BOAR, monster_fight_bytes({.pattern = 1,
                                                    .target_style = 1,
                                                    .hp = 250,
                                                    .exp = 40,
                                                    .gold = 30,
                                                    .calm = true,
                                                    .group = 4,
                                                    .grade = 10,
                                                    .level = 10,
                                                    .attack = 38,
                                                    .defense = 12,
                                                    .agility = 9}));

  // The weapons of the village's shop (category 0, kind 1 like the sword),
  // each with the blow its flags give in battle.
  const struct {
    std::uint32_t id;
    const char* name;
    const char* plural;
    std::uint16_t sell;
    std::uint64_t flags;
    std::uint32_t articles;
  } weapons[] = {
      {SAMPLE_SWEEP_SWORD, "épée tournoyante", "épées tournoyantes", 60, 0x2, SAMPLE_ARTICLES_FEMININE_VOWEL},
      {SAMPLE_TWIN_DAGGERS, "dagues jumelles", "dagues jumelles", 45, 0x4, SAMPLE_ARTICLES_PLURAL_ONLY},
      {SAMPLE_SURE_SPEAR, "lance infaillible", "lances infaillibles", 75, 0x400, SAMPLE_ARTICLES_FEMININE},
  };
  for (const auto& w : weapons) {
    items.item({.id = static_cast<std::uint16_t>(w.id),
                .bits = 0 | (1U << 4) | (1U << 12),           // a weapon (category 0)
                .equipment = 8 | (std::uint32_t{'w'} << 20),  // attack 8, look letter 'w'
                .sell = w.sell,
                .price_code = 0xFFFF});
    items.name({.id = w.id, .name = game_text(w.name), .plural = game_text(w.plural), .article_code = w.articles});
    items.look('w', static_cast<std::uint16_t>(w.id), {0, 0, 0, 0, 0, 7 | (8U << 10), 0, 0}, w.name);
    items.battle_params(static_cast<std::uint16_t>(w.id), {}, w.flags);
  }
}

GameFiles sample_battle_texts(std::string_view lang) {
  GameFiles out;
  // What the blows, calls and falls say (actor: who acts, target: who is struck).
  static const Saids action_saids{
      {1, "<ACTOR> attaque !", "<ACTOR> attacks!", "<ACTOR> greift an!", "¡<ACTOR> ataca!", "<ACTOR> attacca!"},
      {2, "<TARGET> perd <VAL_1> <IF_SING_FR VAL_1>point<ELSE_>points<ENDIF_> de vie.",
       "<TARGET> loses <VAL_1> <IF_SING VAL_1>hit point<ELSE_>hit points<ENDIF_>.",
       "<TARGET> verliert <VAL_1> <IF_SING VAL_1>Lebenspunkt<ELSE_>Lebenspunkte<ENDIF_>.",
       "<TARGET> pierde <VAL_1> <IF_SING VAL_1>punto<ELSE_>puntos<ENDIF_> de vida.",
       "<TARGET> perde <VAL_1> <IF_SING VAL_1>punto<ELSE_>punti<ENDIF_> vita."},
      {4, "<TARGET> ne perd aucun point de vie.", "<TARGET> loses no hit points.",
       "<TARGET> verliert keine Lebenspunkte.", "<TARGET> no pierde ningún punto de vida.",
       "<TARGET> non perde punti vita."},
      {5, "<TARGET> subit <VAL_1> <IF_SING_FR VAL_1>point<ELSE_>points<ENDIF_> de dégâts !",
       "<TARGET> takes <VAL_1> <IF_SING VAL_1>point<ELSE_>points<ENDIF_> of damage!",
       "<TARGET> erleidet <VAL_1> <IF_SING VAL_1>Schadenspunkt<ELSE_>Schadenspunkte<ENDIF_>!",
       "¡<TARGET> sufre <VAL_1> <IF_SING VAL_1>punto<ELSE_>puntos<ENDIF_> de daño!",
       "<TARGET> subisce <VAL_1> <IF_SING VAL_1>punto<ELSE_>punti<ENDIF_> di danno!"},
      {8, "<TARGET> est <IF_TARGET_M>vaincu<IF_TARGET_F>vaincue<ENDIF_> !", "<TARGET> is defeated!",
       "<TARGET> ist besiegt!", "¡<TARGET> es <IF_TARGET_M>derrotado<ELSE_>derrotada<ENDIF_>!",
       "<TARGET> è <IF_TARGET_M>sconfitto<ELSE_>sconfitta<ENDIF_>!"},
      {56, "<TARGET> accourt à l'appel !", "<TARGET> answers the call!", "<TARGET> folgt dem Ruf!",
       "¡<TARGET> acude a la llamada!", "<TARGET> accorre alla chiamata!"},
      {57, "Personne ne vient.", "Nobody comes.", "Niemand kommt.", "No viene nadie.", "Non arriva nessuno."},
      {530, "<ACTOR> enrage contre <TARGET> !", "<ACTOR> rages at <TARGET>!", "<ACTOR> tobt vor Wut auf <TARGET>!",
       "¡<ACTOR> se enfurece con <TARGET>!", "<ACTOR> si infuria con <TARGET>!"},
      {569, "<TARGET> récupère <VAL_1> <IF_SING_FR VAL_1>point<ELSE_>points<ENDIF_> de vie.",
       "<TARGET> recovers <VAL_1> <IF_SING VAL_1>hit point<ELSE_>hit points<ENDIF_>.",
       "<TARGET> erhält <VAL_1> <IF_SING VAL_1>Lebenspunkt<ELSE_>Lebenspunkte<ENDIF_> zurück.",
       "<TARGET> recupera <VAL_1> <IF_SING VAL_1>punto<ELSE_>puntos<ENDIF_> de vida.",
       "<TARGET> recupera <VAL_1> <IF_SING VAL_1>punto<ELSE_>punti<ENDIF_> vita."},
  };
  Texts action_lines = rows_in(action_saids, lang);
  for (auto& line : sample_blow_lines(lang)) action_lines.push_back(std::move(line));
  out[fmt::format("data/prm/actmsg.gp2/actmsg_{}.nat", lang)] = numbered_text_file(game_texts(action_lines));
  // The flights, the opening pages (naming the foes' groups) and the surprises.
  static const Saids battle_saids{
      {1, "<ACTOR> prend la fuite !", "<ACTOR> runs away!", "<ACTOR> ergreift die Flucht!", "¡<ACTOR> huye!",
       "<ACTOR> fugge!"},
      {3, "<ACTOR> tente de fuir, mais les monstres lui barrent la route !",
       "<ACTOR> tries to run, but the monsters block the way!",
       "<ACTOR> will fliehen, doch die Monster versperren den Weg!",
       "¡<ACTOR> intenta huir, pero los monstruos le cierran el paso!",
       "<ACTOR> tenta di fuggire, ma i mostri sbarrano la strada!"},
      {6,
       "<IF_SING VAL_1>Un monstre approche : <M_NAME1> !<ELSE_>Des monstres approchent : <VAL_1> <M_NAME1> !<ENDIF_>",
       "<IF_SING VAL_1>A monster approaches: <M_NAME1>!<ELSE_>Monsters approach: <VAL_1> <M_NAME1>!<ENDIF_>",
       "<IF_SING VAL_1>Ein Monster naht: <M_NAME1>!<ELSE_>Monster nahen: <VAL_1> <M_NAME1>!<ENDIF_>",
       "<IF_SING VAL_1>¡Se acerca un monstruo: <M_NAME1>!<ELSE_>¡Se acercan monstruos: <VAL_1> <M_NAME1>!<ENDIF_>",
       "<IF_SING VAL_1>Si avvicina un mostro: <M_NAME1>!<ELSE_>Si avvicinano dei mostri: <VAL_1> "
       "<M_NAME1>!<ENDIF_>"},
      {7, "Des monstres approchent : <VAL_1> <M_NAME1> et <VAL_2> <M_NAME2> !",
       "Monsters approach: <VAL_1> <M_NAME1> and <VAL_2> <M_NAME2>!",
       "Monster nahen: <VAL_1> <M_NAME1> und <VAL_2> <M_NAME2>!",
       "¡Se acercan monstruos: <VAL_1> <M_NAME1> y <VAL_2> <M_NAME2>!",
       "Si avvicinano dei mostri: <VAL_1> <M_NAME1> e <VAL_2> <M_NAME2>!"},
      {9, "Des monstres approchent : <VAL_1> <M_NAME1>, <VAL_2> <M_NAME2> et d'autres !",
       "Monsters approach: <VAL_1> <M_NAME1>, <VAL_2> <M_NAME2> and more!",
       "Monster nahen: <VAL_1> <M_NAME1>, <VAL_2> <M_NAME2> und weitere!",
       "¡Se acercan monstruos: <VAL_1> <M_NAME1>, <VAL_2> <M_NAME2> y más!",
       "Si avvicinano dei mostri: <VAL_1> <M_NAME1>, <VAL_2> <M_NAME2> e altri!"},
      {10, "<ACTOR> se met en garde.", "<ACTOR> stands on guard.", "<ACTOR> geht in Deckung.",
       "<ACTOR> se pone en guardia.", "<ACTOR> si mette in guardia."},
      {11, "<ACTOR> surprend les monstres !", "<ACTOR> takes the monsters by surprise!",
       "<ACTOR> überrascht die Monster!", "¡<ACTOR> sorprende a los monstruos!", "<ACTOR> sorprende i mostri!"},
      {14, "Les monstres attaquent par surprise !", "The monsters attack by surprise!",
       "Die Monster greifen überraschend an!", "¡Los monstruos atacan por sorpresa!",
       "I mostri attaccano di sorpresa!"},
  };
  out[fmt::format("data/bin/strbtl.gp2/strbtl_{}.nat", lang)] =
      numbered_text_file(game_texts(rows_in(battle_saids, lang)));
  // The victory pages: experience, levels, spells, skill points, gold, drops.
  static const Saids result_saids{
      {1, "Victoire !", "Victory!", "Sieg!", "¡Victoria!", "Vittoria!"},
      // The defeat's page, said when no fighter of the party stands.
      {20, "L'équipe a été vaincue...", "The party has been defeated...", "Die Gruppe wurde besiegt...",
       "El grupo ha sido derrotado...", "Il gruppo è stato sconfitto..."},
      {10, "<ACTOR> passe au niveau <VAL_1> !", "<ACTOR> reaches level <VAL_1>!", "<ACTOR> erreicht Stufe <VAL_1>!",
       "¡<ACTOR> sube al nivel <VAL_1>!", "<ACTOR> sale al livello <VAL_1>!"},
      {12, "<ACTOR> apprend <STR_2> !", "<ACTOR> learns <STR_2>!", "<ACTOR> lernt <STR_2>!",
       "¡<ACTOR> aprende <STR_2>!", "<ACTOR> impara <STR_2>!"},
      {13,
       "<VAL_1> <IF_SING_FR VAL_1>point<ELSE_>points<ENDIF_> de compétence <IF_SING_FR "
       "VAL_1>gagné<ELSE_>gagnés<ENDIF_>.",
       "<VAL_1> <IF_SING VAL_1>skill point<ELSE_>skill points<ENDIF_> gained.",
       "<VAL_1> <IF_SING VAL_1>Fähigkeitspunkt<ELSE_>Fähigkeitspunkte<ENDIF_> erhalten.",
       "<VAL_1> <IF_SING VAL_1>punto<ELSE_>puntos<ENDIF_> de habilidad <IF_SING "
       "VAL_1>ganado<ELSE_>ganados<ENDIF_>.",
       "<VAL_1> <IF_SING VAL_1>punto<ELSE_>punti<ENDIF_> abilità <IF_SING VAL_1>ottenuto<ELSE_>ottenuti<ENDIF_>."},
      {16, "<LEADER> ramasse <VAL_1> <IF_SING_FR VAL_1>pièce<ELSE_>pièces<ENDIF_> d'or.",
       "<LEADER> picks up <VAL_1> <IF_SING VAL_1>gold coin<ELSE_>gold coins<ENDIF_>.",
       "<LEADER> sammelt <VAL_1> <IF_SING VAL_1>Goldmünze<ELSE_>Goldmünzen<ENDIF_> ein.",
       "<LEADER> recoge <VAL_1> <IF_SING VAL_1>moneda<ELSE_>monedas<ENDIF_> de oro.",
       "<LEADER> raccoglie <VAL_1> <IF_SING VAL_1>moneta<ELSE_>monete<ENDIF_> d'oro."},
      {17, "<TARGET> a laissé quelque chose.", "<TARGET> left something behind.", "<TARGET> hat etwas fallen lassen.",
       "<TARGET> ha dejado algo.", "<TARGET> ha lasciato qualcosa."},
      {19, "<ACTOR> obtient <INDEF_ART_I_NAME> !", "<ACTOR> obtains <INDEF_ART_I_NAME>!",
       "<ACTOR> erhält <INDEF_ART_ACC_I_NAME>!", "¡<ACTOR> obtiene <INDEF_ART_I_NAME>!",
       "<ACTOR> ottiene <INDEF_ART_I_NAME>!"},
      {25, "<ACTOR> gagne <VAL_1> <IF_SING_FR VAL_1>point<ELSE_>points<ENDIF_> d'expérience.",
       "<ACTOR> gains <VAL_1> <IF_SING VAL_1>experience point<ELSE_>experience points<ENDIF_>.",
       "<ACTOR> erhält <VAL_1> <IF_SING VAL_1>Erfahrungspunkt<ELSE_>Erfahrungspunkte<ENDIF_>.",
       "<ACTOR> gana <VAL_1> <IF_SING VAL_1>punto<ELSE_>puntos<ENDIF_> de experiencia.",
       "<ACTOR> guadagna <VAL_1> <IF_SING VAL_1>punto<ELSE_>punti<ENDIF_> esperienza."},
      {26, "L'équipe gagne <VAL_1> <IF_SING_FR VAL_1>point<ELSE_>points<ENDIF_> d'expérience.",
       "The party gains <VAL_1> <IF_SING VAL_1>experience point<ELSE_>experience points<ENDIF_>.",
       "Die Gruppe erhält <VAL_1> <IF_SING VAL_1>Erfahrungspunkt<ELSE_>Erfahrungspunkte<ENDIF_>.",
       "El grupo gana <VAL_1> <IF_SING VAL_1>punto<ELSE_>puntos<ENDIF_> de experiencia.",
       "Il gruppo guadagna <VAL_1> <IF_SING VAL_1>punto<ELSE_>punti<ENDIF_> esperienza."},
  };
  CfgBinWriter results;
  for (const auto& [id, text] : rows_in(result_saids, lang))
    results.entry(103, {raw_int(id), raw_str(results.string(game_text(text)))});
  out[fmt::format("data/bin/str_bres.gp2/str_bres_{}.bin", lang)] = results.build();
  return out;
}

std::vector<std::vector<std::uint32_t>> sample_event_battles() {
  // Number, three groups (species, count), music, stage scene.
  return {{1, 1, 3, 0, 0, 0, 0, 0, 0},
          {SAMPLE_BATS_BATTLE, SAMPLE_BAT, 2, 0, 0, 0, 0, 0, 0},
          {SAMPLE_WOLF_BATTLE, SAMPLE_WOLF, 1, 0, 0, 0, 0, 0, 0},
          {SAMPLE_GOLEM_BATTLE, SAMPLE_GOLEM, 1, 0, 0, 0, 0, 0, 0},
          {SAMPLE_RATS_BATTLE, 5, 2, 0, 0, 0, 0, 0, 0},
          {SAMPLE_GUEST_BATTLE, SAMPLE_WOLF, 1, SAMPLE_BAT, 1, 0, 0, 0, 0},
          {SAMPLE_WOLVES_BATTLE, SAMPLE_WOLF, 2, 0, 0, 0, 0, 0, 0}};
}

void add_sample_battle_files(RomWriter& rom) {
  // Vocation 0, the hero's first, strong enough for the sample's foes;
  // vocation 2, the priest, weaker in arms and rich in magic.
  rom.file("data/prm/level0.bin",
           int_rows(102, ten_levels({24, 10, 14, 8, 10, 8, 6, 40, 8}, {3, 2, 2, 1, 1, 1, 1, 6, 2})));
  rom.file("data/prm/level2.bin",
           int_rows(102, ten_levels({14, 8, 10, 8, 12, 4, 14, 30, 20}, {2, 2, 1, 1, 1, 1, 2, 4, 4})));
  rom.file("data/event/eventbattle.bin", int_rows(100, sample_event_battles()));

  // The attendant guest of the prologue, sheet 0: model 210, level 3, attack
  // 14, defence 8, agility 10, deftness 5, charm 5, mending 5, might 5, 40
  // hit points, no magic; it follows the hero and does not join the party.
  for (const std::string_view lang : {"de", "en", "es", "fr", "it"}) {
    CfgBinWriter sheets;
    sheets.entry(100, {raw_int(210), raw_int(0), raw_str(sheets.string(std::string(SAMPLE_GUEST_NAME))), raw_int(0),
                       raw_int(0), raw_int(3), raw_int(0), raw_int(14), raw_int(8), raw_int(10), raw_int(5), raw_int(5),
                       raw_int(5), raw_int(5), raw_int(40), raw_int(0), raw_int(0), raw_int(0), raw_int(0)});
    rom.file(fmt::format("data/bin/attnpc.gp2/attnpc_{}.bin", lang), sheets.build());
  }
  // The guest's models: on the field, and in battle with its motion sets; green.
  for (const std::string_view name : {"s210", "s210f"}) {
    rom.file(fmt::format("data/chara_sub/{}.chr/{}.nsbmd", name, name),
             upright_model({"root"}, 6.0F, 12.0F, {8, 24, 8}));
    rom.file(fmt::format("data/chara_sub/{}.chr/stand.nsbca", name), still_animation("stand", 1));
  }
  for (const std::string_view set : {"s210b", "s210be", "s210bm"})
    rom.file(fmt::format("data/chara_sub/{}.chr/stand.nsbca", set), still_animation("stand", 1));

  // The new species' models: the bat dark violet, the wolf grey, the golem stone-coloured and tall.
  for (auto& [path, bytes] : monster_model_files("m007", 10.0F, 6.0F, {14, 4, 18})) rom.file(path, std::move(bytes));
  rom.file("data/pack_crv/enemy.gp2/m007.mon/m007.bact", bat_show());
  for (auto& [path, bytes] : bat_cut_in_files()) rom.file(path, std::move(bytes));
  for (auto& [path, bytes] : monster_model_files("m015", 12.0F, 9.0F, {16, 16, 18})) rom.file(path, std::move(bytes));
  for (auto& [path, bytes] : monster_model_files("m020", 14.0F, 15.5F, {20, 18, 12})) rom.file(path, std::move(bytes));
  // The boar, low, broad and brown.
  for (auto& [path, bytes] : monster_model_files("m030", 13.0F, 8.0F, {18, 10, 4})) rom.file(path, std::move(bytes));
}

}  // namespace lumo::test
