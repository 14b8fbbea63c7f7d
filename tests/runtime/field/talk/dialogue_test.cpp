/*
 * Steps the dialogue window by hand, with no field around it. Dialogue::make splits a tagged line
 * into pages and answers, and update_dialogue then types, turns pages, raises the Yes/No and takes
 * the answer; when the window closes, it empties the optional and hands the finished dialogue to
 * `closed`. What is drawn comes from views, and beeps and cues are worked out from those views,
 * with a Beep or CuesFired that must be kept from one frame to the next. Scene messages are turned
 * into the same kind of view and checked at the end.
 */
#include "runtime/field/talk/dialogue.hpp"

#include <map>

#include <gtest/gtest.h>

#include "core/utf8.hpp"
#include "runtime/map/message.hpp"
#include "runtime/scene/stage.hpp"

namespace lumo::field {
namespace {

using scene::Sound;
using scene::sound::Se;

// At this step one frame types one character, so the frame numbers of the scripts can be read as
// character counts.
constexpr float DT = 1.0F / 60.0F;
const std::string QUESTION = "Bonjour, voyageur.<PAGE>Veux-tu m'aider ?<YESNO><YES>Merci !<NO>Tant pis.";

// What the window did over a script of frames.
struct Outcome {
  // Filled when the window closes; until then closed_at stays at -1. It holds the dialogue as it
  // ended, with the answer's pages in place of the question's.
  std::optional<Dialogue> closed;
  std::vector<Sound> sounds;
  std::vector<std::string> texts;  // the page shown at each frame with a press
  int closed_at = -1;
};

// Runs `frames` frames of 1/60 s; `keys` gives the presses of a frame.
Outcome script(Dialogue d, int frames, const std::map<int, DialogueKeys>& keys) {
  Outcome run;
  // Kept in an optional because update_dialogue closes the window by emptying it. That also ends
  // the loop, so presses scripted for later frames are ignored.
  std::optional<Dialogue> open = std::move(d);
  for (int f = 0; f < frames && open; ++f) {
    const auto k = keys.find(f);
    const DialogueKeys pressed = k == keys.end() ? DialogueKeys{} : k->second;
    // Noted before the update, so it is the page that the press met and not the one it turned to.
    if (k != keys.end() && open->current()) run.texts.push_back(*open->current());
    update_dialogue(open, pressed, DT, run.sounds, run.closed);
    if (run.closed && run.closed_at < 0) run.closed_at = f;
  }
  return run;
}

scene::Context character(std::int32_t id) {
  scene::Context c;
  c.character = id;
  return c;
}

DialogueView view(std::string_view text, std::size_t shown, std::uint8_t voice = 0, bool silent = false) {
  DialogueView v;
  v.text = text;
  v.shown = shown;
  v.voice = voice;
  v.silent = silent;
  return v;
}

constexpr DialogueKeys CONFIRM{.confirm = true};
constexpr DialogueKeys CANCEL{.cancel = true};
constexpr DialogueKeys DOWN{.down = true};
constexpr DialogueKeys BOTH{.confirm = true, .cancel = true};

TEST(Dialogue, OpensOnTheQuestionPagesWithTheAnswersAside) {
  const auto d = Dialogue::make(QUESTION, "Ellie", character(7));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->pages, (PageList{"Bonjour, voyageur.", "Veux-tu m'aider ?"}));
  ASSERT_TRUE(d->choice);
  EXPECT_EQ(d->choice->first, PageList{"Merci !"});
  EXPECT_EQ(d->choice->second, PageList{"Tant pis."});
  EXPECT_EQ(d->page, 0U);
  EXPECT_EQ(d->answer, 0);
  // No cursor means that the Yes/No is not on screen, although the choice is already known.
  EXPECT_FALSE(d->cursor);
  EXPECT_EQ(d->after->character, 7);
  // An empty text gives no dialogue at all, so callers must test the result before using it.
  EXPECT_FALSE(Dialogue::make("", "Ellie"));
}

// Two seconds of a two-page question line, answered each way.
TEST(Dialogue, TwoSecondsOfAQuestionGiveTheScriptedOutcomes) {
  struct Case {
    const char* name;
    std::map<int, DialogueKeys> keys;
    std::int32_t answer;
    // Se{100, 1} belongs to a Confirm that answers. Answering by Cancel, or by both keys together,
    // makes no sound, though with both the cursor still decides.
    std::vector<Sound> sounds;
  };
  // Page 0 (18 characters) is typed whole by frame 18; page 1 by about 36.
  // The press after the last page raises the Yes/No on yes; the next answers.
  const std::vector<Case> cases{
      {"confirm gives yes",
       std::map<int, DialogueKeys>{
           {5, CONFIRM}, {10, CONFIRM}, {60, CONFIRM}, {70, CONFIRM}, {80, CONFIRM}, {90, CONFIRM}, {110, CONFIRM}},
       0,
       {Se{100, 1}}},
      {"down then confirm gives no",
       std::map<int, DialogueKeys>{
           {30, CONFIRM}, {40, CONFIRM}, {80, CONFIRM}, {85, DOWN}, {90, CONFIRM}, {100, CONFIRM}, {110, CONFIRM}},
       1,
       {Se{100, 1}}},
      {"cancel answers no without a sound",
       std::map<int, DialogueKeys>{{30, CANCEL}, {80, CANCEL}, {90, CANCEL}, {100, CANCEL}, {110, CANCEL}},
       1,
       {}},
      {"confirm and cancel together pick the cursor silently",
       std::map<int, DialogueKeys>{{30, CONFIRM}, {80, CONFIRM}, {90, BOTH}, {100, CONFIRM}, {110, CONFIRM}},
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first row traced: 5 shows page 0 whole and 10 turns it; page 1 is typed long before 60,
    // which raises the Yes/No; 70 answers yes; "Merci !" has 7 characters and is whole by 80,
    // which closes the window. The presses at 90 and 110 find nothing open.
    const Outcome run = script(*Dialogue::make(QUESTION, "Ellie", character(0)), 120, c.keys);
    ASSERT_TRUE(run.closed);
    EXPECT_EQ(run.closed->answer, c.answer);
    EXPECT_EQ(run.sounds, c.sounds);
    // Answering uses up the choice and puts the answer's pages in place of the question's, so the
    // same question cannot be asked twice.
    EXPECT_FALSE(run.closed->choice);
    EXPECT_EQ(run.closed->pages, c.answer == 0 ? PageList{"Merci !"} : PageList{"Tant pis."});
  }
}

TEST(Dialogue, AConfirmWhileTypingShowsThePageWholeThenTurnsIt) {
  std::optional<Dialogue> d = Dialogue::make("Une page.<PAGE>Deux pages.", "Ellie");
  std::vector<Sound> sounds;
  std::optional<Dialogue> closed;
  update_dialogue(d, {}, DT, sounds, closed);
  EXPECT_FLOAT_EQ(d->shown, 1.0F);
  update_dialogue(d, CONFIRM, DT, sounds, closed);
  // "Une page." has 9 characters: the first Confirm jumps from 1 to 9 and stays on the page, and
  // the second turns it.
  EXPECT_FLOAT_EQ(d->shown, 9.0F);
  EXPECT_EQ(d->page, 0U);
  update_dialogue(d, CONFIRM, DT, sounds, closed);
  EXPECT_EQ(d->page, 1U);
  // The frame that turns the page types nothing; the new page starts from 0.
  EXPECT_FLOAT_EQ(d->shown, 0.0F);
  update_dialogue(d, CONFIRM, DT, sounds, closed);
  update_dialogue(d, CONFIRM, DT, sounds, closed);
  EXPECT_FALSE(d);
  ASSERT_TRUE(closed);
  // A line without a question also closes with 0, the value of yes, so the answer means something
  // only if a question was asked.
  EXPECT_EQ(closed->answer, 0);
}

// A question written out waits: its Yes/No opens on the Confirm or Cancel
// that follows its last page, on yes, and that press answers nothing; Down
// before it moves nothing. Once open the window draws it, Down moves it and
// Confirm takes the answer shown.
TEST(Dialogue, TheQuestionOpensItsYesNoOnThePressAfterItsLastPage) {
  for (const DialogueKeys opening : {CONFIRM, CANCEL}) {
    SCOPED_TRACE(opening.confirm ? "opened by confirm" : "opened by cancel");
    std::optional<Dialogue> d = Dialogue::make("Viens-tu ?<YESNO><YES>Oui.<NO>Non.", "Ellie");
    std::vector<Sound> sounds;
    std::optional<Dialogue> closed;
    // The 10 characters are written by frame 10, so the Down at frame 20 comes while the question
    // waits. It must not move a cursor that is not there yet.
    for (int f = 0; f < 60; ++f) update_dialogue(d, f == 20 ? DOWN : DialogueKeys{}, DT, sounds, closed);
    EXPECT_FLOAT_EQ(d->shown, 10.0F) << "\"Viens-tu ?\" written out";
    EXPECT_FALSE(d->cursor) << "no Yes/No without a press";
    EXPECT_EQ(dialogue_view_of(*d)->choice, std::nullopt);
    update_dialogue(d, opening, DT, sounds, closed);
    ASSERT_EQ(d->cursor, 0U);
    EXPECT_TRUE(d->choice) << "not answered yet";
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(dialogue_view_of(*d)->choice, 0U) << "the window draws it";
    update_dialogue(d, DOWN, DT, sounds, closed);
    EXPECT_EQ(dialogue_view_of(*d)->choice, 1U);
    update_dialogue(d, CONFIRM, DT, sounds, closed);
    EXPECT_EQ(d->pages, PageList{"Non."}) << "the answer shown";
    EXPECT_EQ(d->answer, 1);
  }
}

TEST(Dialogue, AnAnswerWithoutPagesClosesAtOnce) {
  std::optional<Dialogue> d = Dialogue::make("Viens-tu ?<YESNO><YES>Allons-y.<NO>", "Ellie", character(0));
  ASSERT_TRUE(d);
  // Far beyond the 10 characters of the question, which skips the typing: the next Confirm raises
  // the Yes/No instead of completing the page.
  d->shown = 100.0F;
  std::vector<Sound> sounds;
  std::optional<Dialogue> closed;
  update_dialogue(d, {}, DT, sounds, closed);
  EXPECT_FALSE(d->cursor) << "written out, the question waits for a press";
  update_dialogue(d, CONFIRM, DT, sounds, closed);
  ASSERT_EQ(d->cursor, 0U);
  update_dialogue(d, DOWN, DT, sounds, closed);
  EXPECT_EQ(d->cursor, 1U);
  update_dialogue(d, CONFIRM, DT, sounds, closed);
  // The No branch has no page to show, so the press that answers also closes the window.
  EXPECT_FALSE(d);
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->answer, 1);
  EXPECT_EQ(sounds, (std::vector<Sound>{Se{100, 1}}));
}

TEST(Dialogue, TheShakeOffsetsOverThirtySteps) {
  // ⌈countdown⌉ mod 4 picks (−2, 0), (0, 0), (0, −3), (0, 0).
  for (int step = 0; step < 30; ++step) {
    const float left = 30.0F - static_cast<float>(step);
    const auto off = shake_offset(left);
    const int i = static_cast<int>(left) % 4;
    SCOPED_TRACE(step);
    EXPECT_EQ(off[0], i == 0 ? -2.0F : 0.0F);
    EXPECT_EQ(off[1], i == 2 ? -3.0F : 0.0F);
  }
  // A countdown between two steps is rounded up: 29.5 counts as 30, and 30 mod 4 is 2, which gives
  // (0, -3).
  EXPECT_EQ(shake_offset(29.5F), shake_offset(30.0F));
  EXPECT_EQ(shake_offset(std::nullopt), (std::array<float, 2>{0.0F, 0.0F}));

  // The window ignores Confirm for the 30 steps of the shake.
  std::optional<Dialogue> d = Dialogue::make("Boum !", "Ellie");
  // The 6 characters are all shown, so nothing but the shake can hold the Confirm back.
  d->shown = 6.0F;
  d->shake = SHAKE_STEPS;
  std::vector<Sound> sounds;
  std::optional<Dialogue> closed;
  std::vector<std::array<float, 2>> seen;
  for (int step = 0; step < 30; ++step) {
    // The offset is read before the update, so seen[0] belongs to countdown 30 and seen[2] to 28,
    // where 28 mod 4 is 0.
    seen.push_back(dialogue_view_of(*d)->shake);
    update_dialogue(d, CONFIRM, DT, sounds, closed);
    ASSERT_TRUE(d) << step;
  }
  // The countdown ends as an empty optional, and only the Confirm after that closes the window.
  EXPECT_FALSE(d->shake);
  EXPECT_EQ(seen[0], (std::array<float, 2>{0.0F, -3.0F}));
  EXPECT_EQ(seen[2], (std::array<float, 2>{-2.0F, 0.0F}));
  update_dialogue(d, CONFIRM, DT, sounds, closed);
  EXPECT_FALSE(d);
}

TEST(Dialogue, NoMoreThanFifteenBeepsASecond) {
  // Longer than the 60 characters typed in the second measured, so the text never runs out and
  // each frame offers a new character to beep for.
  std::optional<Dialogue> d = Dialogue::make(std::string(200, 'a'), "Ellie");
  std::vector<Sound> sounds;
  std::optional<Dialogue> closed;
  Beep beep;
  int beeps = 0;
  for (int f = 0; f < 60; ++f) {
    update_dialogue(d, {}, DT, sounds, closed);
    if (const auto s = beep_text(beep, dialogue_view_of(*d), DT)) {
      EXPECT_EQ(*s, (Sound{Se{100, 10}}));
      ++beeps;
    }
  }
  // Fifteen a second is one beep for every four characters typed; the lower bound lets one of them
  // slip past the end of the second.
  EXPECT_GE(beeps, 14);
  EXPECT_LE(beeps, 15);

  // The voices, and a silent view.
  for (const auto& [voice, index] : std::vector<std::pair<std::uint8_t, std::uint32_t>>{{1, 12}, {2, 11}}) {
    // A new Beep for each voice, so that no earlier beep can hold this one back.
    Beep b;
    const DialogueView v = view("abc", 1, voice);
    EXPECT_EQ(beep_text(b, v, DT), (std::optional<Sound>(Se{100, index})));
  }
  Beep quiet;
  const DialogueView silent = view("abc", 2, 0, true);
  EXPECT_FALSE(beep_text(quiet, silent, 1.0F));
  // A silent view leaves no trace in the Beep either.
  EXPECT_TRUE(quiet.heard.empty());
}

TEST(Dialogue, CuesFireOnceEachAsTheTypingReachesThem) {
  // Cues are characters of the text and count in `shown`: a, cue, b, c, cue, d, shake make 7. So
  // `shown` 2 has just passed the first cue and 7 has passed them all.
  std::string text = "a";
  core::append_utf8(text, map::npc::ME_CUE + 3);
  text += "bc";
  core::append_utf8(text, map::npc::ME_CUE + 4);
  text += "d";
  core::append_utf8(text, map::npc::SHAKE_CUE);
  // Events carry the distance from CUE_BASE, not from ME_CUE.
  const std::uint32_t first = map::npc::ME_CUE + 3 - map::npc::CUE_BASE;
  CuesFired fired;
  DialogueView v = view(text, 1);
  EXPECT_EQ(fire_cues(fired, v), CueEvents{});
  v.shown = 2;
  EXPECT_EQ(fire_cues(fired, v), (CueEvents{false, {first}}));
  EXPECT_EQ(fire_cues(fired, v), CueEvents{});
  v.shown = 7;
  // Typing that jumps from 2 to 7 in one call must report each cue passed on the way, and not the
  // first one again.
  EXPECT_EQ(fire_cues(fired, v), (CueEvents{true, {first + 1}}));
  EXPECT_EQ(fire_cues(fired, v), CueEvents{});
  // The same text on the next page fires nothing again; another text starts over.
  std::string other = text + "e";
  v.text = other;
  EXPECT_EQ(fire_cues(fired, v), (CueEvents{true, {first, first + 1}}));
}

TEST(Dialogue, TheFirstPresentSourceGivesTheView) {
  const DialogueView a = view("scène", 0);
  const DialogueView b = view("banque", 0);
  // The first source is absent and is skipped. The second is present without a view and still ends
  // the search, so the third, which has one, is not reached.
  const std::array<ViewSource, 3> sources{ViewSource{}, ViewSource{true, std::nullopt}, ViewSource{true, b}};
  EXPECT_FALSE(first_view(sources));
  const std::array<ViewSource, 2> later{ViewSource{}, ViewSource{true, a}};
  EXPECT_EQ(first_view(later)->text, "scène");

  Dialogue past = *Dialogue::make("x", "Ellie");
  // Past its last page the dialogue has no view, yet the window stays open, and an update types
  // nothing.
  past.page = 3;
  EXPECT_FALSE(dialogue_view_of(past));
  std::optional<Dialogue> open = past;
  std::vector<Sound> sounds;
  std::optional<Dialogue> closed;
  EXPECT_TRUE(update_dialogue(open, {}, DT, sounds, closed));
  EXPECT_EQ(open->shown, 0.0F);
}

TEST(Dialogue, TheTestHookPressesAboutThreeTimesASecond) {
  int presses = 0;
  // Times are taken in the middle of each frame, so rounding at a frame's edge cannot add or lose
  // a press. 600 frames are 10 seconds, hence about 30 presses.
  for (int f = 0; f < 600; ++f) presses += auto_press((static_cast<double>(f) + 0.5) / 60.0, DT) ? 1 : 0;
  EXPECT_GE(presses, 29);
  EXPECT_LE(presses, 31);
}

TEST(Dialogue, TheSceneMessageView) {
  scene::Message m = scene::Message::open({"Un", "Deux"});
  // Part of a character is not shown: 1.7 gives 1.
  m.shown = 1.7F;
  m.voice = 2;
  m.cursor = 1;
  // The same offsets as for a dialogue: 28 mod 4 is 0, which gives (-2, 0).
  m.shake = scene::Message::Shake{28, false};
  auto v = message_view_of(m);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->text, "Un");
  EXPECT_EQ(v->shown, 1U);
  EXPECT_EQ(v->voice, 2);
  EXPECT_EQ(v->choice, 1U);
  EXPECT_EQ(v->shake, (std::array<float, 2>{-2.0F, 0.0F}));
  EXPECT_FALSE(v->boxless);

  m.closed = true;
  EXPECT_FALSE(message_view_of(m)) << "closed by the player";
  // With a caption the closed message gets its view back, this time without a box.
  m.caption = 3.0F;
  v = message_view_of(m);
  ASSERT_TRUE(v) << "a caption stays until it has faded";
  EXPECT_TRUE(v->boxless);
  // Pages count from 0, so 2 lies past the second and last one; not even a caption keeps a view
  // then.
  m.page = 2;
  EXPECT_FALSE(message_view_of(m));
}

}  // namespace
}  // namespace lumo::field
