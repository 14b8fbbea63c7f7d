/*
 * Runs small hand-written scripts through the scene engine and checks what they leave on the
 * stage, in the sound list and in the world. A script is built with Sb2Writer, parsed into an
 * Event by SceneRun, and advanced with step(); the tests then read the stage between steps. An
 * engine call is written as its number, then its arguments, then engine(n), where n counts the
 * number as well as the arguments. Local 0 is the usual mailbox for an answer, and passing it to
 * 538 brings it out as outcome.chain, where a test can read it. Some tests skip the script and
 * exercise Message, Camera, Lerp, EndSave, Layers or the engine table directly.
 */
#include <cstdlib>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "runtime/scene/engine.hpp"
#include "runtime/scene/event.hpp"
#include "runtime/scene/scene_poses.hpp"
#include "support/fake_scene_map.hpp"
#include "support/sb2_writer.hpp"

namespace lumo::scene {
namespace {

using formats::sb2::SCOPE_LOCAL;
using formats::sb2::Script;
using formats::sb2::Value;
using test::Sb2Writer;

// Bundles one event with what it reads and writes. World holds pointers to the `sounds` and
// `progress` members of this same object, so a copied or moved SceneRun would still point into the
// old one. Build it in place, as waiting_scene does.
struct SceneRun {
  Event event;
  std::vector<Sound> sounds;
  Progress progress;
  World world;
  formats::sb2::Variables game;

  // `text` maps message numbers to their text, for scripts that open a message by number as 400
  // does with 1. Scripts that push the text itself leave it empty.
  explicit SceneRun(Sb2Writer& w, std::unordered_map<std::uint32_t, std::string> text = {})
      : event(Event::from_script(Script::parse(w.build()).value(), info(), std::move(text), {})) {
    world.sounds = &sounds;
    world.progress = &progress;
    // Expected values further down are computed from this place: a hero starting at (1, 0, 2) that
    // looks at (0, 0, 5) turns by atan2(-1, 3), for instance. Changing it changes those results.
    world.hero_place = {{1.0F, 0.0F, 2.0F}, 0.5F};
    world.hero_name = "Lumo";
  }

  // The id 42 and the file name ev00042.stb come back in the expected error texts, in the jump
  // trace and in the EVENT_END lookup, so they have to change together.
  static EventInfo info() {
    EventInfo i;
    i.id = 42;
    i.script = "data/event/ev00042.gp2/ev00042.stb";
    i.sections = {0, 1, 2};
    return i;
  }

  // Advances the scene by one step with no button pressed unless told otherwise. A failed script
  // comes back as an error in the result, which is why callers wrap the call in ASSERT_TRUE.
  core::Result<void> step(bool confirm = false, bool nav = false) { return event.update(world, game, confirm, nav); }
};

// A wait loop: calls `number` with an actor and a reference until it answers 0.
Sb2Writer& wait_on(Sb2Writer& w, std::int32_t number, std::int32_t actor, const std::string& name) {
  // The question is asked before the yield, so an answer of 0 on the first pass lets the script go
  // on within the same step. `name` also makes the exit label, so two waits in one script need
  // different names.
  w.label(name).push_int(number);
  // A negative actor means the call takes none, as with 405; the argument count then falls from 3
  // to 2.
  if (actor >= 0) w.push_int(actor);
  w.push_ref(SCOPE_LOCAL, 0).engine(actor >= 0 ? 3 : 2).push_var(SCOPE_LOCAL, 0).jump_if_false(name + "_done");
  return w.yield().jump(name).label(name + "_done");
}

// Follows one scene from cast to end mark. Section 1 runs before section 0, so the actor that 202
// creates in "cast" exists when "scene" tells it to walk.
TEST(Scene, AnActorWalksAMessageShowsASoundPlaysAndTheSceneEndsMarked) {
  Sb2Writer w;
  w.section(0, "scene").section(1, "cast").section(2, "end");
  w.function("cast").push_int(202).push_int(1).push_int(0).push_int(0).engine(4).ret();
  w.function("scene", 1);
  // Walks to the door node of the map, (4, 0, 0), over 10 steps.
  w.push_int(207).push_int(1).push_float(4).push_float(0).push_float(0).push_int(10).engine(6);
  // A step runs the script before it moves the actors. The walk reaches x = 4 at the end of step
  // 10, but 204 can report it only in step 11, which is when the message opens.
  wait_on(w, 204, 1, "walk");
  w.push_int(400).push_int(1).engine(2);
  wait_on(w, 405, -1, "read");
  w.push_int(712).push_int(5).push_ref(SCOPE_LOCAL, 0).engine(3).ret();
  w.function("end").ret();

  SceneRun run(w, {{1, "Bonjour, <HERO> !"}});
  ASSERT_TRUE(run.step());
  // A reference rather than a copy, so that the checks after later steps see the actor as it is by
  // then.
  const Actor& hero = run.event.stage.actors.at(1);
  EXPECT_EQ(hero.body.kind, BodyKind::Hero);
  for (int k = 1; k < 10; ++k) ASSERT_TRUE(run.step());
  EXPECT_FLOAT_EQ(hero.pos.x, 4.0F);
  EXPECT_FALSE(run.event.stage.message);
  ASSERT_TRUE(run.step());  // 204 answers 0: the message opens
  ASSERT_TRUE(run.event.stage.message);
  EXPECT_EQ(run.event.stage.message->pages, std::vector<std::string>{"Bonjour, Lumo !"});
  // The text has 15 characters and two are written per step, so ten steps are enough to finish the
  // page. The scene is still held by the 405 wait, and no sound has been asked for yet.
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(run.step());
  EXPECT_FALSE(run.event.done);
  EXPECT_TRUE(run.sounds.empty());
  // The window takes the Confirm before the script runs, so 405 answers 0 in this very step. The
  // script then plays its sound, returns, runs the "end" section and finishes without another
  // step.
  ASSERT_TRUE(run.step(true));  // the page is written: Confirm closes it and the script goes on
  EXPECT_TRUE(run.event.stage.message->closed);
  EXPECT_TRUE(run.event.done);
  // The 5 is the number the script passed to 712, and the last 0 is the handle it was given, the
  // first one free.
  const std::vector<Sound> cue{sound::HeldSe{100, 5, 0}};
  EXPECT_EQ(run.sounds, cue);

  // The end of the scene runs its EVENT_END record: flag 7 marks it.
  Triggers t;
  // The two records differ in the event they ask for. With ctx.event at 42, the first one, which
  // wants 41, is passed over; choosing it would set flag 6 instead of 7.
  t.records = {{3, stage(1, 0), stage(9, 0), kind::EVENT_END, {{8, 41, {}}, {104, 6, {}}}},
               {3, stage(1, 0), stage(9, 0), kind::EVENT_END, {{8, 42, {}}, {104, 7, {}}, {119, 43, {}}}}};
  Context ctx;
  ctx.map = 3;
  ctx.event = run.event.stage.info.id;
  ctx.answer = run.event.stage.answer;
  const Record* ended = t.find(kind::EVENT_END, ctx, run.progress);
  ASSERT_NE(ended, nullptr);
  // Running the record does two things: entry 104 changes the progress directly, while entry 119
  // is handed back as an action for the caller to carry out.
  const auto actions = Triggers::run(*ended, run.progress);
  EXPECT_EQ(run.progress.flags, std::set<std::int32_t>{7});
  EXPECT_EQ(actions, std::vector<Action>{action::Event{43}});
}

// A section that returns hands over to the next one without waiting for a step, so the chain from
// "cast" and the sound from "end" both show after a single step().
TEST(Scene, SectionsRunBackToBackAndAMissingOneIsSkipped) {
  Sb2Writer w;
  w.section(1, "cast").section(2, "end");  // no scene section 0
  w.function("cast").push_int(538).push_int(5).engine(2).ret();
  w.function("end").push_int(733).engine(1).ret();
  SceneRun run(w);
  ASSERT_TRUE(run.step());
  EXPECT_TRUE(run.event.done);
  EXPECT_EQ(run.event.stage.outcome.chain, 5);
  EXPECT_EQ(run.sounds, std::vector<Sound>{sound::StopSe{0}});
  EXPECT_EQ(run.event.stage.outcome.debug(),
            "Outcome { chain: Some(5), map: None, realm_return: None, realm_talk: false }");
}

// The place and turn must be copied back to the map's character even in the step that ends the
// scene, since no later step would do it.
TEST(Scene, AMapCharacterTheScenePlaysStandsWhereItsActorEndsTheStep) {
  Sb2Writer w;
  w.section(1, "cast");
  // The map's character 8 (no model of its own) plays as actor 21, is put
  // at (5, 0, 6) and turned; the scene then ends in this same step.
  w.function("cast").push_int(566).push_int(5).push_int(8).push_int(21).engine(4);
  w.push_int(206).push_int(21).push_float(5).push_float(0).push_float(6).engine(5);
  w.push_int(208).push_int(21).push_float(0).push_float(90).push_float(0).engine(5).ret();
  SceneRun run(w);
  // Two characters, of which the scene plays one, so that the test also catches a write to the
  // wrong entry. The vector is lent to the world by pointer and has to outlive the steps.
  std::vector<map::npc::Placement> npcs(2);
  npcs[0].id = 7;
  npcs[0].position = {1, 0, 1};
  npcs[1].id = 8;
  npcs[1].position = {3, 0, 4};
  run.world.npcs = &npcs;
  ASSERT_TRUE(run.step());
  EXPECT_TRUE(run.event.stage.actors.contains(21));
  EXPECT_EQ(npcs[1].position, glm::vec3(5, 0, 6));
  EXPECT_FLOAT_EQ(npcs[1].facing, run.event.stage.actors.at(21).rot.y);
  // Without this check the comparison above would also hold if neither the actor nor the character
  // had turned at all.
  EXPECT_NE(npcs[1].facing, 0.0F);
  EXPECT_EQ(npcs[0].position, glm::vec3(1, 0, 1)) << "a character the scene does not play stays";
  EXPECT_TRUE(run.event.done);
}

TEST(Scene, AMovieEndsTheStepAndTheNextSectionWaits) {
  Sb2Writer w;
  // "cast" asks for the movie and "scene" sets the chain. An empty chain after the first step
  // therefore shows that the movie request stopped the run between the two sections.
  w.section(0, "scene").section(1, "cast");
  w.function("cast").push_int(583).push_int(4).engine(2).ret();
  w.function("scene").push_int(538).push_int(9).engine(2).ret();
  SceneRun run(w);
  ASSERT_TRUE(run.step());
  EXPECT_EQ(run.event.stage.movie, 4);
  EXPECT_FALSE(run.event.stage.outcome.chain);
  run.event.stage.movie.reset();  // the field takes the request
  ASSERT_TRUE(run.step());
  EXPECT_EQ(run.event.stage.outcome.chain, 9);
}

// The loop has no yield, so the script never gives control back by itself. The step has to cut it
// off, report success and pick it up again in the next step, with the event still not done.
TEST(Scene, ASpinIsSuspendedAndResumes) {
  Sb2Writer w;
  w.section(1, "cast");
  w.function("cast", 1).label("spin").increment(SCOPE_LOCAL, 0).jump("spin");
  SceneRun run(w);
  ASSERT_TRUE(run.step());
  EXPECT_FALSE(run.event.done);
  ASSERT_TRUE(run.step());
  EXPECT_FALSE(run.event.done);
}

// A script error has two effects: step() returns it, and the event counts as done, so a caller
// that loops until done also stops.
TEST(Scene, AnUnknownInstructionEndsTheSceneWithTheScriptsName) {
  Sb2Writer w;
  w.section(1, "cast");
  w.function("cast").op(99).ret();
  SceneRun run(w);
  const auto r = run.step();
  ASSERT_FALSE(r);
  // The error is searched for a part of its text, which ties the script's file name to the cause
  // without fixing what stands before or after it.
  EXPECT_NE(r.error().message().find("ev00042.stb : SB2 : instruction inconnue"), std::string::npos)
      << r.error().message();
  EXPECT_TRUE(run.event.done);
}

// Unlike the spin above, this loop yields properly, so each step succeeds on its own. What stops
// it is the count of steps that go by without the scene ending.
TEST(Scene, AScriptThatNeverEndsIsStopped) {
  Sb2Writer w;
  w.section(1, "cast");
  w.function("cast").label("forever").yield().jump("forever");
  SceneRun run(w);
  core::Result<void> r;
  std::uint64_t n = 0;
  while (r && !run.event.done) {
    r = run.step();
    // The failing step is counted too, so the error has to arrive exactly at step
    // UNATTENDED_STEPS, neither one earlier nor one later.
    ++n;
  }
  ASSERT_FALSE(r);
  EXPECT_EQ(n, UNATTENDED_STEPS);
  // rfind with position 0 looks at the start of the text alone, so comparing it with 0 is a test
  // for a prefix.
  EXPECT_EQ(r.error().message().rfind("scène 42 : arrêtée", 0), 0U) << r.error().message();
}

// Comparisons with NaN are false, so a move counted down with one might never be seen to end. The
// argument readers turn NaN into 0, and the wait is over within the first step.
TEST(Scene, AWaitOnANaNMoveEnds) {
  Sb2Writer w;
  w.section(1, "cast");
  w.function("cast", 1).push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
  w.push_int(207).push_int(1).push_float(NAN).push_float(0).push_float(0).push_float(NAN).engine(6);
  wait_on(w, 204, 1, "walk").ret();
  SceneRun run(w);
  ASSERT_TRUE(run.step());
  EXPECT_TRUE(run.event.done);
  EXPECT_TRUE(std::isfinite(run.event.stage.actors.at(1).pos.x));
}

// Drives a Message by hand. advance takes Confirm, then the direction press, then the variable
// that receives the answer to a question.
TEST(MessageWindow, PagesQuestionsAndEmptyTexts) {
  std::int32_t answer = 0;
  Message m = Message::open({"Bonjour"});
  for (int k = 0; k < 3; ++k) m.advance(false, false, answer);
  EXPECT_FLOAT_EQ(m.shown, 6.0F);
  // Two characters are added per call, but the count stops at the length of the text: after 6 of
  // the 7 letters of "Bonjour" it goes to 7, not 8.
  m.advance(false, false, answer);
  EXPECT_FLOAT_EQ(m.shown, 7.0F);

  Message q = Message::open({"Oui ?"});
  // The two lists are what is said after yes and after no. The second is empty, so answering no
  // leaves nothing more to show and the window closes at once.
  q.choice.emplace(std::vector<std::string>{"Bien."}, std::vector<std::string>{});
  q.advance(false, false, answer);
  EXPECT_FALSE(q.cursor) << "still typing";
  q.advance(true, false, answer);  // completes the page
  q.advance(false, true, answer);
  EXPECT_FALSE(q.cursor) << "the question is written out; its Yes/No waits for a Confirm";
  q.advance(true, false, answer);  // shows the Yes/No on yes
  ASSERT_EQ(q.cursor, 0);
  EXPECT_FALSE(q.closed);
  // The cursor moves before the Confirm is read. In the opposite order this call would have
  // answered 0, the choice the cursor was still on.
  q.advance(true, true, answer);  // down and confirm in the same frame: no
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(q.closed);

  // With no page to write or wait on, a single Confirm has to be enough to close the window.
  Message empty = Message::open({});
  empty.advance(true, false, answer);
  EXPECT_TRUE(empty.closed);

  Message c = Message::open({"x"});
  // A caption runs on its own clock. The first 15 calls all pass Confirm and it stays open, half
  // faded in; it then closes without a press, within 121 calls in total.
  c.caption = 60.0F;
  for (int k = 0; k < 15; ++k) c.advance(true, false, answer);
  EXPECT_NEAR(c.alpha(), 0.5F, 1e-4F);
  EXPECT_FALSE(c.closed);
  for (int k = 0; k < 106; ++k) c.advance(false, false, answer);
  EXPECT_TRUE(c.closed);
}

TEST(EngineTable, RowsStayWithinTheFamiliesAndAnswersAreFixed) {
  // Every number a finished engine arms, with its treatment, by family.
  const auto armed = [](std::int32_t n) -> std::optional<Treatment> {
    using enum Treatment;
    // The three sets hold exceptions and are tested before the ranges, since many of their numbers
    // lie inside one: 560 is within 500 to 603 and yet Fixed, 201 is within 200 to 240 and yet has
    // no row. A number that gains or changes its treatment has to be moved here as well, or the
    // loop below fails for it.
    const std::set<std::int32_t> fixed{2, 507, 560, 595, 598, 814, 836, 840};
    const std::set<std::int32_t> inert{8,   9,   418, 420, 502, 503, 506, 508, 559, 569, 587, 591, 703, 704, 705,
                                       706, 707, 708, 709, 716, 717, 718, 719, 724, 734, 802, 841, 844, 845};
    const std::set<std::int32_t> unarmed{
        1,   3,   4,   5,   6,   7,   201, 225, 237, 307, 308, 309, 312, 313, 314, 315, 316, 318, 319, 320, 323,
        402, 403, 404, 406, 407, 408, 412, 415, 416, 419, 500, 501, 504, 505, 510, 511, 513, 514, 515, 516, 517,
        518, 519, 520, 523, 524, 525, 526, 527, 528, 529, 530, 533, 534, 535, 537, 539, 551, 553, 555, 562, 564,
        565, 590, 592, 593, 594, 700, 701, 702, 710, 711, 722, 806, 813, 815, 817, 818, 835, 842};
    if (fixed.contains(n)) return Fixed;
    if (inert.contains(n)) return NotApplicable;
    if (unarmed.contains(n)) return std::nullopt;
    if (n == 0 || (n >= 100 && n <= 122) || (n >= 200 && n <= 240) || (n >= 300 && n <= 328) ||
        (n >= 400 && n <= 421) || (n >= 500 && n <= 603) || (n >= 700 && n <= 738) || (n >= 800 && n <= 845))
      return Handled;
    return std::nullopt;
  };
  // Starts below 0 and ends above 1000, so the numbers outside the families are checked along with
  // the gaps between them.
  for (std::int32_t n = -5; n <= 1005; ++n) EXPECT_EQ(engine_treatment(n), armed(n)) << n;
  // Fixed answers and inert numbers are all in the table.
  for (std::int32_t n : {2, 507, 560, 595, 598, 814, 836, 840}) EXPECT_EQ(engine_treatment(n), Treatment::Fixed) << n;
  for (std::int32_t n : {8, 9, 418, 420, 502, 503, 506, 508, 559, 569, 587, 591, 703, 716, 724, 734, 802, 841, 844})
    EXPECT_EQ(engine_treatment(n), Treatment::NotApplicable) << n;
  // Covers both reasons for having no handler: -1, 846 and 1000 lie outside the families, while 1,
  // 3, 201 and 500 are known numbers without a row.
  for (std::int32_t n : {-1, 1, 3, 201, 500, 846, 1000}) EXPECT_EQ(engine_handler(n), nullptr) << n;
}

TEST(EngineTable, ArgumentsAnswersAndTrace) {
  const std::vector<Value> args{Value::Float(-2.7F), Value::Float(NAN), Value::Float(3e10F), Value::Str(0),
                                Value::Int(7)};
  // Integers are cut towards zero, so -2.7 gives -2 and not -3. NaN, a string and a missing
  // argument read as 0, and 3e10 stops at the largest 32-bit integer instead of overflowing.
  EXPECT_EQ(engine::arg_i(args, 0), -2);
  EXPECT_EQ(engine::arg_i(args, 1), 0);
  EXPECT_EQ(engine::arg_i(args, 2), 2147483647);
  EXPECT_EQ(engine::arg_i(args, 3), 0);
  EXPECT_EQ(engine::arg_i(args, 9), 0);
  EXPECT_EQ(engine::arg_f(args, 1), 0.0F);
  EXPECT_EQ(engine::arg_f(args, 4), 7.0F);
  // Beyond what the handheld's fixed point holds: at the limit, so that what
  // a handler makes of it stays finite.
  EXPECT_EQ(engine::arg_f(args, 2), engine::ARG_LIMIT);
  EXPECT_EQ(engine::arg_f(std::vector<Value>{Value::Float(-3e38F)}, 0), -engine::ARG_LIMIT);

  Sb2Writer w;
  w.section(1, "cast");
  // No actor 4 exists in this scene. The call still has to pass without an error, and it must show
  // in the trace.
  w.function("cast", 1).push_int(210).push_int(4).push_str("geste").push_int(1).engine(4);
  w.push_int(840).push_int(5).engine(2);  // a plain value gets no answer
  w.push_int(840).push_ref(SCOPE_LOCAL, 0).engine(2);
  w.push_int(3).push_var(SCOPE_LOCAL, 0).engine(2);  // 3 has no arm: silent
  // Numbers outside the table do not stop the script either, so the step below succeeds.
  w.push_int(-1).engine(1).push_int(846).engine(1).ret();
  const Script script = Script::parse(w.build()).value();
  // A string argument is an offset into the script's string table, so the value is looked up from
  // the writer after the text has been pushed.
  const std::vector<Value> a{Value::Int(4), Value::Str(w.string_offset("geste")), Value::Int(1)};
  formats::sb2::Variables vars, game;
  formats::sb2::Vars v{{}, vars, game};
  // The trace shows the text behind the offset, in quotes, instead of the bare offset.
  EXPECT_EQ(engine::trace_line({script, 210, a, v}), R"(210(Int(4), "geste", Int(1)))");

  SceneRun run(w);
  ::setenv("LUMO_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(run.step());
  const std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("LUMO_TRACE");
  EXPECT_NE(err.find("210(Int(4), \"geste\", Int(1))\n"), std::string::npos) << err;
  // A number with a fixed answer is left out of the trace. That 840 did answer shows in the next
  // check: the 2 it wrote into local 0 is what 3 was called with.
  EXPECT_EQ(err.find("840("), std::string::npos);
  EXPECT_NE(err.find("3(Int(2))"), std::string::npos) << err;
}

// There are 16 sound handles, 0 to 15. A seventeenth request finds none free and plays nothing.
TEST(EngineTable, SoundHandlesAndStoryQueries) {
  Sb2Writer w;
  w.section(1, "cast");
  w.function("cast", 1);
  for (int k = 0; k < 17; ++k) w.push_int(712).push_int(k).push_ref(SCOPE_LOCAL, 0).engine(3);
  // Handles 16 and -1 do not exist, so these two calls add no sound. With 16 held effects and the
  // one valid stop of handle 3, the list ends up with 17 entries.
  w.push_int(723).push_int(16).engine(2).push_int(723).push_int(-1).engine(2).push_int(723).push_int(3).engine(2);
  w.push_int(603).push_int(0x400).push_ref(SCOPE_LOCAL, 0).engine(3).push_int(538).push_var(SCOPE_LOCAL, 0).engine(2);
  w.ret();
  SceneRun run(w);
  // 603 adds 1786 to its argument before it looks in the global progress: 0x400 is 1024, so the
  // entry it needs is 2810. It has to be there before the first step, because the script asks
  // during it.
  run.progress.global.insert(0x400 + 1786);
  ASSERT_TRUE(run.step());
  ASSERT_EQ(run.sounds.size(), 17U);
  EXPECT_EQ(run.sounds[15], (Sound{sound::HeldSe{100, 15, 15}}));
  EXPECT_EQ(run.sounds[16], (Sound{sound::StopHeldSe{3, 0}}));
  EXPECT_EQ(run.event.stage.outcome.chain, 1);

  // Without a handle reference an effect is a plain one and takes no handle;
  // negative track, fanfare and effect numbers are 0.
  Sb2Writer plain;
  plain.section(1, "cast");
  // The plain effect comes first on purpose of order: the held effect after it still receives
  // handle 0, which shows that the plain one used none up.
  plain.function("cast", 1)
      .push_int(712)
      .push_int(5)
      .engine(2)
      .push_int(712)
      .push_int(6)
      .push_ref(SCOPE_LOCAL, 0)
      .engine(3)
      .push_int(713)
      .push_int(4)
      .push_int(-9)
      .engine(3)
      .push_int(714)
      .engine(1)
      .push_int(720)
      .push_int(-2)
      .engine(2)
      .ret();
  SceneRun played(plain);
  ASSERT_TRUE(played.step());
  EXPECT_EQ(played.sounds,
            (std::vector<Sound>{sound::Se{100, 5}, sound::HeldSe{100, 6, 0}, sound::Bgm{0}, sound::Fanfare{0}}));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

// A scene whose cast section makes the calls that `calls` writes, then waits
// forever, so that the steps after it show what the calls set in motion.
SceneRun waiting_scene(Sb2Writer& w, const std::function<void(Sb2Writer&)>& calls) {
  // The calls run in the first step, up to the yield in the wait loop, unless they yield
  // themselves. Later steps run the loop alone. The label "wait" is taken, so `calls` has to
  // choose other names.
  w.section(1, "cast");
  w.function("cast", 1);
  calls(w);
  w.label("wait").yield().jump("wait");
  // The object is built directly in the caller's variable, without a move, which keeps the
  // pointers inside its World valid.
  return SceneRun(w);
}

TEST(SceneRequests, BrightnessAndLight) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(101).push_int(10).engine(2);  // one argument: to black
    // Goes from 1 to 0.5 in 4 steps, 0.125 less each time, which gives the four values in `mult`.
    s.push_int(578).push_float(0.5F).push_int(4).engine(3);
    s.push_int(588).push_int(7).engine(2).push_int(548).push_int(2).engine(2);
    // 597 reads the light phase back into local 0. It has to come after 588, and the chain of 3
    // then shows that a requested 7 was stored as 3 and is answered as such.
    s.push_int(597).push_ref(SCOPE_LOCAL, 0).engine(2).push_int(538).push_var(SCOPE_LOCAL, 0).engine(2);
  });
  const std::array<float, 4> mult{0.875F, 0.75F, 0.625F, 0.5F};
  for (std::size_t k = 0; k < 5; ++k) {
    ASSERT_TRUE(run.step());
    // Five steps are needed to reach the middle of the ten-step fade, but the table holds four
    // values, so the fifth pass must not index it.
    if (k < 4) {
      EXPECT_FLOAT_EQ(run.event.stage.light.mult, mult[k]) << k;
    }
  }
  // The fade to black goes from 0 to -16 in 10 steps, 1.6 a step: -8 after five and -16 after ten,
  // when the fade itself is cleared.
  EXPECT_FLOAT_EQ(run.event.stage.top.level, -8.0F);
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(run.step());
  EXPECT_FLOAT_EQ(run.event.stage.top.level, -16.0F);
  EXPECT_FALSE(run.event.stage.top.fade);
  EXPECT_EQ(run.event.stage.light.phase, 3U);
  EXPECT_EQ(run.event.stage.light.special, 2U);
  EXPECT_EQ(run.event.stage.outcome.chain, 3);
}

TEST(SceneRequests, MasksWipesAndQueries) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(568).push_int(4).push_int(0x20).engine(3).push_int(581).push_int(1).engine(2);
    s.push_int(547).engine(1).push_int(599).push_int(0).engine(2).push_int(808).push_int(1).engine(2);
    s.push_int(828).push_int(1).push_int(2).engine(3);
    s.push_int(829).push_ref(SCOPE_LOCAL, 0).engine(2);
    // This call does not touch local 0, so the answer of 829 is still there for 538 to show. A
    // chained scene and a map change can both be pending in one outcome.
    s.push_int(807).push_int(2100).push_float(1).push_float(2).push_float(3).push_float(0.5F).push_int(7).engine(7);
    s.push_int(538).push_var(SCOPE_LOCAL, 0).engine(2);
  });
  ASSERT_TRUE(run.step());
  const Stage& st = run.event.stage;
  EXPECT_EQ(st.mask, 4);
  EXPECT_EQ(st.battle_wipe, -1);
  EXPECT_EQ(st.hidden_treasures, 1);
  EXPECT_EQ(st.clock_phase, 1U);
  // The phase is kept in two places, on the stage and in the world, and both have to agree once
  // the step is over.
  EXPECT_EQ(run.world.clock_phase, 1U);
  EXPECT_EQ(st.gear_swaps, (std::vector<Stage::GearSwap>{{1, 2, false}}));
  EXPECT_EQ(st.outcome.chain, 1);
  EXPECT_EQ(st.outcome.map, (MapChange{2100, {1, 2, 3}, 0.5F, 7}));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneRequests, MessageShakesVoicesAndRecovery) {
  struct Row {
    std::string text;
    std::optional<Stage::Recover> want;
  };
  // In the first two numbers 0 stands for true and anything else for false, so 0,1 gives {true,
  // false}. Spaces around a number are ignored. A field that is not a number drops the whole
  // recovery, yet the message still opens.
  const std::vector<Row> rows{{"<ALL_RECOVER=0,1,200>Repos.", Stage::Recover{true, false, 200}},
                              {"<ALL_RECOVER=0, 0 ,5>", Stage::Recover{true, true, 5}},
                              {"<ALL_RECOVER=0,x,5>", std::nullopt}};
  for (const Row& r : rows) {
    Sb2Writer w;
    SceneRun run = waiting_scene(w, [&](Sb2Writer& s) {
      s.push_int(554).push_int(7).engine(2);  // no message yet: nothing
      s.push_int(400).push_str(r.text).engine(2);
      s.push_int(554).push_int(7).engine(2).push_int(417).engine(1);
    });
    ASSERT_TRUE(run.step());
    EXPECT_EQ(run.event.stage.recover, r.want) << r.text;
    ASSERT_TRUE(run.event.stage.message);
    EXPECT_EQ(run.event.stage.message->voice, 2);
  }
  // After 417, Confirm does nothing for 15 steps.
  Sb2Writer w;
  SceneRun run =
      waiting_scene(w, [](Sb2Writer& s) { s.push_int(400).push_str("Oh").engine(2).push_int(417).engine(1); });
  ASSERT_TRUE(run.step());
  for (int k = 0; k < 15; ++k) ASSERT_TRUE(run.step(true));
  EXPECT_FALSE(run.event.stage.message->closed);
  // The shake is already cleared at the end of the fifteenth step, but the Confirm given in that
  // step is still lost; the next one closes the window.
  EXPECT_FALSE(run.event.stage.message->shake);
  ASSERT_TRUE(run.step(true));
  EXPECT_TRUE(run.event.stage.message->closed);
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

// Checks the easing curve, the shake pattern and the shorter way round an orbit on the bare types,
// without a script.
TEST(SceneCamera, EasedMovesShakesAndOrbits) {
  Lerp<float> l{0.0F, 1.0F, 4.0F, 0.0F};
  // The curve is 3t² - 2t³ with t the share of the steps done: at 1 of 4 it gives 0.1875 - 0.03125
  // = 0.15625. It is slow at both ends and exact at the last step.
  const std::array<float, 4> want{0.15625F, 0.5F, 0.84375F, 1.0F};
  for (const float w : want) EXPECT_NEAR(l.step().first, w, 1e-6F);
  // The second half of the pair says whether the move is over, and a one-step move is over at its
  // first step.
  EXPECT_TRUE((Lerp<float>{0.0F, 1.0F, 1.0F, 0.0F}.step().second));

  Camera cam;
  cam.shake = Camera::Shake{{0, 1, 0}, 8.0F, 0.0F, false};
  // The strength falls by an eighth per step, but the offset shows in steps 1, 4 and 5 alone: 7/8,
  // 4/8 and 3/8. The steps between them rest at 0, and the shake is removed after the eighth.
  const std::array<float, 8> shown{7.0F / 8, 0, 0, 0.5F, 3.0F / 8, 0, 0, 0};
  for (std::size_t k = 0; k < 8; ++k) {
    cam.step();
    EXPECT_FLOAT_EQ(cam.shake_offset().second.y, shown[k]) << k;
  }
  EXPECT_FALSE(cam.shake);

  Camera turn;
  turn.target = {0, 0, 0};
  turn.eye = orbit(turn.target, {3.0F, 0.0F, 5.0F});
  const glm::vec3 start = orbit_of(turn.eye, turn.target);
  // From 3 to -3 the plain difference is -6, almost a full turn. The shorter way is 2π - 6, about
  // 0.28, so the goal comes back as -3 + 2π.
  EXPECT_NEAR(shortest(start.x, -3.0F) - start.x, 2.0F * std::numbers::pi_v<float> - 6.0F, 1e-4F);
}

// A camera orbit of any size (an eye 1e28 units away, say) leaves the
// camera finite.
TEST(SceneCamera, AnOrbitOfAnySizeStaysFinite) {
  Sb2Writer w;
  SceneRun run = waiting_scene(
      w, [](Sb2Writer& s) { s.push_int(310).push_float(1.0F).push_float(2e28F).push_float(3e38F).engine(4); });
  ASSERT_TRUE(run.step());
  // The third argument, 3e38, is close to the largest float, about 3.4e38, so multiplying it by 2
  // would already give infinity. Arguments are limited to ARG_LIMIT when read, which leaves room
  // for such products.
  const auto& eye = run.event.stage.camera.eye;
  EXPECT_TRUE(std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z)) << eye.x << " " << eye.y;
}

TEST(SceneCamera, Functions) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
    // Moves the eye to (0, 5, 10) and the target to (0, 0, 0) over 10 steps.
    s.push_int(304)
        .push_float(0)
        .push_float(5)
        .push_float(10)
        .push_float(0)
        .push_float(0)
        .push_float(0)
        .push_int(10)
        .engine(8);
    // 15 gives a field of view of 30, twice the number, and the roll of -90 is given in degrees
    // but stored in radians.
    s.push_int(532).push_int(15).engine(2).push_int(327).push_int(-90).engine(2);
    s.push_int(324).push_int(1).engine(2);
    // While the camera moves, 301 answers 1, and 538 copies that into the chain at each pass, so
    // the test can follow the loop from outside. Once the answer is 0 the same call clears the
    // chain and the hero starts his walk.
    s.label("moving")
        .push_int(301)
        .push_ref(SCOPE_LOCAL, 0)
        .engine(2)
        .push_int(538)
        .push_var(SCOPE_LOCAL, 0)
        .engine(2)
        .push_var(SCOPE_LOCAL, 0)
        .jump_if_false("still")
        .yield()
        .jump("moving")
        .label("still");
    s.push_int(207).push_int(1).push_float(2).push_float(0).push_float(2).push_int(1).engine(6);
  });
  for (int k = 0; k < 10; ++k) {
    ASSERT_TRUE(run.step());
    EXPECT_EQ(run.event.stage.outcome.chain, 1) << k;
  }
  const Stage& st = run.event.stage;
  EXPECT_FLOAT_EQ(st.camera.fov, 30.0F);
  EXPECT_FLOAT_EQ(st.roll, -std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(st.camera.eye.z, 10.0F, 1e-5F);
  // A copy, since the next step changes the target. The camera follows actor 1 after 324, so the
  // hero's move of 1 along x must show as the same shift of the target.
  const glm::vec3 target = st.camera.target;
  ASSERT_TRUE(run.step());  // 301 answers 0; the hero moves from (1, 0, 2) to (2, 0, 2)
  EXPECT_FALSE(st.outcome.chain);
  EXPECT_NEAR(st.camera.target.x - target.x, 1.0F, 1e-5F);
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneActors, PathsTurnsRadiusAndQueries) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
    s.push_int(202).push_int(2).push_int(0).push_int(2).engine(4);  // a marker double of the hero
    // The marker has to stand at its place before 221 runs: with 0 frames the hero turns at once,
    // towards wherever the marker is at that moment.
    s.push_int(206).push_int(2).push_float(0).push_float(0).push_float(5).engine(5);
    s.push_int(221).push_int(1).push_int(2).push_int(0).engine(4);
    s.push_int(215).push_int(1).push_float(0.5F).engine(3);
    // Twenty points are sent, but an actor keeps at most 16.
    for (int k = 0; k < 20; ++k)
      s.push_int(216).push_int(1).push_float(static_cast<float>(k)).push_float(0).push_float(0).engine(5);
    s.push_int(227).push_int(1).push_float(3).push_int(2).engine(4);
    s.push_int(596).push_int(1).push_ref(SCOPE_LOCAL, 0).push_ref(SCOPE_LOCAL, 0).push_ref(SCOPE_LOCAL, 0).engine(5);
    s.push_int(538).push_var(SCOPE_LOCAL, 0).engine(2);  // the last answer: member 0
  });
  ASSERT_TRUE(run.step());
  const Actor& hero = run.event.stage.actors.at(1);
  EXPECT_EQ(hero.path_points.size(), 16U);
  EXPECT_FALSE(run.event.stage.outcome.chain);  // 538 with 0 clears the chain
  // The turn of 0 frames faces the marker at (0, 0, 5) from (1, 0, 2).
  EXPECT_NEAR(hero.rot.y, std::atan2(-1.0F, 3.0F), 1e-5F);
  EXPECT_FLOAT_EQ(hero.radius, 1.0F);  // the first step of a radius change only measures it
  ASSERT_TRUE(run.step());
  EXPECT_FLOAT_EQ(hero.radius, 2.0F);
  ASSERT_TRUE(run.step());
  EXPECT_FLOAT_EQ(hero.radius, 3.0F);
  EXPECT_FALSE(hero.radius_move);
}

TEST(SceneActors, APathTakesItsSpeedWhateverItsLength) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
    // A speed that is not a number must still give a path that ends, with a finite place for the
    // actor.
    s.push_int(215).push_int(1).push_float(NAN).engine(3);
    for (const float x : {0.0F, 10.0F, 20.0F})
      s.push_int(216).push_int(1).push_float(x).push_float(0).push_float(0).engine(5);
    s.push_int(217).push_int(1).engine(2);
  });
  ASSERT_TRUE(run.step());
  const Actor& hero = run.event.stage.actors.at(1);
  EXPECT_TRUE(hero.moves.empty());  // speed 2 a step: done in the first step
  EXPECT_FLOAT_EQ(hero.pos.x, 20.0F);
  // The facing is taken from where the hero started to the last point, 20 - 1 = 19 along x and 0 -
  // 2 = -2 along z. The direction of the last leg would have given atan2(10, 0).
  EXPECT_FLOAT_EQ(hero.rot.y, std::atan2(19.0F, -2.0F));  // from the hero's place (1, 0, 2)
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneState, EndSaveLayersAndLight) {
  EndSave save;
  EXPECT_FALSE(save.step());
  // A script polls step() and waits while it answers 1. Ready becomes Requested by itself, but
  // Written has to be set from outside. After that two more steps still answer 1, and the third
  // answers 0 and settles on Done.
  save.state = EndSave::State::Ready;
  EXPECT_EQ(save.step(), 1);
  EXPECT_EQ(save.state, EndSave::State::Requested);
  save.state = EndSave::State::Written;  // the field wrote the journal
  EXPECT_EQ(save.step(), 1);
  EXPECT_EQ(save.step(), 1);
  EXPECT_EQ(save.step(), 0);
  EXPECT_EQ(save.state, EndSave::State::Done);
  EXPECT_EQ(save.step(), 0);

  Layers l;
  EXPECT_TRUE(l.shows_3d());
  EXPECT_FALSE(l.shown_image());
  l.image = "data/a.png";
  // The image shows when its layer is among the main ones. Switching the layers back hides it
  // again although the name stays stored, so `image` alone does not tell what is on screen.
  l.main = LAYER_BG3;
  EXPECT_FALSE(l.shows_3d());
  EXPECT_EQ(l.shown_image(), "data/a.png");
  l.main = LAYER_3D | LAYER_OBJECTS;
  EXPECT_TRUE(l.shows_3d());
  EXPECT_FALSE(l.shown_image());

  SceneLight light;
  light.mult_to = 0.0F;
  // Three steps of 0.3 bring 1 down to 0.1. The fourth would reach -0.2, so it stops at the goal,
  // and exactly there, which is why the last check uses no tolerance.
  light.mult_step = -0.3F;
  for (const float want : {0.7F, 0.4F, 0.1F}) {
    light.step();
    EXPECT_NEAR(light.mult, want, 1e-5F);
  }
  light.step();
  EXPECT_EQ(light.mult, 0.0F);
}

TEST(SceneState, CreditsAndTheEndOfTheGame) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(811).engine(1).push_int(820).push_str("credits/c_<LG>.bin").engine(2);
    s.push_int(830).engine(1).push_int(831).push_ref(SCOPE_LOCAL, 0).engine(2);
  });
  // The clock starts during the first step's script and grows at the start
  // of each later step.
  for (int k = 0; k < 31; ++k) ASSERT_TRUE(run.step());
  const Stage& st = run.event.stage;
  EXPECT_NEAR(*st.credits_clock, 1000.0, 1e-6);
  // The name gets the "data/" prefix, and its <LG> mark is replaced by the language, here "fr".
  EXPECT_EQ(st.layers.shown_image(), "data/credits/c_fr.bin");
  EXPECT_TRUE(st.game_cleared);
  // Nothing in this test sets the state to Written as the field would, so after 31 steps the save
  // is still waiting.
  EXPECT_EQ(st.end_save.state, EndSave::State::Requested);
}

// Builds a stage full of requests, hands it to a second event and checks which of them carry over.
TEST(SceneState, AChainedSceneKeepsTheCastAndStartsItsRequestsAfresh) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4).push_int(568).push_int(4).engine(2);
    s.push_int(101).push_int(0).push_int(-16).engine(3).push_int(400).push_str("Fin").engine(2);
    s.push_int(538).push_int(9).engine(2).push_int(811).engine(1).push_int(550).push_int(0).push_int(0).engine(3);
  });
  ASSERT_TRUE(run.step());
  // Has to be asked before the stage is moved out of run.event further down.
  EXPECT_FALSE(run.event.stage.hides_party());  // an actor plays the hero
  EventInfo spot = SceneRun::info();
  // The script path is the one field that differs from info(). celestial_shown is checked before
  // and after the handover, to show that the new scene keeps its own value instead of taking the
  // old one's.
  spot.script = "data/evspt_crv/ev00009.gp2/ev00009.stb";
  Sb2Writer next;
  next.section(1, "cast").function("cast").ret();
  Event chained = Event::from_script(Script::parse(next.build()).value(), spot, {}, {});
  EXPECT_EQ(chained.stage.celestial_shown, (std::array<bool, 2>{false, true}));
  // Takes the old stage apart, so run.event is not to be used afterwards. Actors, mask,
  // brightness, credits clock and party gear come along; the open message and the chain request do
  // not, as a chain left in place would ask for scene 9 again.
  chained.inherit(std::move(run.event).into_stage());
  const Stage& st = chained.stage;
  EXPECT_EQ(st.actors.size(), 1U);
  EXPECT_EQ(st.mask, 4);
  EXPECT_FLOAT_EQ(st.top.level, -16.0F);
  EXPECT_FALSE(st.message);
  EXPECT_FALSE(st.outcome.chain);
  EXPECT_TRUE(st.credits_clock);
  EXPECT_EQ(st.party_gear(0), (std::pair{true, std::optional<bool>{}}));
  EXPECT_EQ(st.party_gear(5), (std::pair{false, std::optional<bool>{}}));
  EXPECT_EQ(st.celestial_shown, (std::array<bool, 2>{false, true}));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneMapRequests, DoorsNodesAndGround) {
  test::FakeSceneMap map;
  // The ground is missing left of x = 5 and lies at height 2 beyond it, but no higher than the
  // `top` the caller asks for. The two halves of the test use one side each.
  map.height = [](float x, float, float top) -> std::optional<float> {
    if (x < 5.0F) return std::nullopt;
    return std::min(2.0F, top);
  };
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
    s.push_int(540).push_int(0).push_int(12).engine(3).push_int(843).push_int(0).push_int(3).engine(3);
    s.push_int(574)
        .push_int(1)
        .push_int(12)
        .push_int(0)
        .engine(4)
        .push_int(574)
        .push_int(0)
        .push_int(12)
        .push_int(0)
        .engine(4);
    s.push_int(575).push_int(0).push_int(4).push_float(1).push_float(2).push_float(3).engine(6);
    s.push_int(231).push_int(1).push_float(3).push_float(0).engine(4);  // no ground there
  });
  // Set before the first step, since the script makes its map requests during that step.
  run.world.map = &map;
  ASSERT_TRUE(run.step());
  EXPECT_EQ(map.doors, (std::vector<std::pair<std::int32_t, std::int64_t>>{{540, 12}, {843, 3}}));
  EXPECT_EQ(map.shown, (std::map<std::int64_t, bool>{{12, false}}));
  EXPECT_EQ(map.moved.at(4), glm::vec3(1, 2, 3));
  const Actor& hero = run.event.stage.actors.at(1);
  EXPECT_EQ(hero.pos, glm::vec3(3, 0, 0));  // the hero's own height, 0

  Sb2Writer v;
  SceneRun walk = waiting_scene(v, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
    // Goes from x = 1 to x = 9 in 4 steps and ends on the ground at height 2. As the fake map
    // answers no more than `top`, the search must have started at 2 or above, although the hero
    // set out from height 0.
    s.push_int(232).push_int(1).push_float(9).push_float(2).push_int(4).engine(5);
  });
  walk.world.map = &map;
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(walk.step());
  EXPECT_EQ(walk.event.stage.actors.at(1).pos, glm::vec3(9, 2, 2));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneActors, TintsScalesAndAttachments) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    for (const std::int32_t n : {1, 2, 3}) s.push_int(202).push_int(n).push_int(0).push_int(2).engine(4);
    // Black without a mode takes the tint away, while the same black with mode 2 on the next line
    // is a tint of its own.
    s.push_int(238).push_int(1).push_int(0).push_int(0).push_int(0).engine(5);
    s.push_int(238).push_int(2).push_int(0).push_int(0).push_int(0).push_int(2).engine(6);
    // Colour parts are limited to 0 to 31 and then divided by 31: 40 becomes 1, -3 becomes 0 and
    // 31 becomes 1.
    s.push_int(238).push_int(3).push_int(40).push_int(-3).push_int(31).engine(5);
    s.push_int(211).push_int(1).push_float(2).push_float(2).push_float(2).push_int(0).engine(6);
    // Takes 2 steps from the world's scale of 0.5 to 3. After one of them the easing stands at one
    // half, which gives 0.5 + 1.25 = 1.75.
    s.push_int(211).push_int(2).push_float(3).push_float(3).push_float(3).push_int(2).engine(6);
    s.push_int(235).push_int(3).push_int(1).push_str("hand").engine(4);
  });
  run.world.scale = 0.5F;
  ASSERT_TRUE(run.step());
  const auto& actors = run.event.stage.actors;
  EXPECT_FALSE(actors.at(1).tint);
  EXPECT_EQ(actors.at(2).tint, (std::pair<std::uint8_t, glm::vec3>{2, glm::vec3(0.0F)}));
  EXPECT_EQ(actors.at(3).tint, (std::pair<std::uint8_t, glm::vec3>{0, glm::vec3(1, 0, 1)}));
  EXPECT_EQ(actors.at(1).scale, glm::vec3(2.0F));
  EXPECT_TRUE(actors.at(1).absolute_scale);
  EXPECT_NEAR(actors.at(2).scale.x, 0.5F + 2.5F * 0.5F, 1e-5F);  // eased half-way from the characters' 0.5
  EXPECT_EQ(actors.at(3).attached, (std::pair<std::int32_t, std::string>{1, "hand"}));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneState, HeldCharactersAndCelestialParts) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(536).push_int(1).push_int(0).engine(3);  // another kind: nothing
    s.push_int(536).push_int(0).push_int(0).engine(3);
    s.push_int(809).push_int(0).engine(2);  // no mask: the wings
    s.push_int(809).push_int(0).push_int(2).engine(3);
  });
  ASSERT_TRUE(run.step());
  // Not const, because npc_time remembers: once the characters are held, the first time it is
  // asked with is returned from then on, so 7 still gives 5.
  Stage& st = run.event.stage;
  EXPECT_EQ(st.npc_time(5.0F), 5.0F);
  EXPECT_EQ(st.npc_time(7.0F), 5.0F);
  // The two 809 calls add up: the second one hides its part without showing the wings again.
  EXPECT_EQ(st.hides_celestial(), (std::array<bool, 2>{true, true}));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneState, Balloons) {
  const Camera cam;
  EXPECT_EQ(SceneBalloon::make(14, {}, cam, 0, {}).icon, 12U);
  EXPECT_EQ(SceneBalloon::make(14, {}, cam, 0, {}).offset, glm::vec2(-6, -76));
  // The shift is added to the icon's own offset, which for number 3 is (-12, -76): adding (1, 1)
  // gives (-11, -75).
  EXPECT_EQ(SceneBalloon::make(3, {}, cam, 0, {1, 1}).offset, glm::vec2(-11, -75));
  EXPECT_EQ(SceneBalloon::make(3, {}, cam, 0, {}).icon, 3U);
  EXPECT_EQ(SceneBalloon::make(-1, {}, cam, 0, {}).icon, 0U);

  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
    s.push_int(541).push_int(1).push_int(5).push_int(0).push_int(0).engine(5);
    // Shifts the balloon that 541 has already put up: (-12, -76) plus (0, -2) gives the expected
    // (-12, -78).
    s.push_int(561).push_int(0).push_int(-2).engine(3);
  });
  ASSERT_TRUE(run.step());
  ASSERT_TRUE(run.event.stage.balloon);
  EXPECT_EQ(run.event.stage.balloon->icon, 3U);
  EXPECT_EQ(run.event.stage.balloon->offset, glm::vec2(-12, -78));
  EXPECT_EQ(run.event.stage.balloon->anchor, glm::vec3(1, 0, 2));
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

TEST(SceneState, JumpTraceAndFieldQueries) {
  Sb2Writer w;
  w.section(1, "cast");
  // Each yield ends a step, so the hero appears in step 1, jumps in step 2 and jumps again in step
  // 3, after the screen has been darkened.
  w.function("cast").push_int(202).push_int(1).push_int(0).push_int(0).engine(4).yield();
  w.push_int(206).push_int(1).push_float(9).push_float(0).push_float(0).engine(5).yield();
  // The brightness drops at once, with 0 frames, and before the jump in the same step; in the
  // other order the second jump would be traced too.
  w.push_int(101).push_int(0).push_int(-10).engine(3);
  w.push_int(206).push_int(1).push_float(0).push_float(0).push_float(0).engine(5).yield();
  w.push_int(568).push_int(0x20).engine(2).label("wait").yield().jump("wait");
  SceneRun run(w);
  ::setenv("LUMO_DEBUG_JUMP", "1", 1);
  testing::internal::CaptureStderr();
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(run.step());
  const std::string err = testing::internal::GetCapturedStderr();
  ::unsetenv("LUMO_DEBUG_JUMP");
  // The teleport in bright light is traced; the one in the dark is not.
  EXPECT_EQ(err, "saut : scène 42 image 2 personnage 1 (héros) de [1.00, 0.00, 2.00] à [9.00, 0.00, 0.00]\n");
  const Stage& st = run.event.stage;
  // Character 7 is hidden by the 0x20 mask that 568 set in the fourth step.
  EXPECT_TRUE(st.hides_npc(0, 7));
  EXPECT_TRUE(st.shadow_spots().empty());  // the field draws the hero's shadow
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

// Sprite sheets by name: every name loads but "absent"; the names asked are kept.
struct FakeSprites final : SpriteLoader {
  std::vector<std::string> asked;
  std::shared_ptr<const SpriteBody> load(std::string_view name) override {
    // Noted before the name is judged, so a sheet that fails to load still counts as asked for.
    asked.emplace_back(name);
    if (name == "absent") return nullptr;
    // The frame numbers 7 and 8 have no meaning of their own; the test looks for them again to see
    // that an actor shows the sheet loaded here.
    return std::make_shared<const SpriteBody>(SpriteBody{{7, 8}, {0.5F, 0.625F}});
  }
};

TEST(ZoneSprites, PlacesActorsAndRemoval) {
  Sb2Writer w;
  FakeSprites sprites;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    // Places are given out from 0, so "a", "b" and "c" take 0, 1 and 2. The later 202 calls rely
    // on these numbers.
    for (const char* name : {"a", "b", "c"}) s.push_int(521).push_str(name).push_ref(SCOPE_LOCAL, 0).engine(3);
    // A sheet that does not load is answered its place, which stays free.
    s.push_int(521).push_str("absent").push_ref(SCOPE_LOCAL, 0).engine(3);
    s.push_int(538).push_var(SCOPE_LOCAL, 0).engine(2);
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);  // the hero
    s.push_int(202).push_int(5).push_int(1).push_int(2).engine(4);  // two actors showing place 1
    s.push_int(202).push_int(6).push_int(1).push_int(2).engine(4);
    s.push_int(202).push_int(7).push_int(3).push_int(2).engine(4);  // place 3 is free: a marker
    s.push_int(202).push_int(8).push_int(2).push_int(2).engine(4);
    s.push_int(223).push_int(5).push_int(0).engine(3);  // hides a zone sprite only
    s.push_int(223).push_int(1).push_int(0).engine(3);
    s.push_int(566).push_int(3).push_str("d").push_int(9).engine(4);  // a sprite cast by kind
    // Splits the script in two steps, so that the cast can be checked before the removals below
    // take place.
    s.yield();
    s.push_int(522).push_int(1).engine(2);
    s.push_int(573).push_int(8).engine(2);
    s.push_int(573).push_int(1).engine(2);
  });
  run.world.sprites = &sprites;
  ASSERT_TRUE(run.step());
  Stage& st = run.event.stage;
  EXPECT_EQ(st.outcome.chain, 3);
  EXPECT_EQ(sprites.asked, (std::vector<std::string>{"a", "b", "c", "absent", "d"}));
  EXPECT_EQ(st.zone_sprites.size(), 3U);
  // Refers to an actor that the next step removes, so it must not be read after that.
  const Actor& shown = st.actors.at(5);
  EXPECT_EQ(shown.body.kind, BodyKind::Sprite);
  EXPECT_EQ(shown.zone, 1);
  EXPECT_FALSE(shown.placed);  // hidden until the scene places it
  EXPECT_FALSE(shown.visible);
  ASSERT_TRUE(shown.sprite);
  EXPECT_EQ(shown.sprite->frames, (std::vector<gfx::TexId>{7, 8}));
  EXPECT_TRUE(st.actors.at(6).visible);
  EXPECT_EQ(st.actors.at(7).body.kind, BodyKind::Marker);
  EXPECT_TRUE(st.actors.at(1).visible);
  EXPECT_EQ(st.actors.at(9).body.kind, BodyKind::Sprite);
  // The sprite cast by 566 has a sheet but no place, and so removing places does not affect it.
  EXPECT_FALSE(st.actors.at(9).zone);

  // 522 removes place 1 and both its actors; 573 the place of actor 8.
  ASSERT_TRUE(run.step());
  EXPECT_FALSE(st.actors.contains(5));
  EXPECT_FALSE(st.actors.contains(6));
  EXPECT_FALSE(st.zone_sprites.contains(1));
  // 522 takes the number of a place and 573 that of an actor. For actor 8 the place it shows, 2,
  // goes with it.
  EXPECT_FALSE(st.actors.contains(8));
  EXPECT_FALSE(st.zone_sprites.contains(2));
  EXPECT_TRUE(st.actors.contains(1));  // the hero shows no place: 573 leaves him
  EXPECT_TRUE(st.zone_sprites.contains(0));
  EXPECT_TRUE(st.actors.contains(9));
}

TEST(ZoneSprites, AllPlacesTakenAnswerNothing) {
  Sb2Writer w;
  FakeSprites sprites;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(521).push_str("e").push_ref(SCOPE_LOCAL, 0).engine(3);
    s.push_int(538).push_var(SCOPE_LOCAL, 0).engine(2);
  });
  run.world.sprites = &sprites;
  // An empty pointer is enough to occupy a place, since what counts is whether the place has an
  // entry. With none left, the sheet must not even be asked for.
  for (std::int32_t k = 0; k < ZONE_PLACES; ++k) run.event.stage.zone_sprites[k] = nullptr;
  ASSERT_TRUE(run.step());
  EXPECT_TRUE(sprites.asked.empty());
  EXPECT_FALSE(run.event.stage.outcome.chain);  // the reference kept its 0
}

TEST(SceneActors, AnAnimationFadesFromThePreviousOne) {
  Sb2Writer w;
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) {
    s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
    // 0x10 is the flag that asks for a fade. The hero stands in "stand" when he appears, so that
    // is the motion the fade starts from.
    s.push_int(210).push_int(1).push_str("walk").push_int(0x10).engine(4);
  });
  auto table = std::make_shared<lumo::event::MotionMap>();
  (*table)["stand"] = lumo::event::Motion{nullptr, 0.0F, 30.0F, 1.0F, true};
  (*table)["walk"] = lumo::event::Motion{nullptr, 0.0F, 30.0F, 1.0F, true};
  (*table)["cut"] = lumo::event::Motion{nullptr, 0.0F, 30.0F, 1.0F, false};
  run.world.hero_motions = table;
  ASSERT_TRUE(run.step());
  Actor& hero = run.event.stage.actors.at(1);
  ASSERT_TRUE(hero.blend);
  EXPECT_EQ(hero.blend->anim, "stand");
  EXPECT_EQ(hero.anim, "walk");
  // The previous pose is shown with less weight in six steps in a row, and
  // the new animation starts moving only once the fade is over.
  std::vector<float> weights;
  for (int k = 0; k < 7; ++k) {
    // The pose is asked for half-way between two steps. The weight falls from 1 to 167/200 in the
    // first step, so the first value is 1 - 0.165 / 2 = 0.9175. The seventh pass finds no fade any
    // more, which leaves six weights.
    if (const auto pose = party_pose(run.event.stage, std::nullopt, 0.5F); pose && pose->fade)
      weights.push_back(pose->fade->weight);
    EXPECT_EQ(hero.frame, 0.0) << k;
    ASSERT_TRUE(run.step());
  }
  ASSERT_EQ(weights.size(), 6U);
  EXPECT_FLOAT_EQ(weights[0], 1.0F + (167.0F / 200.0F - 1.0F) * 0.5F);
  EXPECT_TRUE(std::ranges::is_sorted(weights, std::greater<>()));
  EXPECT_FALSE(hero.blend);
  ASSERT_TRUE(run.step());
  EXPECT_GT(hero.frame, 0.0);
  // A fade needs the fade flag and a whole animation; a second fade cuts the first.
  hero.set_anim("cut", 0x10);
  EXPECT_FALSE(hero.blend);
  // The motion being started decides: "cut" refuses a fade when it comes in, but leaving it for
  // "walk" fades.
  hero.set_anim("walk", 0x10);
  EXPECT_TRUE(hero.blend);
  hero.set_anim("stand", 0x10);
  EXPECT_FALSE(hero.blend);
  // A name the table lacks leaves the animation; a play-once one counts as ended.
  hero.set_anim("absent", 1);
  EXPECT_EQ(hero.anim, "stand");
  EXPECT_TRUE(hero.stopped);
}

// A companion searches its own motion table first and the hero's after it:
// a motion only its own holds plays, one only the hero's holds plays, a name
// neither holds leaves the animation; it stands in its own stand motion.
TEST(SceneActors, ACompanionPlaysItsOwnMotionsBeforeTheHeros) {
  Sb2Writer w;
  // With 0 as the last argument the actor comes from the party: number 0 is the hero and number 1
  // the first companion, which takes the first entry of both `mates` and `mate_motions`.
  SceneRun run = waiting_scene(w, [](Sb2Writer& s) { s.push_int(202).push_int(2).push_int(1).push_int(0).engine(4); });
  auto hero = std::make_shared<lumo::event::MotionMap>();
  (*hero)["stand"] = lumo::event::Motion{nullptr, 0.0F, 30.0F, 1.0F, true};
  (*hero)["wave"] = lumo::event::Motion{nullptr, 0.0F, 30.0F, 1.0F, true};
  // The lengths differ from the hero's 30 frames, so anim_frames() tells which table a motion came
  // from, even for "stand", which both tables hold.
  auto own = std::make_shared<lumo::event::MotionMap>();
  (*own)["stand"] = lumo::event::Motion{nullptr, 0.0F, 10.0F, 1.0F, true};
  (*own)["bow"] = lumo::event::Motion{nullptr, 0.0F, 20.0F, 1.0F, true};
  run.world.hero_motions = hero;
  run.world.mates = {{glm::vec3(1.0F, 0.0F, 0.0F), 0.0F}};
  run.world.mate_motions = {own};
  ASSERT_TRUE(run.step());
  Actor& mate = run.event.stage.actors.at(2);
  ASSERT_EQ(mate.body.kind, BodyKind::Mate);
  EXPECT_EQ(mate.anim_frames(), 10.0) << "its own stand";
  mate.set_anim("bow", 1);
  EXPECT_EQ(mate.anim, "bow");
  EXPECT_FALSE(mate.stopped);
  EXPECT_EQ(mate.anim_frames(), 20.0);
  mate.set_anim("wave", 0);
  EXPECT_EQ(mate.anim, "wave");
  EXPECT_EQ(mate.anim_frames(), 30.0) << "the hero's";
  mate.set_anim("absent", 1);
  EXPECT_EQ(mate.anim, "wave");
  EXPECT_TRUE(mate.stopped);
}

}  // namespace
}  // namespace lumo::scene

namespace lumo::scene {
namespace {

// Sense 0 turns towards larger angles and sense 1 towards smaller ones, even when that is the
// longer way. The result is not brought back into one turn: from 0 to -π/2 with sense 0 ends at
// 3π/2.
TEST(SceneActors, TurnsGoTheWayTheirSenseSays) {
  constexpr float PI = std::numbers::pi_v<float>;
  const struct {
    float from;
    float to;
    std::optional<std::int32_t> sense;
    float want;
  } cases[] = {
      {0.0F, -PI / 2.0F, 0, 3.0F * PI / 2.0F},
      {0.0F, PI / 2.0F, 1, PI / 2.0F - 2.0F * PI},
      {0.0F, 3.0F * PI / 2.0F, std::nullopt, -PI / 2.0F},
      // A rounding gap short of a full turn is no turn.
      {PI, PI - 0.000001F, 0, PI},
      {PI, PI + 0.000001F, 1, PI},
  };
  for (const auto& c : cases) {
    Sb2Writer w;
    SceneRun run = waiting_scene(w, [&](Sb2Writer& s) {
      s.push_int(202).push_int(1).push_int(0).push_int(0).engine(4);
      // Puts the actor at the starting angle first, within the same step, so the second turn is
      // measured from `from` and not from the hero's own facing.
      s.push_int(208).push_int(1).push_float(0).push_float(c.from).push_float(0).engine(5);
      // 209 turns with a sense; 208 (no sense) the shorter way.
      if (c.sense)
        s.push_int(209).push_int(1).push_float(0).push_float(c.to).push_float(0).push_int(1).push_int(*c.sense).engine(
            7);
      else
        s.push_int(208).push_int(1).push_float(0).push_float(c.to).push_float(0).engine(5);
    });
    ASSERT_TRUE(run.step());
    // The tolerance is wider than the rounding gap of 0.000001 in the last two rows but far
    // smaller than a turn, so a needless full circle would be caught.
    EXPECT_NEAR(run.event.stage.actors.at(1).rot.y, c.want, 1e-5F) << c.from << " to " << c.to;
  }
}

}  // namespace
}  // namespace lumo::scene
