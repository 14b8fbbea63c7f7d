/*
 * Drives a whole game session frame by frame, with fakes in place of the font, audio, movies,
 * field and character creation, and compares the resulting state, drawn sprites and recorded calls
 * with exact values. Each test builds a Harness, which writes a small asset folder and hands the
 * session its services, then starts it from a numeric start code. Simulated key presses and time
 * steps go in through the input object; scene changes, fades, audio calls and reports come out
 * through the session's fields and the fakes. Most timings are counted in frames of 0.1 s, so a
 * changed fade rate or delay shows up as a different frame count. Language is process-wide state,
 * set to French before the tests run and again after those that work in a game folder of their
 * own.
 */
#include "runtime/session/game_session.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "config/game_folder.hpp"
#include "config/language.hpp"
#include "core/utf8.hpp"
#include "extract/extract.hpp"
#include "runtime/translation.hpp"
#include "support/asset_tree.hpp"
#include "support/cfgbin_writer.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gamepads.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_session.hpp"
#include "support/pac_writer.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::session {
namespace {

// The variable is set before the remembered language is dropped, so that the next lookup reads the
// new value. In the opposite order, a lookup between the two calls could remember the old language
// again.
void use_french() {
  ::setenv("LUMO_LANG", "fr", 1);
  config::forget_current_language();
}

// The interface texts in French, as the session's texts are written.
class French : public ::testing::Environment {
 public:
  void SetUp() override { use_french(); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. The
// registration runs while globals are initialised, ahead of the test run, and the pointer is kept
// just to have an initialiser to run.
[[maybe_unused]] ::testing::Environment* const french = ::testing::AddGlobalTestEnvironment(new French);

using input::Action;
using testing::FakeAudio;
using testing::FakeCharaMake;
using testing::FakeField;
using testing::FakeJournal;
using testing::FakeMovie;
using testing::FakeVolume;

// A picture of `tiles` red 8 × 8 tiles in a row.
std::vector<std::uint8_t> picture(std::uint16_t tiles) {
  // One 8 × 8 tile is stored, with all 64 pixels on palette entry 1, the red one. The screen map
  // then names tile 0 `tiles` times, so the decoded width is 8 × `tiles`: 3 tiles give a picture
  // 24 pixels wide. Tests recognise a loaded picture by that width.
  std::array<std::uint8_t, 64> pixels{};
  pixels.fill(1);
  const std::vector<std::uint16_t> map(tiles, 0);
  return test::PacWriter()
      .entry("p.NCGR", test::char_block(1, 1, test::tile4(pixels)))
      .entry("p.NCLR", test::palt_block({0x0000, 0x001F}))
      .entry("p.NSCR", test::scrn_block(tiles, 1, map))
      .build();
}

// Strings go into the writer first, because an entry refers to its text by the offset that
// `string` returns. Entry ids simply count up from 0, while the text's own number travels as the
// entry's first value: in MENU_TEXTS, text 2 is entry 1 and text 1201 is entry 6.
std::vector<std::uint8_t> text_table(const std::map<std::uint32_t, std::string>& texts) {
  test::CfgBinWriter w;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
  for (const auto& [n, text] : texts) rows.emplace_back(n, w.string(text));
  std::uint16_t id = 0;
  for (const auto& [n, offset] : rows) w.entry(id++, {test::raw_int(n), test::raw_str(offset)});
  return w.build();
}

// Text 1200 holds both erase questions in one string, parted by markup: the part before the first
// tag is the first question, "Vraiment ?" the second, and "fin" must not be drawn with it.
// TheQuestionMarksTheSelectedChoice depends on this split.
const std::map<std::uint32_t, std::string> MENU_TEXTS{{0, "Nouvelle partie"},
                                                      {2, "Continuer"},
                                                      {3, "Effacer"},
                                                      {61, "Oui"},
                                                      {62, "Non"},
                                                      {1200, "Effacer le journal ?<NOYES>Vraiment ?<LB_A>fin"},
                                                      {1201, "Journal effacé."}};

// The files the session reads: the two logos (1 and 2 tiles wide), the
// title pictures of each hour suffix ("" 3 tiles, "1" 4, "2" 5) and the
// title menu's texts.
std::map<std::string, std::vector<std::uint8_t>> session_files(bool logos = true) {
  // The language code goes into the file names, so this must run after the environment has set
  // French; a Harness built inside a test satisfies that.
  const std::string lg(language_code());
  std::map<std::string, std::vector<std::uint8_t>> files;
  if (logos) {
    files["data/menu/nintendo.pac"] = picture(1);
    files["data/menu/bg_crv.pac"] = picture(2);
  }
  // Each suffix gets its own width, 24, 32 or 40 pixels, so that a test can tell from the texture
  // alone which hour's picture was loaded.
  for (const auto& [suffix, tiles] : std::vector<std::pair<std::string, std::uint16_t>>{{"", 3}, {"1", 4}, {"2", 5}}) {
    files[fmt::format("data/menu/bg_up{0}.gp2/bg_up{0}_{1}.pac", suffix, lg)] = picture(tiles);
    files[fmt::format("data/menu/bg_title_under{}.pac", suffix)] = picture(tiles);
  }
  files[fmt::format("data/bin/menu/str_op.gp2/str_op_{}.bin", lg)] = text_table(MENU_TEXTS);
  return files;
}

// Gives each action a letter key of its own by counting on from KeyA. This needs the keys after
// KeyA to follow one another in index order, and at least as many of them as there are actions.
input::Key key_of(Action a) {
  return static_cast<input::Key>(input::key_index(input::Key::KeyA) + static_cast<std::size_t>(a));
}

// Starts from the default bindings and replaces, rather than extends, the entry of each letter
// used. A press of key_of(a) therefore triggers `a` alone, whatever that letter did by default.
input::Bindings letter_bindings() {
  input::Bindings b;
  for (std::size_t i = 0; i < input::ACTION_COUNT; ++i) {
    const auto a = static_cast<Action>(i);
    b.keys[input::key_index(key_of(a))] = input::ActionSet{a};
  }
  return b;
}

// Owns everything a session needs and keeps plain pointers to the fakes it hands over. The service
// lambdas capture `this`, so a Harness must stay where it was built for as long as its session
// lives. Flags and fakes are public so that a test can alter them between frames.
struct Harness {
  explicit Harness(bool logos = true) {
    test::write_assets(dir / "assets", test::AssetMode::Folder, session_files(logos));
  }

  // The lambdas read the harness's members when they are called, not when they are built. Setting
  // `movie_fails` after `start` thus still affects the next movie, whereas `hour` has to be set
  // before `start` for the title pictures loaded there.
  SessionServices services() {
    SessionServices s;
    s.load_font = [](const Assets&, config::FontChoice) -> core::Result<std::unique_ptr<gfx::Font>> {
      return std::make_unique<testing::FakeFont>();
    };
    // The session receives ownership and the harness keeps a bare pointer for looking at the
    // recorded calls. A null result means a game without sound.
    s.open_audio = [this](const Assets&) -> std::unique_ptr<AudioOut> {
      if (!with_audio) return nullptr;
      auto a = std::make_unique<FakeAudio>();
      audio = a.get();
      return a;
    };
    s.open_movie = [this](gfx::GpuDevice&, const Assets&,
                          MovieParts parts) -> core::Result<std::unique_ptr<MoviePlayer>> {
      // The parts are recorded before the failure check, so they are visible for a movie that
      // fails to open too. An empty list therefore proves that no opening was attempted.
      movie_parts.assign(parts.begin(), parts.end());
      if (movie_fails) return std::unexpected(core::Error("Cinématique « morvek_OP_A » non convertie."));
      auto m = std::make_unique<FakeMovie>(movie_length);
      movie = m.get();
      return m;
    };
    // Only the opening movie has music of its own, number 155; for any other number the session
    // gets no track.
    s.movie_music = [](const Assets&, std::uint32_t n) -> std::optional<std::uint32_t> {
      return n == OPENING_MOVIE ? std::optional<std::uint32_t>(155) : std::nullopt;
    };
    s.load_field = [this](const FieldLoad& load) -> core::Result<std::unique_ptr<FieldScene>> {
      // `load.saved` is a pointer, so just its presence is noted, while the name and look are
      // copied for checks made after the call. `loads` and `battles` grow together, one entry per
      // field load, and share their indices.
      loads.push_back({load.new_game, load.saved != nullptr, load.hero_name, load.look});
      battles.push_back(load.battle);
      auto f = std::make_unique<FakeField>();
      field = f.get();
      return f;
    };
    s.chara_make = [this](gfx::GpuDevice&, const Assets&,
                          gfx::Textures&) -> core::Result<std::unique_ptr<CharaMakeScene>> {
      auto c = std::make_unique<FakeCharaMake>();
      chara = c.get();
      return c;
    };
    s.journal = journal;
    s.volume = volume;
    s.hour = [this] { return hour; };
    // Fixed default settings and controls keep the results independent of any settings file on the
    // machine running the tests.
    s.settings = [] { return config::Settings{}; };
    s.controls = [] { return config::Controls::default_controls(); };
    s.clean = strip_tags;
    s.report = [this](std::string_view line) { reports.emplace_back(line); };
    return s;
  }

  // Opens the assets and creates the session in the scene of `code`. The returned reference is
  // good until the harness starts another session or goes away, which is why tests comparing two
  // runs use two harnesses.
  GameSession& start(std::uint8_t code) {
    auto assets = Assets::open_root(dir / "assets", dir / "mods");
    EXPECT_TRUE(assets) << assets.error().to_string();
    auto s = GameSession::create(gpu, std::move(*assets), code, services());
    EXPECT_TRUE(s) << s.error().to_string();
    session = std::move(*s);
    return *session;
  }

  // One frame with these actions pressed.
  void frame(std::initializer_list<Action> presses = {}, float dt = 0.1f) {
    // Keys go down before the update and come up after `end_frame`, so each call is a fresh press.
    // Two successive calls with Confirm therefore count as two presses, not as one key held.
    for (Action a : presses) input.key_event(key_of(a), true);
    input.poll_gamepads();
    const auto r = session->update(gpu, input, dt);
    EXPECT_TRUE(r) << r.error().to_string();
    input.end_frame();
    for (Action a : presses) input.key_event(key_of(a), false);
  }
  void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) frame({}, dt);
  }
  // Frames until the fade-out ends in the next scene; how many it took.
  int until_switch(SceneKind to, int limit = 100) {
    // Counts from 1, with the switching frame included. From a clear screen the fade-out adds 0.3
    // a frame: 0.3, 0.6, 0.9, then black, so the usual answer is 4. If the scene has not come
    // within `limit` frames the result is -1, which fails the comparison in the caller.
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (session->scene.kind == to) return i;
    }
    return -1;
  }

  // What a field load asked for, kept by value because the request itself is seen only during the
  // call. `saved` tells whether a journal was passed, not what it held.
  struct Load {
    bool new_game;
    bool saved;
    std::string name;
    field::Appearance look;
  };

  // The order of the members matters: they are destroyed from last to first, so the session goes
  // before the input, the GPU and the folder it was built with.
  test::TempDir dir;
  testing::FakeGpu gpu;
  input::Input input{letter_bindings()};
  std::shared_ptr<FakeJournal> journal = std::make_shared<FakeJournal>();
  std::shared_ptr<FakeVolume> volume = std::make_shared<FakeVolume>();
  // Noon by default, which picks the pictures without a suffix. An empty value stands for an hour
  // that cannot be told.
  std::optional<int> hour = 12;
  bool with_audio = true;
  bool movie_fails = false;
  float movie_length = 10.0f;
  // These four point to objects owned by the session. Each is null until its service has been
  // called, is overwritten when the service runs again, and must not be used once the session has
  // dropped the object.
  FakeAudio* audio = nullptr;
  FakeMovie* movie = nullptr;
  FakeField* field = nullptr;
  FakeCharaMake* chara = nullptr;
  std::vector<std::string> movie_parts;
  std::vector<Load> loads;
  std::vector<std::optional<std::int32_t>> battles;  // the battle each field load asks for
  std::vector<std::string> reports;
  std::unique_ptr<GameSession> session;
};

// Sets the destination alone and leaves the other fields of the warp at their defaults.
Warp warp_to(std::string map) {
  Warp w;
  w.map = std::move(map);
  return w;
}

TEST(GameSessionLogos, EachLogoStaysItsTimeThenTheTitleFadesIn) {
  Harness h;
  GameSession& s = h.start(0);
  ASSERT_EQ(s.logos.size(), 2u);
  EXPECT_EQ(s.fade, 1.0f);
  // The first scene fades in at 2.5 per second.
  h.frames(2);
  // At 2.5 per second a frame of 0.1 s takes 0.25 off the fade: 1, 0.75, 0.5.
  EXPECT_NEAR(s.fade, 0.5f, 1e-5);
  h.frames(2);
  EXPECT_EQ(s.fade, 0.0f);
  // The first logo leaves after 2.5 s, the second after 2.5 s more.
  h.frames(21);
  // 4 + 21 = 25 frames have run, 2.5 s in all, and the first logo still shows; the 26th frame
  // replaces it.
  EXPECT_EQ(s.scene.logo, 0u);
  h.frame();
  EXPECT_EQ(s.scene.logo, 1u);
  // The clock restarts with each logo, so the second also takes 25 frames and leaves on the 26th.
  EXPECT_EQ(s.scene_time, 0.0f);
  h.frames(25);
  EXPECT_EQ(s.next_scene, NO_SCENE);
  h.frame();
  EXPECT_EQ(s.next_scene, 1);
  // Fade-out at 3 per second from the next frame: the switch comes with the
  // frame that reaches black.
  EXPECT_EQ(s.fade, 0.0f);
  h.frame();
  EXPECT_NEAR(s.fade, 0.3f, 1e-5);
  EXPECT_EQ(s.scene.kind, SceneKind::Logos);
  // One fade-out frame has already run, so three remain: 0.6, 0.9 and black. The new scene then
  // starts fully covered, with no scene left waiting.
  EXPECT_EQ(h.until_switch(SceneKind::Title), 3);
  EXPECT_EQ(s.fade, 1.0f);
  EXPECT_EQ(s.next_scene, NO_SCENE);
  h.frame();
  EXPECT_NEAR(s.fade, 0.75f, 1e-5);
}

// A whole run from the logos to a new game, one update and one draw a
// frame at 1/10 s: each transition waits for its fade-out, and the drawn
// fade sprite always carries the session's fade.
TEST(GameSessionScript, FromTheLogosToANewGame) {
  Harness h;
  GameSession& s = h.start(0);
  // Presses to make at a given frame. The script is read in step with the frame counter, so its
  // entries must be in rising order of `frame`: an entry whose frame has passed would block those
  // after it.
  struct Step {
    int frame;
    std::vector<Action> presses;
  };
  const std::vector<Step> script{{30, {Action::Start}},    // logo 0 skips the rest
                                 {40, {Action::Confirm}},  // title
                                 {50, {Action::Confirm}},  // menu entry 1
                                 {60, {}}};
  std::vector<std::pair<int, SceneKind>> switches;
  SceneKind last = s.scene.kind;
  std::size_t next = 0;
  for (int f = 1; f <= 70; ++f) {
    // Character creation exists from the switch at frame 54 on, so its fake can be told to finish
    // at 55 and no earlier than that switch.
    if (f == 55) h.chara->steps = {CharaMakeScene::Step::Done};
    if (next < script.size() && script[next].frame == f) {
      const auto& p = script[next++].presses;
      for (Action a : p) h.input.key_event(key_of(a), true);
    }
    // The keys are handled by hand here, not through `frame`, so that each update is followed by a
    // draw of the same state. All action keys are released afterwards, pressed or not.
    h.input.poll_gamepads();
    ASSERT_TRUE(s.update(h.gpu, h.input, 0.1f));
    h.input.end_frame();
    for (std::size_t i = 0; i < input::ACTION_COUNT; ++i) h.input.key_event(key_of(static_cast<Action>(i)), false);
    const gfx::Frame frame = s.draw(h.gpu, {});
    if (s.fade > 0.0f) {
      // Only the field's overlay animation goes over the fade.
      const std::size_t over = s.scene.kind == SceneKind::Field ? 1 : 0;
      // Guards the subtraction in the next line: the sizes are unsigned, and with too few sprites
      // the index would wrap around to a huge number.
      ASSERT_GT(frame.sprites.size(), over);
      const gfx::SpriteDraw& fade = frame.sprites[frame.sprites.size() - 1 - over];
      EXPECT_EQ(fade.rect, (gfx::Rect{0, 0, 1024, 768})) << f;
      EXPECT_EQ(fade.color[3], s.fade) << f;
    }
    // The assignment inside the call both records the new scene and makes it the one to compare
    // with, so each switch is listed once.
    if (s.scene.kind != last) switches.emplace_back(f, last = s.scene.kind);
  }
  // Chosen at frames 30, 40 and 50, each black 4 frames later; the new game
  // chosen at 55, while character creation still fades in (0.75), is black
  // a frame later.
  EXPECT_EQ(
      switches,
      (std::vector<std::pair<int, SceneKind>>{
          {34, SceneKind::Title}, {44, SceneKind::TitleMenu}, {54, SceneKind::CharaMake}, {56, SceneKind::Field}}));
  ASSERT_EQ(h.loads.size(), 1u);
  EXPECT_TRUE(h.loads[0].new_game);
  EXPECT_EQ(s.fade, 0.0f);
}

TEST(GameSessionLogos, ConfirmShowsTheNextLogoAndStartSkipsThemAll) {
  Harness h;
  GameSession& s = h.start(0);
  // The very first frame still fades in from black, yet the press counts: input is taken during a
  // fade-in.
  h.frame({Action::Confirm});
  EXPECT_EQ(s.scene.logo, 1u);
  EXPECT_EQ(s.next_scene, NO_SCENE);
  h.frame({Action::Confirm});
  EXPECT_EQ(s.next_scene, 1);

  // A fresh session is needed, because the first has already chosen its next scene.
  Harness h2;
  GameSession& s2 = h2.start(0);
  h2.frame({Action::Start});
  EXPECT_EQ(s2.scene.logo, 0u);
  EXPECT_EQ(s2.next_scene, 1);
  // The logo does not move on while it fades out.
  h2.frames(3);
  EXPECT_EQ(s2.scene.logo, 0u);
}

TEST(GameSessionLogos, WithoutLogosTheTitleComesAfterTwoAndAHalfSeconds) {
  Harness h(false);
  GameSession& s = h.start(0);
  // With no pictures the scene is kept, and lasts as long as one logo does: 25 frames without a
  // choice, then the title on the 26th.
  EXPECT_TRUE(s.logos.empty());
  h.frames(25);
  EXPECT_EQ(s.next_scene, NO_SCENE);
  h.frame();
  EXPECT_EQ(s.next_scene, 1);
  // An empty logos scene draws only the fade.
  h.session->fade = 0.0f;
  const gfx::Frame f = s.draw(h.gpu, {});
  EXPECT_TRUE(f.sprites.empty());
}

TEST(GameSessionDraw, TheLogoFillsTheTopScreenAndFadesInAndOut) {
  Harness h;
  GameSession& s = h.start(0);
  s.fade = 0.0f;
  struct Case {
    float t;
    float alpha;
  };
  // The opacity is twice the time since the logo came or until 2.5 s, whichever is less, held
  // between 0 and 1. At 0.25 s that is 0.5; at 2.4 s, 0.1 s is left and gives 0.2; at 1 s it is
  // capped at 1; at 2.6 s it would be negative and becomes 0.
  for (const Case c : {Case{0.25f, 0.5f}, Case{2.4f, 0.2f}, Case{1.0f, 1.0f}, Case{2.6f, 0.0f}}) {
    s.scene_time = c.t;
    const gfx::Frame f = s.draw(h.gpu, {});
    ASSERT_EQ(f.sprites.size(), 1u) << c.t;
    // In a window of 1024 × 768 each handheld screen takes 512 × 384, centred at x = 256, with the
    // top screen above the bottom one.
    EXPECT_EQ(f.sprites[0].rect, (gfx::Rect{256, 0, 512, 384}));
    EXPECT_NEAR(f.sprites[0].color[3], c.alpha, 1e-5) << c.t;
    EXPECT_EQ(f.sprites[0].texture, &s.textures.get(s.logos[0]));
  }
  EXPECT_FLOAT_EQ(logo_alpha(-1.0f), 0.0f);
}

// The fade is still 1 at this point, so even the black cover is left out when the surface has no
// area.
TEST(GameSessionDraw, AnEmptyWindowDrawsNothing) {
  Harness h;
  GameSession& s = h.start(1);
  h.gpu.surface = {0, 0};
  const gfx::Frame f = s.draw(h.gpu, {});
  EXPECT_TRUE(f.sprites.empty());
}

TEST(GameSessionTitle, TheHourPicksTheBackgrounds) {
  struct Case {
    std::optional<int> hour;
    std::string_view suffix;
    std::uint32_t width;  // 8 × the tiles of that suffix's pictures
  };
  // The cases sit on the edges of the ranges: 6 to 16 has no suffix, 17 to 19 has "1", and 20 to
  // 5, past midnight, has "2". An unknown hour counts as night.
  for (const Case c : {Case{17, "1", 32}, Case{19, "1", 32}, Case{6, "", 24}, Case{16, "", 24}, Case{20, "2", 40},
                       Case{5, "2", 40}, Case{0, "2", 40}, Case{std::nullopt, "2", 40}}) {
    // `title_suffix` takes a plain number, so the unknown hour can be checked only through the
    // session, by the width of its pictures.
    if (c.hour) {
      EXPECT_EQ(title_suffix(*c.hour), c.suffix) << *c.hour;
    }
    Harness h;
    h.hour = c.hour;
    GameSession& s = h.start(1);
    ASSERT_TRUE(s.title_top && s.title_bottom);
    EXPECT_EQ(s.textures.get(*s.title_top).width, c.width) << c.hour.value_or(-1);
    EXPECT_EQ(s.textures.get(*s.title_bottom).width, c.width);
  }
}

TEST(GameSessionTitle, PressStartBlinks) {
  Harness h;
  GameSession& s = h.start(1);
  s.fade = 0.0f;
  struct Case {
    float t;
    bool shown;
  };
  for (const Case c : {Case{0.0f, true}, Case{0.4f, true}, Case{0.5f, false}, Case{0.7f, true}}) {
    // Drawing does not advance the clock, so setting `scene_time` directly looks at chosen moments
    // of the blinking without running frames up to them.
    s.scene_time = c.t;
    const gfx::Frame f = s.draw(h.gpu, {});
    // The two pictures, then the text.
    ASSERT_EQ(f.sprites.size(), c.shown ? 3u : 2u) << c.t;
    EXPECT_EQ(f.clear, (std::array<double, 3>{0.02, 0.02, 0.05}));
    if (c.shown) {
      const auto& text = f.sprites[2];
      // px(12) at scale 2 is 24; centred on 512, top 384 + 240.
      EXPECT_EQ(text.texture->height, 24u);
      EXPECT_FLOAT_EQ(text.rect[0] + text.rect[2] / 2, 512.0f);
      EXPECT_FLOAT_EQ(text.rect[1], 624.0f);
    }
  }
}

TEST(GameSessionTitle, ConfirmOrStartOpensTheMenuWithItsMusic) {
  for (Action go : {Action::Confirm, Action::Start}) {
    Harness h;
    GameSession& s = h.start(1);
    EXPECT_TRUE(h.audio->calls.empty());
    // Four frames finish the fade-in, so the fade-out that follows starts from 0 and takes its
    // full four frames.
    h.frames(4);
    h.frame({go});
    EXPECT_EQ(s.next_scene, 2);
    EXPECT_EQ(h.until_switch(SceneKind::TitleMenu), 4);
    // The cursor starts on the middle row, the new game. Row 0 continues a journal and row 2
    // erases it.
    EXPECT_EQ(s.scene.cursor, 1);
    EXPECT_EQ(h.audio->calls, std::vector<std::string>{"play_music 2"});
  }
}

TEST(GameSessionTitleMenu, StartingInTheMenuPlaysItsMusic) {
  Harness h;
  h.start(2);
  EXPECT_EQ(h.audio->calls, std::vector<std::string>{"play_music 2"});
  Harness silent;
  // Without an audio output the session holds a null pointer, and moving the cursor must not go
  // through it.
  silent.with_audio = false;
  EXPECT_EQ(silent.start(2).audio, nullptr);
  silent.frame({Action::Down});  // no audio: nothing breaks
}

TEST(GameSessionTitleMenu, EntriesNeedingAJournalDoNothingWithoutOne) {
  Harness h;
  GameSession& s = h.start(2);
  // The cursor wraps around at both ends. Here it goes from 1 up to 0, up again to 2, down to 0
  // and down to 1, with a Confirm on rows 0 and 2 that changes nothing because no journal exists.
  h.frame({Action::Up});
  EXPECT_EQ(s.scene.cursor, 0);
  h.frame({Action::Confirm});
  EXPECT_EQ(s.next_scene, NO_SCENE);
  h.frame({Action::Up});
  EXPECT_EQ(s.scene.cursor, 2);
  h.frame({Action::Confirm});
  EXPECT_EQ(s.next_scene, NO_SCENE);
  EXPECT_EQ(s.question, Question::None);
  h.frame({Action::Down});
  EXPECT_EQ(s.scene.cursor, 0);
  h.frame({Action::Down});
  h.frame({Action::Confirm});
  EXPECT_EQ(s.next_scene, 5);
  EXPECT_EQ(h.until_switch(SceneKind::CharaMake), 4);
}

TEST(GameSessionTitleMenu, CancelGoesBackToTheTitleEvenWithConfirm) {
  Harness h;
  h.journal->present = true;
  GameSession& s = h.start(2);
  h.frames(4);
  // Confirm alone would start a new game from row 1. When both come in the same frame Cancel wins,
  // so the next scene is the title.
  h.frame({Action::Confirm, Action::Cancel});
  EXPECT_EQ(s.next_scene, 1);
  EXPECT_EQ(h.until_switch(SceneKind::Title), 4);
}

TEST(GameSessionTitleMenu, ContinueLoadsTheJournal) {
  Harness h;
  h.journal->present = true;
  GameSession& s = h.start(2);
  h.frames(4);
  // One step up from the new game reaches row 0, which now responds because the journal is there.
  h.frame({Action::Up});
  h.frame({Action::Confirm});
  EXPECT_EQ(s.next_scene, CONTINUE);
  EXPECT_EQ(h.until_switch(SceneKind::Field), 4);
  ASSERT_EQ(h.loads.size(), 1u);
  EXPECT_FALSE(h.loads[0].new_game);
  EXPECT_TRUE(h.loads[0].saved);
  EXPECT_TRUE(h.reports.empty());
}

TEST(GameSessionTitleMenu, AJournalThatCannotBeContinuedStartsNoGameAndSaysWhy) {
  // Started on it ("--scene continue") or chosen in the title menu: the title
  // menu shows why, and no field is loaded, neither the journal's nor a new one.
  for (const bool from_menu : {false, true}) {
    Harness h;
    h.journal->present = true;
    // The journal exists but cannot be read, so the menu entry can still be chosen and the failure
    // comes up when the journal is loaded.
    h.journal->readable = false;
    GameSession& s = h.start(from_menu ? 2 : CONTINUE);
    if (from_menu) {
      h.frames(4);
      h.frame({Action::Up});
      h.frame({Action::Confirm});
      ASSERT_EQ(s.next_scene, CONTINUE);
      // From the menu the fade-out must end before the journal is read. The loop waits for the
      // notice, with a limit of 10 frames so that a failure cannot hang the test.
      for (int i = 0; i < 10 && s.question != Question::NotContinued; ++i) h.frame();
    }
    EXPECT_EQ(s.scene.kind, SceneKind::TitleMenu) << from_menu;
    EXPECT_TRUE(h.loads.empty()) << from_menu;
    EXPECT_EQ(s.question, Question::NotContinued);
    // An exact comparison of the whole list: the failure is reported once, not again on each frame
    // that shows the notice.
    EXPECT_EQ(h.reports, std::vector<std::string>{"journal : saves/journal1.json : JSON invalide"});
    s.fade = 0.0f;
    auto* font = dynamic_cast<testing::FakeFont*>(s.font.get());
    // Clearing the record leaves just the strings rendered by the next draw.
    font->rendered.clear();
    s.draw(h.gpu, {});
    // The notice is wrapped into its box: its words are drawn, on one line or more.
    std::string drawn;
    for (const std::string& t : font->rendered) drawn += t + " ";
    EXPECT_NE(drawn.find("Impossible de reprendre"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("JSON invalide"), std::string::npos) << drawn;
    // Confirm closes the notice and leaves the title menu where it was.
    h.frame({Action::Confirm});
    EXPECT_EQ(s.question, Question::None);
    EXPECT_EQ(s.next_scene, NO_SCENE);
    EXPECT_TRUE(h.loads.empty());
  }
}

TEST(GameSessionTitleMenu, ErasingAsksTwice) {
  Harness h;
  h.journal->present = true;
  GameSession& s = h.start(2);
  h.frame({Action::Down});
  // From row 1 one step down gives the erase row.
  ASSERT_EQ(s.scene.cursor, 2);
  // "No" at the first question, then Cancel at the second: the journal stays.
  h.frame({Action::Confirm});
  EXPECT_EQ(s.question, Question::First);
  EXPECT_FALSE(s.answer);
  h.frame({Action::Confirm});
  EXPECT_EQ(s.question, Question::None);
  h.frame({Action::Confirm});
  h.frame({Action::Down});
  EXPECT_TRUE(s.answer);
  h.frame({Action::Confirm});
  EXPECT_EQ(s.question, Question::Second);
  // The answer goes back to "No" for the second question, so a "Yes" given to the first does not
  // carry over. Pressing Confirm again and again thus cannot erase the journal.
  EXPECT_FALSE(s.answer);
  h.frame({Action::Up});
  h.frame({Action::Cancel});
  EXPECT_EQ(s.question, Question::None);
  EXPECT_EQ(h.journal->erases, 0);
  EXPECT_EQ(s.next_scene, NO_SCENE);  // the question's Cancel does not leave the menu
  // Yes, yes: erased, and the notice stays until Confirm.
  for (Action a : {Action::Confirm, Action::Up, Action::Confirm, Action::Down, Action::Confirm}) h.frame({a});
  EXPECT_EQ(h.journal->erases, 1);
  EXPECT_EQ(s.question, Question::Erased);
  // The session asks the journal itself, so the entries that need one are out of use as soon as
  // the erasing has succeeded.
  EXPECT_FALSE(s.journal_exists());
  h.frames(5);
  EXPECT_EQ(s.question, Question::Erased);
  h.frame({Action::Confirm});
  EXPECT_EQ(s.question, Question::None);
  EXPECT_EQ(s.next_scene, NO_SCENE);
  EXPECT_TRUE(h.reports.empty());
}

TEST(GameSessionTitleMenu, AFailedEraseShowsAFailureNotice) {
  Harness h;
  h.journal->present = true;
  h.journal->erase_fails = true;
  GameSession& s = h.start(2);
  for (Action a : {Action::Down, Action::Confirm, Action::Up, Action::Confirm, Action::Up, Action::Confirm})
    h.frame({a});
  // The fake counts attempts, so this is 1 although nothing was erased; the journal is still there
  // afterwards.
  EXPECT_EQ(h.journal->erases, 1);
  EXPECT_EQ(s.question, Question::Failed);
  EXPECT_TRUE(s.journal_exists());
  EXPECT_EQ(h.reports, std::vector<std::string>{"journal : saves/journal1.json : accès refusé"});
  s.fade = 0.0f;
  auto* font = dynamic_cast<testing::FakeFont*>(s.font.get());
  font->rendered.clear();
  s.draw(h.gpu, {});
  // This notice is rendered as one string and can be matched exactly. The check after it makes
  // sure that the success text is not shown as well.
  EXPECT_NE(std::find(font->rendered.begin(), font->rendered.end(), "Le journal n'a pas pu être effacé."),
            font->rendered.end());
  EXPECT_EQ(std::find(font->rendered.begin(), font->rendered.end(), "Journal effacé."), font->rendered.end());
  h.frame({Action::Cancel});
  EXPECT_EQ(s.question, Question::None);
}

TEST(GameSessionDraw, TheTitleMenuGreysEntriesWithoutAJournal) {
  for (bool present : {false, true}) {
    Harness h;
    h.journal->present = present;
    GameSession& s = h.start(2);
    s.fade = 0.0f;
    const gfx::Frame f = s.draw(h.gpu, {});
    // Two pictures, the box, three entries with the cursor after the second.
    ASSERT_EQ(f.sprites.size(), 7u);
    EXPECT_EQ(f.sprites[2].rect, (gfx::Rect{256 + 48, 384 + 80, 416, 224}));
    EXPECT_EQ(f.sprites[2].color, (gfx::Color{0.0f, 0.0f, 0.1f, 0.85f}));
    // The sprite order is two pictures, the box, rows 0 and 1, the cursor, then row 2. The rows
    // are therefore sprites 3, 4 and 6, and the cursor is number 5, drawn straight after the row
    // it marks.
    const std::array<std::size_t, 3> entries{3, 4, 6};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& sprite = f.sprites[entries[i]];
      const auto& created = h.gpu.texture(sprite.texture->handle);
      // Rows 0 and 2 need a journal and turn grey without one; row 1, the new game, stays white in
      // both cases. The colour is read from the text's pixels, since it is baked into the texture.
      const bool grey = i != 1 && !present;
      EXPECT_EQ(created.rgba[0], grey ? 140 : 255) << i;
      EXPECT_EQ(created.rgba[2], grey ? 150 : 255) << i;
      EXPECT_FLOAT_EQ(sprite.rect[0], 256 + 88.0f);
      // Rows are 30 handheld pixels apart, doubled in this window: their tops are at 488, 548 and
      // 608.
      EXPECT_FLOAT_EQ(sprite.rect[1], 384 + (52.0f + 30.0f * static_cast<float>(i)) * 2);
      // px(11) at scale 2.
      EXPECT_EQ(sprite.texture->height, 22u);
    }
    const auto& cursor = f.sprites[5];
    EXPECT_EQ(cursor.rect[0], 256 + 60.0f);
    EXPECT_EQ(cursor.rect[1], 384 + 83.0f * 2);
  }
}

TEST(GameSessionDraw, TheQuestionMarksTheSelectedChoice) {
  Harness h;
  h.journal->present = true;
  GameSession& s = h.start(2);
  s.fade = 0.0f;
  auto* font = dynamic_cast<testing::FakeFont*>(s.font.get());
  // Rendered texts are kept as textures, so a second draw of the same string would not reach the
  // font. Emptying the registry first makes `rendered` list everything visible at that moment.
  const auto drawn = [&] {
    font->rendered.clear();
    s.textures = gfx::Textures{};  // render every text anew
    // The old handle belonged to the registry just replaced, so black has to be added anew before
    // drawing.
    s.black = s.textures.add(h.gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
    (void)s.draw(h.gpu, {});
    return font->rendered;
  };
  h.frame({Action::Down});
  h.frame({Action::Confirm});
  auto texts = drawn();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Effacer le journal ?"), texts.end());
  // The chosen answer carries the arrow and the other one three spaces, so the two strings differ
  // even before their position is looked at.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "▶ Non"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "   Oui"), texts.end());
  h.frame({Action::Up});
  texts = drawn();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "▶ Oui"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "   Non"), texts.end());
  h.frame({Action::Confirm});
  texts = drawn();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Vraiment ?"), texts.end());
  // The third part of text 1200 must not appear together with the second question.
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "fin"), texts.end());
}

TEST(GameSessionVolume, KeysStepTheVolumeAndShowIt) {
  Harness h;
  GameSession& s = h.start(1);
  h.frame({Action::VolumeUp});
  // The fake volume starts at step 3, so one press gives 4, applies it to the audio and shows the
  // box for 2 s.
  EXPECT_EQ(h.volume->step, 4u);
  EXPECT_EQ(s.volume_shown, 2.0f);
  EXPECT_EQ(h.audio->calls.back(), "apply_volume 4");
  // Both keys together cancel out: the step stays, and the box is not shown anew but goes on
  // counting down, from 2.0 to 1.9.
  h.frame({Action::VolumeUp, Action::VolumeDown});
  EXPECT_EQ(h.volume->step, 4u);
  EXPECT_NEAR(s.volume_shown, 1.9f, 1e-5);
  h.volume->step = 0;
  h.frame({Action::VolumeDown});
  EXPECT_EQ(h.volume->step, 0u);
  // At the lower end the step cannot fall further, but the press is still applied to the audio.
  EXPECT_EQ(h.audio->calls.back(), "apply_volume 0");
  h.volume->step = 10;
  h.frame({Action::VolumeUp});
  EXPECT_EQ(h.volume->step, 10u);
  h.frames(25);
  // 25 frames are 2.5 s, more than the 2 s of display: the timer stops at 0 and does not go below
  // it.
  EXPECT_EQ(s.volume_shown, 0.0f);
}

TEST(GameSessionVolume, Text) {
  // One bar a step, filled up with dots to ten places. Step 0 has a word of its own, and a step
  // above 10, such as 25, is shown as 10.
  EXPECT_EQ(volume_text(3), "Volume : |||....... 3/10");
  EXPECT_EQ(volume_text(10), "Volume : |||||||||| 10/10");
  EXPECT_EQ(volume_text(0), "Volume : muet");
  EXPECT_EQ(volume_text(25), "Volume : |||||||||| 10/10");
}

TEST(GameSessionDraw, TheVolumeBoxFollowsItsText) {
  Harness h;
  GameSession& s = h.start(1);
  s.fade = 0.0f;
  s.volume_shown = 0.5f;
  s.scene_time = 0.5f;  // "Appuyez sur START" hidden
  const gfx::Frame f = s.draw(h.gpu, {});
  ASSERT_EQ(f.sprites.size(), 4u);
  const auto& box = f.sprites[2];
  const auto& text = f.sprites[3];
  // px(10) at scale 2: 20 pixels, the fake font's half a pixel size a code point.
  const float tw = std::ceil(24 * 0.5f * 20);
  EXPECT_EQ(text.texture->width, static_cast<std::uint32_t>(tw));
  EXPECT_EQ(text.rect, (gfx::Rect{24, 18, tw, 20}));
  // In its last second the box fades with the time left. At 0.5 s the text has opacity 0.5 and the
  // background 0.8 × 0.5 = 0.4.
  EXPECT_EQ(text.color[3], 0.5f);
  EXPECT_EQ(box.rect, (gfx::Rect{12, 12, tw + 24, 20 + 12}));
  EXPECT_EQ(box.color, (gfx::Color{0, 0, 0.1f, 0.4f}));
}

TEST(GameSessionDraw, TheTitleSaysPressStartWhateverTheDevice) {
  Harness h;
  GameSession& s = h.start(1);
  s.fade = 0.0f;
  s.scene_time = 0.0f;
  const std::string_view line = "Appuyez sur START";
  for (const bool pad : {false, true}) {
    // Set directly, because it is the update and not the draw that looks for gamepads.
    s.pad_in_use = pad;
    const gfx::Frame f = s.draw(h.gpu, {});
    ASSERT_EQ(f.sprites.size(), 3u) << pad;
    // px(12) at scale 2: 24 pixels, the fake font's half a pixel size a code point.
    const float width = std::ceil(static_cast<float>(core::code_points(line).size()) * 0.5f * 24);
    EXPECT_EQ(f.sprites[2].texture->width, static_cast<std::uint32_t>(width)) << pad;
  }
}

TEST(GameSessionDraw, TheFadeCoversAllButTheTouchPad) {
  Harness h;
  GameSession& s = h.start(1);
  ASSERT_EQ(s.fade, 1.0f);
  // At 0.5 s the blinking text is hidden, so the four sprites are the two pictures, the fade and
  // the touch pad.
  s.scene_time = 0.5f;
  const gfx::Sprite pad{s.white, {10, 700, 50, 50}};
  const gfx::Frame f = s.draw(h.gpu, std::span(&pad, 1));
  ASSERT_EQ(f.sprites.size(), 4u);
  EXPECT_EQ(f.sprites[2].rect, (gfx::Rect{0, 0, 1024, 768}));
  EXPECT_EQ(f.sprites[2].texture, &s.textures.get(s.black));
  EXPECT_EQ(f.sprites[2].color[3], 1.0f);
  EXPECT_EQ(f.sprites[3].rect, pad.rect);
}

TEST(GameSessionMovie, TheMovieEndsInCharacterCreation) {
  Harness h;
  h.movie_length = 0.35f;
  GameSession& s = h.start(3);
  EXPECT_EQ(h.movie_parts, (std::vector<std::string>{"morvek_OP_A", "morvek_OP_B"}));
  h.movie->subtitle_text = "Il était une fois";
  // The fade is cleared by hand so that the draw holds just the two screens and the subtitle, and
  // so that the later fade-out starts from 0.
  s.fade = 0.0f;
  const gfx::Frame f = s.draw(h.gpu, {});
  ASSERT_EQ(f.sprites.size(), 3u);
  EXPECT_EQ(f.sprites[0].texture, &h.movie->top);
  EXPECT_EQ(f.sprites[0].rect, (gfx::Rect{256, 0, 512, 384}));
  EXPECT_EQ(f.sprites[1].rect, (gfx::Rect{256, 384, 512, 384}));
  EXPECT_FLOAT_EQ(f.sprites[2].rect[1], 160.0f);
  // Three frames reach 0.3 s of the 0.35 s; the fourth passes the end, stops the music and chooses
  // character creation.
  h.frames(3);
  EXPECT_EQ(s.next_scene, NO_SCENE);
  h.frame();
  EXPECT_EQ(s.next_scene, 5);
  EXPECT_EQ(h.audio->calls, std::vector<std::string>{"stop_music 15"});
  EXPECT_EQ(h.until_switch(SceneKind::CharaMake), 4);
  EXPECT_EQ(h.audio->calls.back(), "play_music 2");
}

TEST(GameSessionMovie, AMovieThatCannotOpenIsAnError) {
  Harness h;
  h.movie_fails = true;
  auto assets = Assets::open_root(h.dir / "assets", h.dir / "mods");
  // The session is created directly, because `start` expects success. The error comes back as the
  // service gave it, and no other scene is tried.
  auto s = GameSession::create(h.gpu, std::move(*assets), 3, h.services());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().to_string(), "Cinématique « morvek_OP_A » non convertie.");
}

TEST(GameSessionCharaMake, DoneStartsANewGameWithTheLook) {
  Harness h;
  GameSession& s = h.start(5);
  EXPECT_EQ(h.audio->calls, std::vector<std::string>{"play_music 2"});
  h.chara->made.face = 12;
  // The spaces and the tab around the name are there to be trimmed: the session keeps "Lia".
  h.chara->entered = "  Lia \t";
  h.chara->sounds = {scene::sound::Se{100, 5}, scene::sound::StopBgm{20}, scene::sound::Bgm{9}};
  h.frames(4);
  h.chara->steps = {CharaMakeScene::Step::Stay, CharaMakeScene::Step::Done};
  h.frame();
  // The sound effect and the music stop are passed on, but the request for music 9 is not: the
  // menu's music remains the only track played here.
  EXPECT_EQ(h.audio->calls, (std::vector<std::string>{"play_music 2", "play_sound 1 100 5", "stop_music 40"}));
  // The fake gives one step a frame, so the first frame stays and this one is done.
  h.frame();
  EXPECT_EQ(s.next_scene, NEW_GAME);
  EXPECT_EQ(s.hero_name, "Lia");
  EXPECT_EQ(h.until_switch(SceneKind::Field), 4);
  ASSERT_EQ(h.loads.size(), 1u);
  EXPECT_TRUE(h.loads[0].new_game);
  EXPECT_EQ(h.loads[0].name, "Lia");
  EXPECT_EQ(h.loads[0].look.face, 12u);
}

TEST(GameSessionCharaMake, BackReturnsToTheTitleMenu) {
  Harness h;
  GameSession& s = h.start(5);
  h.frames(4);
  h.chara->steps = {CharaMakeScene::Step::Back};
  h.frame();
  EXPECT_EQ(s.next_scene, 2);
  EXPECT_EQ(h.until_switch(SceneKind::TitleMenu), 4);
}

TEST(GameSessionField, AWarpWaitsForItsFadeAndTheFieldRests) {
  Harness h;
  GameSession& s = h.start(NEW_GAME);
  h.frames(4);
  ASSERT_EQ(s.fade, 0.0f);
  // Counting field updates from here shows when the field rests: one more for the frame that asks
  // for the warp, none during the fade, and one more after it.
  const int before = h.field->updates;
  h.field->next_warp = Warp{"M12", std::array<float, 3>{1, 2, 3}, 0.5f, 7};
  h.frame();
  ASSERT_TRUE(s.pending_warp);
  // A second warp while the first waits replaces it.
  s.pending_warp = warp_to("M13");
  // 4 per second: black after three frames; neither the field nor the volume keys run meanwhile.
  h.frame({Action::VolumeUp});
  EXPECT_NEAR(s.fade, 0.4f, 1e-5);
  // The press during the fade is dropped, not kept for later: the step is still the initial 3.
  EXPECT_EQ(h.volume->step, 3u);
  h.frame();
  EXPECT_TRUE(h.field->entered.empty());
  h.frame();
  EXPECT_EQ(s.fade, 1.0f);
  EXPECT_FALSE(s.pending_warp);
  // The map is entered in the very frame that reaches black, 0.4, 0.8, then 1, and with the
  // destination that replaced the first.
  ASSERT_EQ(h.field->entered.size(), 1u);
  EXPECT_EQ(h.field->entered[0].map, "M13");
  EXPECT_EQ(h.field->updates, before + 1);
  // Then the ordinary fade-in, with the field running again.
  h.frame();
  EXPECT_NEAR(s.fade, 0.75f, 1e-5);
  EXPECT_EQ(h.field->updates, before + 2);
}

TEST(GameSessionField, AFailedMapChangeIsReportedAndTheGameGoesOn) {
  Harness h;
  GameSession& s = h.start(4);
  h.field->enter_fails = true;
  h.field->next_warp = warp_to("M12");
  // The warp is taken in the first frame, with the fade-in at 0.75, and 0.4 more makes the screen
  // black in the second. The remaining frames show that the failure is reported once and the field
  // scene stays.
  h.frames(4);
  EXPECT_EQ(h.reports, std::vector<std::string>{"carte M12 : carte absente"}) << "the warp's destination code";
  EXPECT_EQ(s.scene.kind, SceneKind::Field);
}

TEST(GameSessionField, QuitFadesOutSlowly) {
  Harness h;
  GameSession& s = h.start(4);
  h.frames(4);
  h.field->quit = true;
  h.frame();
  EXPECT_TRUE(s.quitting);
  EXPECT_EQ(h.audio->calls.back(), "stop_music 40");
  h.frame();
  // Quitting fades at 1.5 per second, half the rate of a scene change: 0.15 a frame, so seven
  // frames reach black, capped at 1.
  EXPECT_NEAR(s.fade, 0.15f, 1e-5);
  h.frames(6);
  EXPECT_NEAR(s.fade, 1.0f, 1e-5);
}

TEST(GameSessionField, OnlyTheOpeningMovieIsPlayedOverTheField) {
  Harness h;
  GameSession& s = h.start(4);
  h.frames(4);
  // Another number than the opening's is ignored: no overlay appears and the movie service is not
  // called at all.
  h.field->movie = 3;
  h.frame();
  EXPECT_FALSE(s.overlay_movie);
  EXPECT_TRUE(h.movie_parts.empty());
  h.field->movie = 4;
  h.frame();
  ASSERT_TRUE(s.overlay_movie);
  // The map's music is cut at once, before the movie's own track begins.
  EXPECT_EQ(h.audio->calls, (std::vector<std::string>{"stop_music 0", "play_music 155"}));
  // The field rests while the movie plays; Start cuts it only after 0.5 s.
  const int updates = h.field->updates;
  h.frame({Action::Start});
  EXPECT_TRUE(s.overlay_movie);
  // The first Start came 0.1 s into the movie and was ignored. Five more frames bring it to 0.6 s,
  // so the next Start ends it.
  h.frames(5);
  h.frame({Action::Start});
  EXPECT_FALSE(s.overlay_movie);
  EXPECT_EQ(h.field->updates, updates);
  EXPECT_EQ(h.audio->calls.back(), "stop_music 15");
}

TEST(GameSessionField, AMovieThatCannotOpenIsReported) {
  Harness h;
  GameSession& s = h.start(4);
  // The flag is set after the start, since the movie is opened later, when the field asks for it.
  // The failure costs the overlay and a report, not the session.
  h.movie_fails = true;
  h.field->movie = 4;
  h.frame();
  EXPECT_FALSE(s.overlay_movie);
  EXPECT_EQ(h.reports, std::vector<std::string>{"cinématique 4 : Cinématique « morvek_OP_A » non convertie."});
}

TEST(GameSessionDraw, AMovieOverTheFieldHidesTheField) {
  Harness h;
  GameSession& s = h.start(4);
  h.field->own_sprite_tex = s.white;
  s.fade = 0.0f;
  gfx::Frame f = s.draw(h.gpu, {});
  // The field's sprite, then its overlay.
  ASSERT_EQ(f.sprites.size(), 2u);
  EXPECT_EQ(f.clear, (std::array<double, 3>{0.42, 0.62, 0.88}));
  h.field->movie = 4;
  h.frame();
  s.fade = 0.5f;
  const int draws = h.field->draws;
  f = s.draw(h.gpu, {});
  // The field is not drawn at all under the movie, rather than drawn and covered. The clear colour
  // changes from the sky's to black for the same picture.
  EXPECT_EQ(h.field->draws, draws);
  EXPECT_EQ(f.clear, (std::array<double, 3>{0, 0, 0}));
  ASSERT_EQ(f.sprites.size(), 3u);
  EXPECT_EQ(f.sprites[0].texture, &h.movie->top);
  // The session's fade lies over the movie too: two screens, then the cover with the current fade.
  EXPECT_EQ(f.sprites[2].color[3], 0.5f);
}

TEST(GameSessionDraw, TheFieldMessageWindowTypesItsLinesUnderTheField) {
  Harness h;
  GameSession& s = h.start(4);
  s.fade = 0.0f;
  h.field->own_sprite_tex = s.white;
  // U+F131 is a control character: it takes a typed step but is not drawn.
  h.field->message = session::MessageView{.choice = std::nullopt, .text = "Bonjour\n\uF131\u00e0 toi", .shown = 0};
  const auto box_of = [&](const gfx::Frame& f) {
    // 1024 x 768, one screen at scale 4 (the field's whole window): the
    // window (81.92, 522.24, 860.16, 207.36), u = 4.
    const gfx::Rect outer{77.92f, 518.24f, 868.16f, 215.36f};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(f.sprites[0].rect[i], outer[i], 1e-3) << i;
    EXPECT_EQ(f.sprites[0].texture, &s.textures.get(s.black));
    EXPECT_EQ(f.sprites[1].texture, &s.textures.get(s.white));
    EXPECT_EQ(f.sprites[2].color, (gfx::Color{0.02f, 0.02f, 0.1f, 1.0f}));
  };
  gfx::Frame f = s.draw(h.gpu, {});
  // Nothing typed yet: the box, no line, then the field's own sprite and its overlay.
  ASSERT_EQ(f.sprites.size(), 5u);
  box_of(f);

  // Seven typed steps are exactly the letters of "Bonjour", so one line is added to the five
  // sprites from before.
  h.field->message->shown = 7;
  f = s.draw(h.gpu, {});
  ASSERT_EQ(f.sprites.size(), 6u);
  box_of(f);
  EXPECT_FLOAT_EQ(f.sprites[3].rect[0], 81.92f + 24.0f);
  EXPECT_FLOAT_EQ(f.sprites[3].rect[1], 522.24f + 20.0f);
  EXPECT_EQ(f.sprites[3].uv[2], 1.0f);  // the first line is whole, the second not begun

  h.field->message->shown = 12;  // "Bonjour", the break, the control character, "à t"
  f = s.draw(h.gpu, {});
  ASSERT_EQ(f.sprites.size(), 7u);
  // 12 steps less 7 letters, the line break and the control character leave 3 of the 5 characters
  // in "à toi". The line is cut through its texture coordinates, not rendered again for each
  // letter.
  EXPECT_FLOAT_EQ(f.sprites[4].uv[2], 3.0f / 5.0f);
  EXPECT_FLOAT_EQ(f.sprites[4].rect[1], f.sprites[3].rect[1] + 0.95f * f.sprites[3].rect[3]);

  h.field->message->shake = {1.0f, 0.0f};
  h.field->message->choice = 1;
  f = s.draw(h.gpu, {});
  // Shaken by one handheld pixel (4 window pixels); then the yes/no box.
  EXPECT_NEAR(f.sprites[0].rect[0], 77.92f + 4.0f, 1e-3);
  // The choice adds four sprites to the seven from before, after the two lines of text.
  ASSERT_EQ(f.sprites.size(), 11u);
  // The right edge of the shaken window: the choice box moves along with it, so the 4 pixels count
  // here too.
  const float right = 81.92f + 4.0f + 860.16f;
  EXPECT_NEAR(f.sprites[6].rect[0], right - 0.18f * 1024.0f, 1e-3);
  EXPECT_NEAR(f.sprites[6].rect[1], 522.24f - 0.16f * 768.0f - 12.0f, 1e-3);
}

// In the field the menu comes first, the message window lies over it, and
// the field's own sprites come after both.
TEST(GameSessionDraw, TheMessageWindowLiesOverTheFieldMenu) {
  Harness h;
  GameSession& s = h.start(4);
  s.fade = 0.0f;
  // With the default of 0 the menu would still be sliding in.
  s.field_time = 1.0f;  // the menu slid in whole
  h.field->own_sprite_tex = s.white;
  h.field->menu = true;
  session::FieldMenuView page;
  page.menu.rubrics = {{"Objets"}, {"Sorts"}};
  page.menu.entries = {{"Herbe"}};
  h.field->menu_page = page;
  // Looks for the field's own sprite by its rectangle and returns its position, which is also the
  // number of sprites drawn before it. If it is missing the result is the sprite count, which the
  // ASSERT_LT below catches.
  const auto field_at = [](const gfx::Frame& f) {
    const auto it = std::ranges::find_if(f.sprites, [](const gfx::SpriteDraw& d) {
      return d.rect == gfx::Rect{1, 2, 3, 4};
    });
    return static_cast<std::size_t>(it - f.sprites.begin());
  };
  gfx::Frame f = s.draw(h.gpu, {});
  const std::size_t menu = field_at(f);
  ASSERT_GT(menu, 0u) << "the menu's sprites, before the field's";
  ASSERT_LT(menu, f.sprites.size());

  h.field->message = session::MessageView{.choice = std::nullopt, .text = "Bonjour", .shown = 7};
  f = s.draw(h.gpu, {});
  // The menu as before, then the box (1024 x 768: the window (81.92,
  // 522.24, 860.16, 207.36), u = 4) and its line, then the field's own.
  ASSERT_EQ(field_at(f), menu + 4);
  const gfx::Rect outer{77.92f, 518.24f, 868.16f, 215.36f};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(f.sprites[menu].rect[i], outer[i], 1e-3) << i;
  EXPECT_EQ(f.sprites[menu].color[3], 0.95f);
  EXPECT_EQ(f.sprites[menu + 1].texture, &s.textures.get(s.white));
}

TEST(GameSessionField, FieldTimeGrowsWhileTheMenuIsOpen) {
  Harness h;
  GameSession& s = h.start(4);
  h.field->menu = true;
  h.frames(2);
  // Two frames of 0.1 s with the menu open. Closing it sets the time back to 0 at once, so the
  // next opening starts from the beginning.
  EXPECT_NEAR(s.field_time, 0.2f, 1e-5);
  h.field->menu = false;
  h.frame();
  EXPECT_EQ(s.field_time, 0.0f);
}

TEST(GameSessionSounds, EachRequestReachesTheAudio) {
  namespace snd = scene::sound;
  // A request and the exact calls it must cause, in order.
  struct Case {
    scene::Sound sound;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases{
      {snd::Bgm{14}, {"play_music 14"}},
      {snd::StopBgm{20}, {"stop_music 40"}},
      {snd::StopBgm{0xFFFFFFFF}, {"stop_music 4294967295"}},
      {snd::Se{100, 5}, {"play_sound 1 100 5"}},
      {snd::StopSe{3}, {"fade_effects 6"}},
      {snd::BattleSe{7, 2}, {"play_sound 2 7 2"}},
      {snd::Fanfare{61}, {"play_fanfare 61"}},
      {snd::Jingle{62}, {"replace_music 62"}},
      {snd::JingleThen{63, 20}, {"replace_music 63", "set_pending 20"}},
      {snd::JingleThen{63, std::nullopt}, {"replace_music 63", "set_pending none"}},
      {snd::BattleBgm{23}, {"replace_tracks 23"}},
      {snd::BattleEnd{20, true}, {"play_second_track 20 true"}},
      {snd::BattleEnd{std::nullopt, false}, {"play_second_track none false"}},
      {snd::Lock{true}, {"set_lock true"}},
      {snd::MapBgm{}, {"stop_music 0"}},
  };
  // Each case has a session of its own, so music or pending tracks from one cannot affect the
  // next. The calls made while starting are cleared first. Fade lengths reach the audio doubled,
  // 20 as 40 and 3 as 6, and the largest value stays at the maximum instead of wrapping around.
  for (const Case& c : cases) {
    Harness h;
    GameSession& s = h.start(4);
    h.audio->calls.clear();
    s.play(c.sound);
    EXPECT_EQ(h.audio->calls, c.calls) << c.calls.front();
  }
  Harness h;
  GameSession& s = h.start(4);
  // MapBgm follows the field's current music: track 20 here, and a stop in the table above, where
  // the field has none.
  h.field->bgm = 20;
  h.audio->calls.clear();
  h.field->sounds = {snd::MapBgm{}, snd::Se{1, 2}};
  h.frame();
  EXPECT_EQ(h.audio->calls, (std::vector<std::string>{"play_music 20", "play_sound 1 1 2"}));
  // The session empties the field's queue after playing it in order, so a request is not heard
  // again on the next frame.
  EXPECT_TRUE(h.field->sounds.empty());
  (void)s;
}

TEST(GameSessionSounds, HeldEffectsStopByTheirSlot) {
  namespace snd = scene::sound;
  Harness h;
  GameSession& s = h.start(4);
  h.audio->calls.clear();
  // Stopping a slot that holds nothing makes no call.
  s.play(snd::StopHeldSe{3, 5});
  EXPECT_TRUE(h.audio->calls.empty());
  s.play(snd::HeldSe{100, 1, 3});
  s.play(snd::HeldSe{100, 2, 4});
  // The map goes from slot to the handle of the running sound: slot 3 holds handle 1 and slot 4
  // holds handle 2.
  EXPECT_EQ(s.held_sounds, (std::map<std::uint8_t, SoundHandle>{{3, 1}, {4, 2}}));
  h.audio->refuse_sounds = true;
  s.play(snd::HeldSe{100, 9, 3});
  // A refused sound leaves the slot as it was, so the sound already running there can still be
  // stopped.
  EXPECT_EQ(s.held_sounds.at(3), 1u);
  s.play(snd::StopHeldSe{3, 5});
  // The fade goes to the handle found in the slot, with its length doubled from 5 to 10, and the
  // slot is then freed. Slot 4 is untouched.
  EXPECT_EQ(h.audio->calls.back(), "fade_effect 1 10");
  EXPECT_EQ(s.held_sounds, (std::map<std::uint8_t, SoundHandle>{{4, 2}}));
}

TEST(GameSessionSounds, VolumeFactorsMoveAtTheirRates) {
  namespace snd = scene::sound;
  Harness h;
  GameSession& s = h.start(4);
  FakeAudio& a = *h.audio;
  s.play(snd::SceneVolume{0.25f, 30});
  // The rate is the distance divided by the time at 60 steps a second: from 1 to 0.25 in 30 steps
  // is 0.75 / 0.5 s = 1.5.
  EXPECT_EQ(a.scene, (Fader{1.0f, 0.25f, 1.5f}));
  s.play(snd::SceneVolume{2.0f, 0});
  // A target above 1 is cut to 1, and a length of 0 gives a rate of 0 instead of a division by
  // zero.
  EXPECT_EQ(a.scene, (Fader{1.0f, 1.0f, 0.0f}));
  s.play(snd::SceneVolume{std::nanf(""), 60});
  // A target that is not a number becomes 0, so it cannot spread into the volume; from 1 to 0 in
  // 60 steps gives a rate of 1.
  EXPECT_EQ(a.scene.target, 0.0f);
  EXPECT_EQ(a.scene.rate, 1.0f);
  s.play(snd::QuietMap{true});
  EXPECT_EQ(a.music.target, 0.24607849f);
  // Quietening the map covers its whole distance in one second, so the rate equals the distance.
  EXPECT_FLOAT_EQ(a.music.rate, 1.0f - 0.24607849f);
  a.music.current = 0.24607849f;
  s.play(snd::QuietMap{false});
  EXPECT_EQ(a.music.target, 1.0f);
}

TEST(GameSessionSounds, WithoutAudioRequestsAreDropped) {
  Harness h;
  h.with_audio = false;
  GameSession& s = h.start(4);
  h.field->sounds = {scene::sound::HeldSe{1, 2, 3}};
  h.frame();
  EXPECT_TRUE(s.held_sounds.empty());
  // The queue is emptied even when nothing can play; otherwise requests would pile up for as long
  // as the game runs.
  EXPECT_TRUE(h.field->sounds.empty());
}

TEST(GameSessionCreate, WithoutAFontThereIsNoGame) {
  Harness h;
  auto services = h.services();
  // Replaces one service and keeps the rest, so the error can come from the font alone. It is
  // returned unchanged.
  services.load_font = [](const Assets&, config::FontChoice) -> core::Result<std::unique_ptr<gfx::Font>> {
    return std::unexpected(core::Error("aucune police système trouvée"));
  };
  auto assets = Assets::open_root(h.dir / "assets", h.dir / "mods");
  auto s = GameSession::create(h.gpu, std::move(*assets), 0, services);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().to_string(), "aucune police système trouvée");
}

TEST(GameSessionCreate, StartCodesGiveTheirScenes) {
  struct Case {
    std::uint8_t code;
    SceneKind kind;
  };
  for (const Case c :
       {Case{0, SceneKind::Logos}, Case{1, SceneKind::Title}, Case{2, SceneKind::TitleMenu}, Case{3, SceneKind::Movie},
        Case{4, SceneKind::Field}, Case{5, SceneKind::CharaMake}, Case{6, SceneKind::Field}, Case{7, SceneKind::Field},
        Case{8, SceneKind::Field}, Case{9, SceneKind::Logos}, Case{200, SceneKind::Logos}}) {
    Harness h;
    // The code is turned into an int for the message, because a `uint8_t` would be printed as a
    // character. Codes without a scene of their own, here 9 and 200, fall back to the logos.
    EXPECT_EQ(h.start(c.code).scene.kind, c.kind) << int{c.code};
  }
  // The battle code is a new game's field that starts the first scripted battle.
  Harness h;
  h.start(BATTLE);
  ASSERT_EQ(h.loads.size(), 1U);
  EXPECT_TRUE(h.loads[0].new_game);
  EXPECT_EQ(h.battles, (std::vector<std::optional<std::int32_t>>{FIRST_BATTLE}));
}

TEST(GameSessionCreate, TheDefaultsRunWithoutFieldOrCharacterCreation) {
  Harness h;
  // Keeps the default audio, movies, field and character creation, and replaces what would touch
  // the machine's fonts, saved journal, volume or settings. The harness's `field` and `chara` stay
  // null, as its own services are not used.
  auto services = SessionServices::defaults();
  services.load_font = [](const Assets&, config::FontChoice) -> core::Result<std::unique_ptr<gfx::Font>> {
    return std::make_unique<testing::FakeFont>();
  };
  services.journal = h.journal;
  services.volume = h.volume;
  services.settings = [] { return config::Settings{}; };
  auto assets = Assets::open_root(h.dir / "assets", h.dir / "mods");
  auto s = GameSession::create(h.gpu, std::move(*assets), 5, std::move(services));
  ASSERT_TRUE(s);
  // Handed to the harness so that `frames` and `until_switch` drive this session.
  h.session = std::move(*s);
  EXPECT_EQ(h.session->audio, nullptr);
  h.frames(4);
  h.frame({Action::Confirm});
  // With the default character creation, Confirm is enough to go on to the field.
  EXPECT_EQ(h.until_switch(SceneKind::Field), 4);
  h.frames(3);
  (void)h.session->draw(h.gpu, {});
}

TEST(GameSessionUpdate, AConnectedGamepadShowsPadHints) {
  Harness h;
  GameSession& s = h.start(1);
  h.frame();
  EXPECT_FALSE(s.pad_in_use);
  test::FakeGamepads::State pads;
  pads.pads.emplace_back();
  // The fake reads `pads` through a pointer, so connecting or removing a pad shows at the next
  // poll without building the input again.
  h.input = input::Input(letter_bindings(), std::make_unique<test::FakeGamepads>(&pads));
  h.frame();
  EXPECT_TRUE(s.pad_in_use);
  pads.pads.clear();
  h.frame();
  EXPECT_FALSE(s.pad_in_use);
}

TEST(GameSessionUpdate, ABadTimeStepStopsNoTimer) {
  Harness h;
  GameSession& s = h.start(0);
  // Both steps must count as no time at all. A value that is not a number would otherwise stay in
  // the fade and the clock for good, since every sum with it is again not a number.
  h.frame({}, std::nanf(""));
  h.frame({}, -1.0f);
  EXPECT_EQ(s.fade, 1.0f);
  EXPECT_EQ(s.scene_time, 0.0f);
}

TEST(GameSessionCreate, EveryPictureAndTextOfTheExtractedSampleCartridge) {
  {
    // The extraction writes below this folder and the assets are then opened by a relative path,
    // so the folder has to be in place before either step and until the loop ends.
    const config::test::GameFolder game;
    use_french();
    test::RecordingReporter report;
    ASSERT_TRUE(extract::extract_rom(test::sample_rom_with_texts(), game.path() / "build/extracted",
                                     {.unpack = true, .pack = true, .raw_fs = false}, report));
    auto assets = Assets::create("build/extracted/assets");
    ASSERT_TRUE(assets) << assets.error().to_string();
    // One hour for each suffix: 3 is night, 12 is day and 18 is evening.
    for (const int hour : {3, 12, 18}) {
      Harness h;
      h.hour = hour;
      // The assets are copied for each round, as the next one needs them again. The harness
      // supplies its services and GPU, not its own asset folder.
      auto s = GameSession::create(h.gpu, *assets, 2, h.services());
      ASSERT_TRUE(s) << s.error().to_string();
      const GameSession& g = **s;
      EXPECT_EQ(g.logos.size(), 2u);
      EXPECT_TRUE(g.title_top && g.title_bottom) << hour;
      EXPECT_EQ(g.title_menu_texts.at(2), "Continuer");
      EXPECT_TRUE(g.window_frame);
      // The field menus' pictures come with the second picture drawn: the
      // title menu's first waits for none of them.
      EXPECT_FALSE(g.bg_st || g.bg_ii0 || g.tmap_base || g.bg_strdw || g.status_screen || g.equipment_mark) << hour;
      (*s)->draw(h.gpu, {});
      EXPECT_FALSE(g.bg_st || g.status_screen) << hour;
      (*s)->draw(h.gpu, {});
      EXPECT_TRUE(g.bg_st && g.bg_ii0 && g.tmap_base && g.bg_strdw && g.status_screen);
      for (const auto& c : g.equipment_cursors) EXPECT_TRUE(c);
      EXPECT_TRUE(g.equipment_mark);
    }
  }
  // Done once the game folder is gone, so that a language remembered inside it does not reach the
  // tests that follow.
  use_french();
}

TEST(SettingsVolume, TheEnvironmentThenTheSettingsCappedAtTen) {
  {
    const config::test::GameFolder game;
    struct Case {
      const char* env;
      std::uint32_t step;
    };
    game.write("saves/settings.json", R"({"volume": 7})");
    // "25" is capped at 10 and "+4" is read as 4. "abc" is no number, so the 7 from the settings
    // file counts, as it does when the variable is unset.
    for (const Case c : {Case{"25", 10}, Case{"+4", 4}, Case{"abc", 7}, Case{nullptr, 7}}) {
      if (c.env) {
        ::setenv("LUMO_VOLUME", c.env, 1);
      } else {
        ::unsetenv("LUMO_VOLUME");
      }
      // A new object for each case, because the first `get` fixes the value; the variable changed
      // after it must have no effect.
      SettingsVolume volume;
      EXPECT_EQ(volume.get(), c.step) << (c.env ? c.env : "unset");
      ::setenv("LUMO_VOLUME", "1", 1);
      EXPECT_EQ(volume.get(), c.step) << "cached";
    }
    ::unsetenv("LUMO_VOLUME");
    SettingsVolume volume;
    // Setting caps the value as reading does, and also writes it to the settings file, where the
    // capped 10 is found.
    volume.set(12);
    EXPECT_EQ(volume.get(), 10u);
    EXPECT_EQ(config::Settings::load().volume, 10u);
  }
  use_french();
}

TEST(StripTags, RemovesMarkup) {
  EXPECT_EQ(strip_tags("a<LB_A>b"), "ab");
  // A tag that is not closed swallows the rest of the text, while a ">" without its "<" is
  // ordinary text and stays.
  EXPECT_EQ(strip_tags("a<b"), "a");
  EXPECT_EQ(strip_tags("a>b"), "a>b");
  EXPECT_EQ(strip_tags(""), "");
}

}  // namespace
}  // namespace lumo::session
