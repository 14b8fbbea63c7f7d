/*
 * Plays the character creation screen frame by frame through Driver, which turns actions and typed
 * text into an Input and passes it to CharaMake::update. A confirmed name opens a question; after
 * a yes, a recruit goes through Leaving, while the hero goes through Turning and Finale, before
 * update returns Done. The last tests leave the flow and check geometry: pointer mapping, hit
 * areas and the backdrop quad.
 */
#include "runtime/party/town/charamake.hpp"

#include <initializer_list>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "config/language.hpp"
#include "core/json.hpp"
#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/party/member.hpp"

namespace lumo::party::charamake {
namespace {

using input::Action;

class Creation : public ::testing::Test {
 protected:
  void SetUp() override { config::apply_language(config::Language::builtin(config::Lang::Fr)); }
};

// Counts the figurine's rebuilds.
class CountingFigure final : public FigureSource {
 public:
  core::Result<void> rebuild(const field::Appearance&) override {
    ++loads;
    return {};
  }
  int loads = 0;
};

// Tests give just the CharaMake; the member initialisers supply the figure and a window of two 256
// by 192 screens side by side.
struct Driver {
  CharaMake make;
  CountingFigure figure{};
  Window window{512, 192, 0};

  MakeResult frame(std::initializer_list<Action> actions, float dt = 1.0F / 60, std::string_view text = {}) {
    // A new Input each frame means an action counts as pressed for that frame alone, so repeating
    // a key takes another call.
    input::Input in{input::Bindings{}};
    for (const Action a : actions) in.press(a);
    in.add_text(text);
    return make.update(in, dt, window, &figure);
  }
};

// Page 3: the letter "a", then the end key.
KeyboardLayout two_keys() {
  KeyboardLayout l;
  KeyboardKey a;
  a.code = 1;
  a.text = "a";
  KeyboardKey end;
  end.code = 2;
  end.kind = 6;
  end.x = 16;
  l.keys = {a, end};
  // The page refers to its keys by code, so 1 and 2 must match the codes set above.
  l.pages = {KeyboardPage{{1, 2}, 2, 1, 3}};
  return l;
}

TEST_F(Creation, AKeyScriptMakesTheRecruit) {
  Driver d{CharaMake::start(true, 2, false, "Yann")};
  d.make.keyboard = two_keys();
  d.frame({Action::Down});  // the woman
  EXPECT_TRUE(d.make.female);
  EXPECT_EQ(d.figure.loads, 1);
  // Seven confirmations lead from the first page to the name page, and none of them may end the
  // screen.
  for (int page = 1; page < 8; ++page) EXPECT_EQ(d.frame({Action::Confirm}), MakeResult::Open);
  ASSERT_EQ(d.make.page, Page::Name);
  EXPECT_EQ(d.frame({Action::Left, Action::Right}), MakeResult::Open);  // no move, no hang
  EXPECT_EQ(d.make.keyboard->column, 0U);
  // Each Cancel removes one letter of "Yann". A fifth would find the name empty and go back a
  // page.
  for (int k = 0; k < 4; ++k) d.frame({Action::Cancel});
  EXPECT_EQ(d.make.name, "");
  // The "<" and the delete character are filtered out of typed text, which leaves "Ana".
  d.frame({}, 1.0F / 60, "A<na\x7F");
  EXPECT_EQ(d.make.name, "Ana");
  // Right moves from "a" to the end key, where Confirm opens the question instead of typing.
  d.frame({Action::Right});
  d.frame({Action::Confirm});
  ASSERT_EQ(d.make.phase, Phase::Question);
  d.frame({Action::Confirm});
  ASSERT_EQ(d.make.phase, Phase::Leaving);
  EXPECT_EQ(d.make.sounds.back(), scene::Sound(scene::sound::StopBgm{60}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.frame({}, 0.25F), MakeResult::Open);
  EXPECT_EQ(d.frame({}, 0.25F), MakeResult::Done);  // 1.25 s after "Oui"

  const Member m = Member::make(d.make.name, d.make.female, 2, d.make.look);
  EXPECT_EQ(m.look.build, (field::Build{3809, 3973}));
  EXPECT_EQ(m.look.body, 5U);
  EXPECT_EQ(m.look.weapon, 403U);
  EXPECT_EQ(m.look.face, 10U);  // the woman's face 1 without item data
  // The member must survive being written to JSON and read back with equal fields.
  EXPECT_EQ(core::json::from_text<Member>(core::json::to_text(m)).value(), m);
}

TEST_F(Creation, TheHeroTurnsThenPlaysTheFinale) {
  Driver d{CharaMake::start(false, 0, false, "")};
  d.make.go_to(Page::Name);
  d.frame({}, 1.0F / 60, "Eda");
  d.frame({Action::Confirm});
  ASSERT_EQ(d.make.phase, Phase::Question);
  d.frame({Action::Confirm});
  ASSERT_EQ(d.make.phase, Phase::Turning);
  // The limit of 2000 frames makes a turn that does not finish fail the next assertion rather than
  // hang the test.
  for (int k = 0; k < 2000 && d.make.phase == Phase::Turning; ++k) d.frame({});
  ASSERT_EQ(d.make.phase, Phase::Finale);
  EXPECT_FLOAT_EQ(d.make.yaw, FRONT_YAW);
  int frames = 0;
  while (d.frame({}) == MakeResult::Open && frames < 1000) ++frames;
  // The loop does not count the frame that returns Done, hence the + 1. At 60 frames a second, 460
  // frames are about 7.67 s.
  EXPECT_EQ(frames + 1, 460);

  Driver quick{CharaMake::start(false, 0, false, "Eda")};
  quick.make.phase = Phase::Finale;
  // Two steps of 4 s pass the end at about 7.67 s on the second one. Both sounds must still be
  // queued once each, in order, although the steps are far longer than a frame.
  EXPECT_EQ(quick.frame({}, 4.0F), MakeResult::Open);
  EXPECT_EQ(quick.frame({}, 4.0F), MakeResult::Done);
  EXPECT_EQ(quick.make.sounds, (std::vector<scene::Sound>{scene::sound::Se{111, 0}, scene::sound::Se{111, 1}}));
}

// A name typed on the keyboard is offered by Enter (Confirm and Start
// together), not lengthened by the on-screen key under the cursor; "Non"
// brings it back as it was. Once the arrows move over the on-screen keys,
// Confirm types the highlighted key again.
TEST_F(Creation, EnterOffersTheNameTypedOnTheKeyboard) {
  Driver d{CharaMake::start(false, 0, false, "")};
  d.make.keyboard = two_keys();
  d.make.go_to(Page::Name);
  d.frame({}, 1.0F / 60, "kael");
  // The cursor rests on "a", so Confirm treated as an on-screen key would give "kaela" here.
  d.frame({Action::Confirm, Action::Start});
  EXPECT_EQ(d.make.name, "kael");
  ASSERT_EQ(d.make.phase, Phase::Question);
  d.frame({Action::Down});
  d.frame({Action::Confirm, Action::Start});  // "Non"
  ASSERT_EQ(d.make.phase, Phase::Choosing);
  d.frame({Action::Confirm, Action::Start});
  EXPECT_EQ(d.make.name, "kael");
  ASSERT_EQ(d.make.phase, Phase::Question);
  // Cancel on the question just closes it. No letter is lost, as "kaela" below shows.
  d.frame({Action::Cancel});
  d.frame({Action::Left});  // onto the on-screen keys, already on "a"
  d.frame({Action::Confirm});
  EXPECT_EQ(d.make.name, "kaela");
  EXPECT_EQ(d.make.phase, Phase::Choosing);
}

TEST_F(Creation, NamesAreCutAndDefaulted) {
  Driver d{CharaMake::start(false, 0, false, "")};
  d.make.go_to(Page::Name);
  d.frame({}, 1.0F / 60, "ééééééééé");
  // Each "é" takes two bytes in UTF-8, so nine typed letters are cut to eight, or 16 bytes. Eight
  // Cancels then empty the name, which shows that whole characters are removed, not bytes.
  EXPECT_EQ(d.make.name.size(), 16U);
  for (int k = 0; k < 8; ++k) d.frame({Action::Cancel});
  EXPECT_TRUE(d.make.name.empty());
  d.frame({Action::Map});  // no creation texts: the fallback name
  EXPECT_EQ(d.make.name, "Yves");
  // A name of spaces is replaced by the default and stays on the page, so the player sees it
  // before the question is asked.
  d.make.name = "   ";
  d.frame({Action::Confirm});
  EXPECT_EQ(d.make.name, "Yves");
  EXPECT_EQ(d.make.phase, Phase::Choosing);
  d.make.name.clear();
  d.frame({Action::Cancel});  // an empty name goes back a page
  EXPECT_EQ(d.make.page, Page::Eyes);
  // Once the creation texts hold number 20000, it takes the place of the fallback "Yves".
  d.make.texts[20000] = "Paul";
  d.make.clock = 0;
  EXPECT_EQ(d.make.default_name(), "Paul");
}

TEST_F(Creation, PagesAndTabs) {
  Driver d{CharaMake::start(false, 0, false, "")};
  EXPECT_EQ(d.frame({Action::Cancel}), MakeResult::Back);
  d.frame({Action::Confirm});
  ASSERT_EQ(d.make.page, Page::Figure);
  EXPECT_EQ(d.make.cursor, 2U);
  // From column 2 the presses lead to 3, then 4, and the third changes nothing.
  d.frame({Action::Right});
  d.frame({Action::Right});
  d.frame({Action::Right});  // stays on the last column
  EXPECT_EQ(d.make.choices[0][0], 4);
  EXPECT_EQ(d.make.look.build, (field::Build{3870, 3764}));
  d.frame({Action::Up});
  EXPECT_EQ(d.make.phase, Phase::Tabs);
  EXPECT_EQ(d.make.pick, 2);
  d.frame({Action::Left});
  d.frame({Action::Confirm});
  EXPECT_EQ(d.make.page, Page::Sex);
  // Choices are stored by sex first: the woman still has column 2 and her own reached page, and
  // going back finds the man's column 4 untouched.
  d.frame({Action::Down});  // female keeps her own choices
  EXPECT_EQ(d.make.choices[1][0], 2);
  EXPECT_EQ(d.make.reached[1], 1);
  d.frame({Action::Up});
  d.frame({Action::Confirm});
  EXPECT_FALSE(d.make.female);
  EXPECT_EQ(d.make.choices[0][0], 4);
}

TEST_F(Creation, PointerMappingAndHits) {
  const Window wide{1600, 480, 0};
  EXPECT_EQ(lower_screen_point(wide, 800, 0), (std::pair<float, float>{0, 0}));
  EXPECT_FALSE(lower_screen_point(wide, 799, 10));
  const Window padded{1600, 480, 400};
  // With 400 pixels of padding each screen gets (1600 - 400) / 2 = 600, so the lower one starts at
  // x = 600. Its scale is 600 / 256 = 2.34375, and 192 rows fill 450 of 480 pixels, leaving 15
  // above.
  const auto p = lower_screen_point(padded, 600 + 2.34375F * 10, 15 + 2.34375F * 20);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->first, 10, 1e-4);
  EXPECT_NEAR(p->second, 20, 1e-4);
  CharaMake m = CharaMake::start(false, 0, false, "");
  EXPECT_EQ(m.hit(121, 10), (Hit{Hit::Kind::Tab, 1}));
  EXPECT_EQ(m.hit(140, 10), std::nullopt);
  EXPECT_EQ(m.hit(70, 100), (Hit{Hit::Kind::Cell, 1}));
  EXPECT_EQ(m.hit(151, 167), (Hit{Hit::Kind::NextButton, 0}));
  EXPECT_EQ(m.hit(9, 167), (Hit{Hit::Kind::Turn, 1}));
  // The phase decides what a point can hit: with the question open, the same column answers yes at
  // one height and no a little lower.
  m.phase = Phase::Question;
  EXPECT_EQ(m.hit(200, 70), (Hit{Hit::Kind::Yes, 0}));
  EXPECT_EQ(m.hit(200, 90), (Hit{Hit::Kind::No, 0}));
  m.fade_running = true;
  m.fade_time = 0.5F;
  EXPECT_FLOAT_EQ(m.brightness(), 0.6875F);
  // Past the end of the fade the brightness stays at 0 instead of going negative.
  m.fade_time = 1.5F;
  EXPECT_FLOAT_EQ(m.brightness(), 0.0F);
}

TEST_F(Creation, TheBackdropFillsTheFarView) {
  const CharaMake m = CharaMake::start(false, 0, false, "");
  const auto quad = backdrop_vertices(m.camera);
  const float scale = hero::hero_scale();
  const glm::mat4 view = glm::lookAtRH(m.camera[2] * scale, m.camera[3] * scale, glm::vec3(0, 1, 0));
  // Projects the quad with the hero-scaled camera, a 30 degree view and a 4:3 shape. After the
  // divide by w its corners must land on the edges of the view, at depth 0.995, just in front of
  // the far plane at 1.
  const glm::mat4 clip = glm::perspectiveRH_ZO(glm::radians(30.0F), 4.0F / 3.0F, 0.05F, 100.0F) * view;
  // Two triangles share the diagonal from top left to bottom right, so those two corners appear
  // twice.
  const std::array<std::array<float, 2>, 6> corners{{{-1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}}};
  for (std::size_t k = 0; k < quad.size(); ++k) {
    const glm::vec4 p = clip * glm::vec4(quad[k].position[0], quad[k].position[1], quad[k].position[2], 1.0F);
    EXPECT_NEAR(p.x / p.w, corners[k][0], 1e-4) << k;
    EXPECT_NEAR(p.y / p.w, corners[k][1], 1e-4) << k;
    EXPECT_NEAR(p.z / p.w, 0.995, 1e-4) << k;
  }
  EXPECT_EQ(quad[5].uv, (std::array<float, 2>{1, 0}));
  EXPECT_EQ(quad[0].color, (std::array<float, 4>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace lumo::party::charamake
