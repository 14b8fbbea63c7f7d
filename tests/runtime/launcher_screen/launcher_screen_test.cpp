// The launcher screen on the extracted sample cartridge, driven by scripted
// actions and clicks over a fake renderer and font, in a game folder of its own.
#include "runtime/launcher_screen/launcher_screen.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/game_folder.hpp"
#include "config/tr.hpp"
#include "core/file.hpp"
#include "core/json_write.hpp"
#include "extract/extract.hpp"
#include "runtime/launcher_screen/pages.hpp"
#include "runtime/save/save.hpp"
#include "support/ds_save_writer.hpp"
#include "support/fake_font.hpp"
#include "support/fake_gpu.hpp"
#include "support/fake_platform.hpp"
#include "support/interface_texts.hpp"
#include "support/recording_reporter.hpp"
#include "support/sample_rom.hpp"
#include "support/save_fixture.hpp"
#include "support/temp_dir.hpp"

namespace lumo::launcher_screen {
namespace {

namespace fs = std::filesystem;
using input::Action;

class LauncherScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sample_ = new test::TempDir;
    test::RecordingReporter report;
    auto done = extract::extract_rom(test::sample_rom_with_tables(), sample_->path() / "extracted",
                                     {.unpack = true, .pack = true, .raw_fs = false}, report);
    ASSERT_TRUE(done) << done.error().to_string();
  }
  static void TearDownTestSuite() {
    delete sample_;
    sample_ = nullptr;
  }

  void SetUp() override {
    // No release check from a test.
    config::Settings settings;
    settings.auto_update = false;
    game_.write(config::SETTINGS_PATH, settings.to_text());
    config::apply_language(config::Language::builtin(config::Lang::Fr));
    gpu_.surface = {640, 480};
  }
  void TearDown() override { save::set_slot(1); }

  ScreenServices services() {
    ScreenServices s;
    s.load_font = [this](const Assets&, config::FontChoice) -> core::Result<std::unique_ptr<gfx::Font>> {
      auto font = std::make_unique<testing::FakeFont>(font_advance_);
      font_ = font.get();
      return font;
    };
    s.platform = platform_;
    s.now = [] { return std::int64_t{11 * 3600}; };
    return s;
  }

  std::unique_ptr<LauncherScreen> open() {
    auto screen = LauncherScreen::create(gpu_, sample_->path() / "extracted/assets", services(), false);
    EXPECT_TRUE(screen) << screen.error().to_string();
    return screen ? std::move(*screen) : nullptr;
  }

  // One frame of 1/30 s with these actions pressed; its code.
  std::uint8_t step(LauncherScreen& s, std::initializer_list<Action> pressed = {}, CaptureInput keys = {}) {
    input::Input in{input::Bindings{}};
    for (const Action a : pressed) in.press(a);
    return s.events(gpu_, in, keys, pointer_, 1.0f / 30.0f);
  }
  // Frames until the screen gives a code other than STAY, at most `limit`.
  std::uint8_t until_code(LauncherScreen& s, int limit = 60) {
    for (int i = 0; i < limit; ++i)
      if (const std::uint8_t code = step(s); code != STAY) return code;
    return STAY;
  }
  bool rendered(std::string_view text) const {
    return std::find(font_->rendered.begin(), font_->rendered.end(), text) != font_->rendered.end();
  }
  std::string status(const LauncherScreen& s) const { return s.status ? s.status->first : std::string(); }

  static test::TempDir* sample_;
  config::test::GameFolder game_;
  testing::FakeGpu gpu_;
  testing::FakeFont* font_ = nullptr;
  float font_advance_ = 0.5f;  // of an em, per code point
  std::shared_ptr<test::FakePlatform> platform_ = std::make_shared<test::FakePlatform>();
  PointerState pointer_;
};
test::TempDir* LauncherScreenTest::sample_ = nullptr;

TEST_F(LauncherScreenTest, ANewGameInSlotTwoAndItsSummaryOnReturn) {
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(rendered("Emplacement libre") || (step(*screen), rendered("Emplacement libre")));
  step(*screen, {Action::Down});
  step(*screen, {Action::Confirm});
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->title, "Journal 2");
  EXPECT_EQ(step(*screen, {Action::Confirm}), STAY);  // "Nouvelle partie": the veil closes first
  EXPECT_EQ(until_code(*screen), NEW_GAME);
  EXPECT_EQ(save::slot(), 2);
  EXPECT_EQ(step(*screen), STAY);  // the code is given once

  // The game saved in slot 2; back in the launcher the slot shows it.
  save::SaveData saved = test::full_save();
  saved.name = "Odile";
  saved.gold = 1234;
  saved.playtime = 3 * 3600 + 7 * 60;
  ASSERT_TRUE(save::write(saved));
  save::set_slot(1);
  screen = open();
  ASSERT_TRUE(screen->slots[1]);
  EXPECT_EQ(screen->slots[1]->name, "Odile");
  EXPECT_FALSE(screen->slots[0]);
  step(*screen);
  EXPECT_TRUE(rendered("Odile"));
  EXPECT_TRUE(rendered("3 h 07   1 234 G"));
}

TEST_F(LauncherScreenTest, TheSelectedHeroTurnsInTheStatusPanelThroughAHoleInThePictures) {
  save::SaveData saved = test::full_save();
  saved.name = "Odile";
  saved.look = field::Appearance::initial();  // the sample's hero model
  ASSERT_TRUE(save::write(saved));
  auto screen = open();
  ASSERT_TRUE(screen->slots[0]);
  for (int k = 0; k < 60 && screen->fade > 0; ++k) step(*screen);  // the veil lifts
  ASSERT_TRUE(screen->previews.contains(1));
  ASSERT_TRUE(screen->previews.at(1));
  const std::size_t meshes = screen->frame().meshes.size();
  EXPECT_EQ(meshes, screen->previews.at(1)->gpu_.size()) << "the hero's meshes";
  // 640 × 480: the status panel is (8, 148, 176, 202) at scale 1.25; nothing
  // is drawn over the middle of the hero's part of it.
  const glm::vec2 middle{96 * 1.25F, 200 * 1.25F};
  for (const gfx::SpriteDraw& s : screen->frame().sprites) {
    const auto [x, y, w, h] = s.rect;
    EXPECT_FALSE(middle.x >= x && middle.x < x + w && middle.y >= y && middle.y < y + h && s.color[3] > 0)
        << x << " " << y << " " << w << " " << h;
  }
  // He turns: the same meshes rewritten, a quarter turn later, elsewhere.
  const auto first = gpu_.meshes.at(screen->previews.at(1)->gpu_[0].mesh.handle - 1).vertices;
  for (int k = 0; k < 20; ++k) step(*screen);
  EXPECT_EQ(screen->frame().meshes.size(), meshes);
  EXPECT_NE(gpu_.meshes.at(screen->previews.at(1)->gpu_[0].mesh.handle - 1).vertices[0].position, first[0].position);

  // An empty slot shows its words, and no hero.
  step(*screen, {Action::Down});
  EXPECT_TRUE(screen->frame().meshes.empty());
  EXPECT_TRUE(rendered("Emplacement libre"));
  // A hero whose model did not load leaves the panel to the slot's summary.
  save::set_slot(2);
  ASSERT_TRUE(save::write(saved));
  screen->reload_slots();
  screen->previews[2] = std::nullopt;
  step(*screen);
  EXPECT_TRUE(screen->frame().meshes.empty());
  EXPECT_TRUE(std::ranges::any_of(screen->frame().sprites, [&](const gfx::SpriteDraw& s) {
    const auto [x, y, w, h] = s.rect;
    return middle.x >= x && middle.x < x + w && middle.y >= y && middle.y < y + h;
  })) << "the panel's box";
}

// The bars of one colour drawn with the white texture in the last frame.
std::size_t bars_in(const LauncherScreen& s, gfx::Rgb colour) {
  return static_cast<std::size_t>(std::ranges::count_if(s.sprites(), [&](const gfx::Sprite& sp) {
    return sp.tex == s.skin.white && sp.color == gfx::linear_color(colour) && sp.rect[2] > 0;
  }));
}

TEST_F(LauncherScreenTest, TheRoadmapPageAndPanelShowTheWindowsPercentagesWithGreenBarsWhenFinished) {
  // The built-in roadmap: twelve domains, all finished but the story's
  // (13.5 / 14) and the battle's (15 / 16), and 143.5 / 145 overall.
  auto screen = open();
  ASSERT_TRUE(screen->roadmap);
  for (int i = 0; i < 3; ++i) step(*screen, {Action::CameraRight});
  ASSERT_EQ(screen->tab, 3);
  const launcher::Progress& road = *screen->roadmap;
  EXPECT_EQ(launcher::percent_text(launcher::overall_progress(road)), "99");
  std::size_t finished = 0;
  for (const launcher::Domain& d : road.domains) {
    const std::string shown = launcher::percent_text(launcher::progress_percent(d)) + " %";
    EXPECT_TRUE(rendered(shown)) << d.name << " " << shown;
    if (launcher::progress_percent(d) >= 0.999f) ++finished;
  }
  EXPECT_EQ(finished, 10u);
  EXPECT_TRUE(rendered("96 %")) << "the story domain";
  EXPECT_TRUE(rendered("94 %")) << "the battle domain";
  EXPECT_TRUE(rendered("99 %")) << "the panel's overall share";
  EXPECT_EQ(bars_in(*screen, GREEN), finished) << "one green bar per finished domain";
  EXPECT_EQ(bars_in(*screen, GOLD), 3u) << "the story's and the battle's bars and the panel's overall bar";
}

TEST_F(LauncherScreenTest, TheMoviesAreConvertedBehindTheScreenAndAReimportWaitsForThem) {
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  std::atomic<int> runs = 0;
  ScreenServices with = services();
  with.convert_movies = [gate, &runs](extract::Reporter& report) -> core::Result<void> {
    ++runs;
    report.line("[1/2] a : 10 images");
    gate.wait();
    report.line("[2/2] b : 10 images");
    return {};
  };
  const fs::path assets = sample_->path() / "extracted/assets";
  fs::remove(launcher::movies_dir(assets) / launcher::MOVIES_DONE_MARKER);
  auto made = LauncherScreen::create(gpu_, assets, with, false);
  ASSERT_TRUE(made) << made.error().to_string();
  LauncherScreen& screen = **made;
  ASSERT_TRUE(screen.conversion) << "the movies of the sample are not converted";
  screen.tab = 2;
  for (int k = 0; k < 200 && !rendered("Cinématiques : 50 %"); ++k) {
    step(screen);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(rendered("Cinématiques : 50 %"));
  EXPECT_TRUE(rendered("en conversion"));
  screen.run_command(REIMPORT);
  EXPECT_EQ(screen.result, STAY) << "one job at a time on the same folders";
  EXPECT_EQ(status(screen), "Les cinématiques sont en conversion : réimportez une fois qu'elle est finie.");

  go.set_value();
  for (int k = 0; k < 400 && (screen.conversion || launcher::import_job_running()); ++k) {
    step(screen);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(screen.conversion);
  EXPECT_TRUE(screen.movies_done);
  EXPECT_EQ(status(screen), "Cinématiques converties.");
  EXPECT_EQ(runs, 1);
  step(screen);
  EXPECT_TRUE(rendered("converties"));
  screen.run_command(REIMPORT);
  EXPECT_EQ(screen.result, BACK_TO_IMPORT);

  // Converted once: the next screens neither convert again nor say so.
  auto again = LauncherScreen::create(gpu_, assets, with, false);
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_FALSE((*again)->conversion);
  EXPECT_TRUE((*again)->movies_done);
  for (int k = 0; k < 10; ++k) step(**again);
  EXPECT_EQ(status(**again), "");
  EXPECT_EQ(runs, 1);
  fs::remove(launcher::movies_dir(assets) / launcher::MOVIES_DONE_MARKER);
}

// The sprites of one texture in the last frame.
std::vector<gfx::SpriteDraw> drawn_with(const LauncherScreen& s, gfx::TexId tex) {
  std::vector<gfx::SpriteDraw> out;
  const gfx::GpuTexture* wanted = &s.textures.get(tex);
  for (const gfx::SpriteDraw& d : s.frame().sprites)
    if (d.texture == wanted) out.push_back(d);
  return out;
}

TEST_F(LauncherScreenTest, TheImportDonePageBurstsItsLogoWithGlintsOneAfterTheOther) {
  auto made = LauncherScreen::create(gpu_, sample_->path() / "extracted/assets", services(), true);
  ASSERT_TRUE(made) << made.error().to_string();
  LauncherScreen& screen = **made;
  ASSERT_TRUE(screen.logo);
  const float dt = 1.0f / 30.0f;
  // (time, glints shown, the widest glint in pixels at scale 1.25: 12 sin(π phase) units)
  for (const auto& [t, count, widest] : {std::tuple{0.3f, 0U, 0.0f}, std::tuple{1.2f, 2U, 15.0f},
                                         std::tuple{1.45f, 2U, 14.266f}, std::tuple{2.5f, 0U, 0.0f}}) {
    screen.intro_time = t - dt;
    step(screen);
    const auto glints = drawn_with(screen, screen.glint);
    EXPECT_EQ(glints.size(), count) << t;
    float most = 0;
    for (const auto& g : glints) most = std::max(most, g.rect[2]);
    EXPECT_NEAR(most, widest, 0.1f) << t;
    EXPECT_EQ(drawn_with(screen, *screen.logo).size(), t > 0.4f ? 1U : 0U) << t;
  }
}

TEST_F(LauncherScreenTest, ATinyWindowDrawsNoRectangleInsideOut) {
  auto screen = open();
  ASSERT_TRUE(screen);
  for (const auto& [w, h] : {std::pair{40U, 30U}, std::pair{1U, 1U}, std::pair{320U, 16U}}) {
    gpu_.surface = {w, h};
    step(*screen);
    for (const gfx::SpriteDraw& s : screen->frame().sprites) {
      EXPECT_GE(s.rect[2], 0.0f) << w << "x" << h;
      EXPECT_GE(s.rect[3], 0.0f) << w << "x" << h;
      for (const float v : s.rect) EXPECT_TRUE(std::isfinite(v));
    }
  }
}

TEST_F(LauncherScreenTest, EraseAsksFirstAndNoIsTheDefault) {
  save::set_slot(3);
  ASSERT_TRUE(save::write(test::full_save()));
  const fs::path journal = save::path();
  auto screen = open();
  ASSERT_TRUE(screen->slots[2]);
  screen->cursor[0] = 2;
  step(*screen, {Action::Confirm});
  ASSERT_TRUE(screen->dialog);
  for (int i = 0; i < 3; ++i) step(*screen, {Action::Down});
  EXPECT_EQ(screen->dialog->buttons[screen->dialog->cursor].code, with_slot(ASK_ERASE, 3));
  step(*screen, {Action::Confirm});
  ASSERT_TRUE(screen->dialog);
  EXPECT_NE(screen->dialog->text.find("Il sera perdu pour de bon."), std::string::npos);
  step(*screen, {Action::Confirm});  // "Non"
  EXPECT_FALSE(screen->dialog);
  EXPECT_TRUE(fs::exists(journal));

  step(*screen, {Action::Confirm});
  for (int i = 0; i < 3; ++i) step(*screen, {Action::Down});
  step(*screen, {Action::Confirm});
  step(*screen, {Action::Up});  // "Oui"
  step(*screen, {Action::Confirm});
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_FALSE(screen->slots[2]);
  EXPECT_EQ(status(*screen), "Journal 3 effacé.");

  // Erasing an empty slot does nothing.
  screen->run_command(with_slot(ERASE, 3));
  EXPECT_FALSE(screen->dialog);
}

TEST_F(LauncherScreenTest, AHandheldSaveIsImportedIntoTheChosenSlot) {
  const fs::path good = game_.path() / "ana.sav";
  // Revived on the sample's map M01, number 2.
  ASSERT_TRUE(core::write_file(good, test::one_hero_save().u16(0, 11476, 2).seal(0).build()));
  const fs::path bad = game_.path() / "zero.sav";
  ASSERT_TRUE(core::write_file(bad, std::vector<std::uint8_t>(0x10000, 0)));
  auto screen = open();
  screen->cursor[0] = 3;
  step(*screen, {Action::Confirm});
  step(*screen, {Action::Down});
  step(*screen, {Action::Confirm});  // "Importer une sauvegarde DS…"
  ASSERT_EQ(platform_->picks, std::vector<app::PickKind>{app::PickKind::DsSave});
  screen->run_command(with_slot(PICK_SAVE, 4));  // a second request while one is pending
  EXPECT_EQ(platform_->picks.size(), 1u);

  platform_->last_pick->put(app::PickedFile{"ana.sav", good, nullptr});
  step(*screen);
  ASSERT_FALSE(screen->dialog) << screen->dialog->text;
  ASSERT_TRUE(screen->slots[3]);
  EXPECT_EQ(screen->slots[3]->name, "Ana");
  EXPECT_EQ(status(*screen), "Sauvegarde de Ana importée dans le journal 4.");
  EXPECT_TRUE(fs::exists(save::path_of(4)));

  screen->run_command(with_slot(PICK_SAVE, 5));
  platform_->last_pick->put(app::PickedFile{"zero.sav", bad, nullptr});
  step(*screen);
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->title, "Importer une sauvegarde DS");
  EXPECT_EQ(screen->dialog->text, "Import impossible : aucune sauvegarde valide dans ce fichier");
  EXPECT_FALSE(screen->slots[4]);

  // The reason the screen gives in its own words follows the interface's language.
  screen->dialog.reset();
  config::apply_language(config::Language::builtin(config::Lang::En));
  screen->run_command(with_slot(PICK_SAVE, 5));
  platform_->last_pick->put(app::PickedFile{"zero.sav", bad, nullptr});
  step(*screen);
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->text, "Import failed: no valid save in this file");
  config::apply_language(config::Language::builtin(config::Lang::Fr));

  screen->dialog.reset();
  screen->run_command(with_slot(PICK_SAVE, 5));
  platform_->last_pick->put(app::PickCancelled{});
  step(*screen);
  EXPECT_FALSE(screen->dialog);
}

// Without a file dialog on the machine (neither zenity nor kdialog), the
// save's path is typed on the screen: the letters type (none acts), Backspace
// mends, Enter imports, Escape closes.
TEST_F(LauncherScreenTest, WithoutAFileDialogTheSavesPathIsTyped) {
  const fs::path good = game_.path() / "ana.sav";
  ASSERT_TRUE(core::write_file(good, test::one_hero_save().u16(0, 11476, 2).seal(0).build()));
  auto screen = open();
  const auto typing = [&](std::string_view text, bool backspace, CaptureInput keys = {}) {
    input::Input in{input::Bindings{}};
    in.add_text(text);
    if (backspace) in.key_event(input::Key::Backspace, true);
    in.press(Action::Down);  // what a typed letter bound to an action would do
    return screen->events(gpu_, in, keys, pointer_, 1.0f / 30.0f);
  };
  const auto ask = [&] {
    screen->run_command(with_slot(PICK_SAVE, 4));
    platform_->last_pick->put(core::Error("aucune boîte de dialogue de fichiers (installez zenity ou kdialog)"));
    step(*screen);
  };
  ask();
  ASSERT_TRUE(screen->dialog);
  ASSERT_TRUE(screen->typed_save);
  EXPECT_EQ(screen->dialog->text,
            "aucune boîte de dialogue de fichiers (installez zenity ou kdialog)\n"
            "Tapez le chemin de la sauvegarde, puis Entrée :\n_");
  typing(good.string().substr(0, 5), false);
  typing(good.string().substr(5) + "x", false);
  typing("", true);
  EXPECT_TRUE(screen->dialog->text.ends_with(good.string() + "_")) << screen->dialog->text;
  EXPECT_EQ(screen->cursor[0], 0u) << "typing moves nothing";
  typing("", false, CaptureInput{{"Enter"}, {}});
  EXPECT_FALSE(screen->typed_save);
  ASSERT_FALSE(screen->dialog) << screen->dialog->text;
  EXPECT_EQ(status(*screen), "Sauvegarde de Ana importée dans le journal 4.");
  ASSERT_TRUE(screen->slots[3]);

  ask();
  ASSERT_TRUE(screen->typed_save);
  typing("/nulle/part", false, CaptureInput{{"Escape"}, {}});
  EXPECT_FALSE(screen->dialog);
  EXPECT_FALSE(screen->typed_save);
}

TEST_F(LauncherScreenTest, BrokenJournalsEmptyOnlyTheirSlot) {
  ASSERT_TRUE(core::write_file(save::path_of(5), std::string_view("{ pas du json")));
  save::set_slot(6);
  ASSERT_TRUE(save::write(test::full_save()));
  auto screen = open();
  EXPECT_FALSE(screen->slots[4]);
  EXPECT_TRUE(screen->slots[5]);
  EXPECT_EQ(std::count_if(screen->slots.begin(), screen->slots.end(), [](const auto& s) { return s.has_value(); }), 1);
  EXPECT_EQ(std::count_if(screen->damaged.begin(), screen->damaged.end(), [](const auto& s) { return s.has_value(); }),
            1);
}

// A journal on a map the game files lack could not be continued: its slot
// is listed as damaged, with the reason, and not as a healthy adventure.
TEST_F(LauncherScreenTest, AJournalOnAMapTheGameLacksIsListedAsDamaged) {
  save::SaveData lost = test::full_save();
  lost.map = "Z99";
  save::set_slot(7);
  ASSERT_TRUE(save::write(lost));
  auto screen = open();
  EXPECT_FALSE(screen->slots[6]);
  ASSERT_TRUE(screen->damaged[6]);
  EXPECT_EQ(*screen->damaged[6], save::path_of(7).string() + " : Z99 : aucune archive de carte");
}

TEST_F(LauncherScreenTest, ADamagedJournalShowsWhyOffersEraseAndAsksBeforeANewGameReplacesIt) {
  const fs::path journal = save::path_of(5);
  ASSERT_TRUE(core::write_file(journal, std::string_view("{ pas du json")));
  auto screen = open();
  ASSERT_TRUE(screen->damaged[4]);
  const std::string why = *screen->damaged[4];
  EXPECT_TRUE(why.starts_with(journal.string() + " : ")) << why;

  // Its row says so, with its reason, never "Emplacement libre".
  screen->cursor[0] = 4;
  font_->rendered.clear();
  step(*screen);
  EXPECT_TRUE(rendered("Journal abîmé"));
  EXPECT_TRUE(std::ranges::any_of(font_->rendered, [&](const std::string& t) {
    return t.starts_with(journal.string().substr(0, 8));
  })) << "the reason on the row";

  // Its dialog: the reason, no continue, and erase.
  step(*screen, {Action::Confirm});
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->text, "Ce journal ne se lit plus : " + why);
  std::vector<std::uint16_t> codes;
  for (const auto& b : screen->dialog->buttons) codes.push_back(b.code);
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{with_slot(ASK_NEW_GAME, 5), with_slot(ASK_IMPORT, 5),
                                               with_slot(ASK_ERASE, 5), CANCEL}));

  // A new game over it asks first, "Non" highlighted: Confirm keeps the journal.
  step(*screen, {Action::Confirm});
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->text,
            "Commencer une nouvelle partie ici ? Le journal abîmé sera remplacé à la première sauvegarde.");
  EXPECT_EQ(screen->dialog->buttons[0].code, with_slot(NEW_GAME, 5));
  step(*screen, {Action::Confirm});
  EXPECT_FALSE(screen->dialog);
  EXPECT_EQ(screen->result, STAY);
  EXPECT_TRUE(fs::exists(journal));

  // Erase asks, then removes it: the slot is free.
  screen->run_command(with_slot(ASK_ERASE, 5));
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->text, "Effacer le journal abîmé ? Il sera perdu pour de bon.");
  screen->run_command(screen->dialog->buttons[0].code);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_FALSE(screen->damaged[4]);
  EXPECT_EQ(status(*screen), "Journal 5 effacé.");
}

TEST_F(LauncherScreenTest, AJournalThatBrokeSinceTheListStartsNoGame) {
  save::set_slot(6);
  ASSERT_TRUE(save::write(test::full_save()));
  save::set_slot(1);
  auto screen = open();
  ASSERT_TRUE(screen->slots[5]);
  ASSERT_TRUE(core::write_file(save::path_of(6), std::string_view("[")));
  screen->run_command(with_slot(CONTINUE, 6));
  EXPECT_EQ(screen->result, STAY) << "no game the player did not ask for";
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->title, "Journal 6");
  EXPECT_TRUE(screen->dialog->text.starts_with("Impossible de reprendre ce journal : " + save::path_of(6).string()))
      << screen->dialog->text;
  EXPECT_FALSE(screen->slots[5]);
  EXPECT_TRUE(screen->damaged[5]);
  EXPECT_EQ(save::slot(), 1) << "the journal slot is left as it was";
}

// A journal whose name fills it (a megabyte) lists as the others do: the name
// is read by its first characters, and its row draws it fitted.
TEST_F(LauncherScreenTest, AMegabyteNameIsReadShortAndDrawnFitted) {
  save::SaveData saved = test::full_save();
  saved.name = std::string(1'000'000, 'n');
  ASSERT_TRUE(core::write_file(save::path_of(3), save::serialize(saved)));
  ASSERT_LE(core::read_file(save::path_of(3)).value().size(), save::MAX_JOURNAL_BYTES);
  auto screen = open();
  ASSERT_TRUE(screen->slots[2]);
  EXPECT_EQ(screen->slots[2]->name, std::string(save::MAX_NAME_CHARS, 'n'));
  screen->cursor[0] = 2;
  font_->rendered.clear();
  step(*screen);
  std::size_t drawn = 0;
  for (const auto& t : font_->rendered) {
    if (t.find("nnn") == std::string::npos) continue;
    ++drawn;
    EXPECT_LE(t.size(), save::MAX_NAME_CHARS + std::string_view("…").size()) << t.substr(0, 80);
  }
  EXPECT_GE(drawn, 1u) << "the row and the status panel show the name";
}

// A name of the journal's longest, in letters an em and a half wide, stays inside
// the status panel (x 8 to 184 units at 640 × 480) whether the hero turns
// above it or his model did not load and the panel shows the summary; so does
// the title of an empty slot.
TEST_F(LauncherScreenTest, TheStatusPanelFitsALongNameAsTheRowsDo) {
  font_advance_ = 1.5f;
  save::SaveData saved = test::full_save();
  saved.name = std::string(save::MAX_NAME_CHARS, 'W');
  saved.look = field::Appearance::initial();
  ASSERT_TRUE(save::write(saved));
  auto screen = open();
  ASSERT_TRUE(screen->slots[0]);
  const float s = 1.25f;
  const auto inside_panel = [&](const char* what) {
    std::size_t texts = 0;
    for (const gfx::Sprite& sp : screen->sprites()) {
      // What starts at the panel's height left of the page (y from 148 to
      // 350, x below 192 units), but the backgrounds around the hero and the
      // panel's frame.
      const auto& frame = screen->skin.frame;
      if (sp.rect[0] >= 192 * s || sp.rect[1] < 148 * s - 0.5f || sp.rect[1] >= 350 * s || sp.tex == screen->shade ||
          sp.tex == screen->bottom_picture || (frame && std::ranges::find(*frame, sp.tex) != frame->end()))
        continue;
      if (sp.tex != screen->skin.white) ++texts;
      EXPECT_GE(sp.rect[0], 8 * s - 0.5f) << what << " at " << sp.rect[0] << ", " << sp.rect[1];
      EXPECT_LE(sp.rect[0] + sp.rect[2], 184 * s + 0.5f) << what << " at " << sp.rect[0] << ", " << sp.rect[1];
    }
    EXPECT_GE(texts, 1u) << what;
  };
  step(*screen);
  ASSERT_TRUE(screen->previews.contains(1) && screen->previews.at(1));
  inside_panel("under the hero");
  screen->previews[1] = std::nullopt;
  step(*screen);
  inside_panel("in the summary");
  step(*screen, {Action::Down});
  inside_panel("an empty slot's title");
}

// At 320 × 240 the tab names do not fit beside the picture: the tab bar runs
// over the whole width above it and every name is drawn whole, none cut; at
// 640 × 480 the bar stands beside the picture, from x 192 units, in five
// equal tabs.
TEST_F(LauncherScreenTest, TabNamesAreWholeAt320By240) {
  const auto tab_zones = [](const LauncherScreen& screen) {
    std::vector<TouchZone> out;
    for (const TouchZone& z : screen.zones)
      if (z.kind == ZONE_TAB) out.push_back(z);
    return out;
  };
  for (const config::Lang lang : {config::Lang::Fr, config::Lang::De}) {
    config::apply_language(config::Language::builtin(lang));
    gpu_.surface = {320, 240};
    auto screen = open();
    step(*screen);
    for (const std::string_view name : {"Journaux", "Touches", "Réglages", "Avancement", "Mods"}) {
      EXPECT_TRUE(rendered(config::tr(name))) << config::tr(name);
      for (const std::string& t : font_->rendered)
        EXPECT_FALSE(t.ends_with("…") && config::tr(name).starts_with(t.substr(0, t.size() - 3))) << t;
    }
    const auto zones = tab_zones(*screen);
    ASSERT_EQ(zones.size(), 5u);
    EXPECT_NEAR(zones.front().x, 16 * 0.625f, 0.5f) << "from the window's left";
    EXPECT_NEAR(zones.back().x + zones.back().w, 496 * 0.625f, 0.5f) << "to its right";

    gpu_.surface = {640, 480};
    screen = open();
    step(*screen);
    const auto wide = tab_zones(*screen);
    ASSERT_EQ(wide.size(), 5u);
    EXPECT_NEAR(wide.front().x, 200 * 1.25f, 0.5f) << "beside the picture";
    // Where the names fit them, five equal tabs, the current one's gold bar
    // from 10 units in, 12 units shorter than its tab.
    for (const TouchZone& z : wide) EXPECT_NEAR(z.w, wide.front().w, 0.01f) << z.index;
    const auto bar = std::find_if(screen->sprites().begin(), screen->sprites().end(), [](const gfx::Sprite& sp) {
      return sp.color == gfx::Color{1.0f, 0.68f, 0.16f, 1.0f};
    });
    ASSERT_NE(bar, screen->sprites().end());
    EXPECT_NEAR(bar->rect[0], wide.front().x + 10 * 1.25f, 0.5f);
    EXPECT_NEAR(bar->rect[2], wide.front().w - 12 * 1.25f, 0.5f);
  }
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

// The settings page's status panel: its labels at x0, each of the six
// values at x0 + 0.45 tw, whatever the labels' lengths (scale 1.25 at 640 × 480).
TEST_F(LauncherScreenTest, TheSettingsPanelPutsItsValuesAtFortyFivePerCent) {
  gpu_.surface = {640, 480};
  auto screen = open();
  screen->tab = 2;
  step(*screen);
  constexpr float k = 1.25f;
  const auto& sprites = screen->sprites();
  // The panel's backdrop, one unit inside its frame, beside the page (x < 240).
  const auto panel = std::find_if(sprites.begin(), sprites.end(), [](const gfx::Sprite& sp) {
    return sp.color == gfx::Color{0, 0, 0.03f, 0.92f} && sp.rect[0] < 240 && sp.rect[1] > 150 && sp.rect[1] < 420;
  });
  ASSERT_NE(panel, sprites.end());
  const float x0 = panel->rect[0] + 9 * k;
  const float tw = panel->rect[2] + 2 * k - 20 * k;
  std::size_t labels = 0;
  std::size_t values = 0;
  for (const gfx::Sprite& sp : sprites) {
    if (sp.rect[1] < panel->rect[1] || sp.rect[1] > panel->rect[1] + panel->rect[3]) continue;
    labels += std::abs(sp.rect[0] - x0) <= 1.0f;
    values += std::abs(sp.rect[0] - (x0 + 0.45f * tw)) <= 1.0f;
  }
  EXPECT_EQ(values, 6u);
  EXPECT_GE(labels, 6u);
}

// At 640 × 480 (scale 1.25) the page runs from x 192 to 504: its middle m is
// 348, k is 126, and the values sit centred between m + 14 and m + k + 10,
// whatever their length ("Non" and "Automatique" share one centre, 423).
TEST_F(LauncherScreenTest, SettingValuesAreCentredInTheirArea) {
  auto screen = open();
  screen->tab = 2;
  step(*screen);
  constexpr float s = 1.25f;
  std::vector<gfx::Sprite> values;
  for (const gfx::Sprite& sp : screen->sprites())
    if (sp.tex != screen->skin.white && sp.rect[1] > 38 * s && sp.rect[0] >= (348 + 14) * s - 1 &&
        sp.rect[0] < (348 + 126 + 10) * s)
      values.push_back(sp);
  std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.rect[1] < b.rect[1]; });
  ASSERT_GE(values.size(), 4u);
  // Rows 2 and 3: "Non" (3 code points) and "Automatique" (11), the fake
  // font's width being the same for each code point.
  const float left_non = values[2].rect[0], left_auto = values[3].rect[0];
  const float per_point = 2 * (left_non - left_auto) / (11 - 3);
  ASSERT_GT(per_point, 0.0f);
  EXPECT_NEAR(left_non + 3 * per_point / 2, 423 * s, 1.0f);
  EXPECT_NEAR(left_auto + 11 * per_point / 2, 423 * s, 1.0f);
}

// LUMO_SAVE naming what is no file of its own (a FIFO, a folder, a device,
// a link to one) gives a damaged slot at once: nothing waits for a writer or
// reads without end.
TEST_F(LauncherScreenTest, WhatIsNoRegularFileIsADamagedSlot) {
  const fs::path fifo = fs::absolute("journal.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory("journal.dir");
  fs::create_symlink("/dev/zero", "journal.zero");
  for (const fs::path& path :
       {fifo, fs::absolute("journal.dir"), fs::path("/dev/zero"), fs::absolute("journal.zero")}) {
    ASSERT_EQ(::setenv("LUMO_SAVE", path.c_str(), 1), 0);
    auto screen = open();
    ::unsetenv("LUMO_SAVE");
    ASSERT_TRUE(screen);
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
      EXPECT_FALSE(screen->slots[i]) << path;
      ASSERT_TRUE(screen->damaged[i]) << path;
      EXPECT_EQ(*screen->damaged[i], path.string() + " : pas un fichier ordinaire");
    }
    font_->rendered.clear();
    step(*screen);
    EXPECT_TRUE(rendered("Journal abîmé")) << path;
  }
}

TEST_F(LauncherScreenTest, ATranslationPackInModsSwitchesTheTexts) {
  game_.pack("testois", R"({"name": "Testois", "base": "en"})", R"({"Journaux": "Carnets", "Langue": "Parlure"})");
  auto screen = open();
  step(*screen, {Action::CameraRight});
  step(*screen, {Action::CameraRight});
  ASSERT_EQ(screen->tab, 2);
  for (int i = 0; i < 5; ++i) step(*screen, {Action::Down});
  ASSERT_EQ(screen->cursor[2], 5u);
  // Automatic, the five built-in languages, then the pack.
  for (int i = 0; i < 7 && setting_value(*screen, 5) != "Testois"; ++i) step(*screen, {Action::Right});
  EXPECT_EQ(setting_value(*screen, 5), "Testois");
  step(*screen);
  EXPECT_TRUE(rendered("Carnets"));
  EXPECT_TRUE(rendered("Parlure"));
  EXPECT_EQ(config::Settings::load().language, config::Language::pack("testois"));
}

// Each page of the screen and its status panel with the interface in English:
// no French text of the interface is left; the pad's buttons and the keys
// have English names.
TEST_F(LauncherScreenTest, EveryPageSpeaksEnglishInEnglish) {
  config::apply_language(config::Language::builtin(config::Lang::En));
  auto screen = open();
  screen->slots[1].reset();
  screen->damaged[1] = "saves/journal2.json : EOF while parsing";
  const struct {
    std::uint8_t tab;
    std::size_t row;
    std::vector<std::string> english;
  } pages[] = {
      {0, 0, {"Empty slot", "New game or DS save", "Journals"}},
      {0, 1, {"Damaged journal"}},
      {1, 0, {"Action", "Keyboard", "Croix haut", "Up arrow, W", "Keyboard: QWERTY"}},
      {1, 4, {"A (bas)", "Confirm (A)"}},
      {2, 0, {"Volume", "Window size", "Version", "Game folder"}},
      {3, 0, {}},
      {4, 0, {}},
  };
  for (const auto& p : pages) {
    screen->tab = p.tab;
    screen->cursor[p.tab] = p.row;
    screen->textures.forget_texts(gpu_);  // every text drawn is rendered anew
    font_->rendered.clear();
    step(*screen);
    ASSERT_FALSE(font_->rendered.empty()) << +p.tab;
    for (const auto& [text, key] : test::french_left(font_->rendered))
      ADD_FAILURE() << "tab " << +p.tab << ": \"" << text << "\" is \"" << key << "\"";
    for (const std::string& want : p.english) EXPECT_TRUE(rendered(want)) << "tab " << +p.tab << ": " << want;
  }
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

// The hint bar names each action's key and pad button together; in a bar
// too narrow for the pairs (the key page's five hints at 320 × 240), the
// device in use alone.
TEST_F(LauncherScreenTest, TheHintBarGivesTheKeyAndTheButtonWhereTheyFit) {
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  for (const auto& [w, h, pair] : {std::tuple{640u, 480u, true}, std::tuple{320u, 240u, false}}) {
    gpu_.surface = {w, h};
    auto screen = open();
    screen->tab = 1;
    screen->tabs_focused = false;
    screen->textures.forget_texts(gpu_);
    font_->rendered.clear();
    step(*screen);
    if (pair) {
      EXPECT_TRUE(
          rendered("Entr\xC3\xA9"
                   "e/A"));
      EXPECT_TRUE(
          rendered("\xC3\x89"
                   "chap/B"));
      EXPECT_TRUE(rendered("A/LB E/RB"));
    }
    EXPECT_EQ(rendered("A E"), !pair) << w;  // the keyboard's names alone, on the AZERTY labels of a French interface
  }
}

// At 320 × 240 (scale 0.625, texts of one pixel size a line 19.2 units
// high) every page keeps its texts inside the window, and a damaged journal's
// reason, one long word, stays inside the status panel (x 8 to 184 units).
TEST_F(LauncherScreenTest, At320By240TheTextsStayInsideTheWindow) {
  gpu_.surface = {320, 240};
  config::apply_language(config::Language::builtin(config::Lang::En));
  auto screen = open();
  screen->slots[0].reset();
  screen->damaged[0] = "/home/" + std::string(120, 'a') + "/saves/journal1.json : key must be a string at line 1";
  for (std::uint8_t tab = 0; tab < 5; ++tab) {
    screen->tab = tab;
    step(*screen);
    for (const gfx::Sprite& sp : screen->sprites()) {
      EXPECT_GE(sp.rect[0], -0.5f) << tab;
      EXPECT_GE(sp.rect[1], -0.5f) << tab;
      EXPECT_LE(sp.rect[0] + sp.rect[2], 320.5f) << tab;
      EXPECT_LE(sp.rect[1] + sp.rect[3], 240.5f) << tab;
    }
    if (tab != 0) continue;
    const float x0 = std::round(18 * 0.625f);
    std::size_t lines = 0;
    for (const gfx::Sprite& sp : screen->sprites()) {
      if (sp.rect[0] != x0 || sp.tex == screen->skin.white) continue;
      ++lines;
      EXPECT_LE(sp.rect[0] + sp.rect[2], 184 * 0.625f + 0.5f) << "the reason's lines stay in the panel";
    }
    EXPECT_GE(lines, 2U);
  }
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

TEST_F(LauncherScreenTest, GermanSettingLabelsStayInTheirColumn) {
  // 640 × 480: scale 1.25, the page from x 192 to 504 in layout units, the
  // value rows' left arrows at its middle (348), labels from x 210.
  config::apply_language(config::Language::builtin(config::Lang::De));
  font_advance_ = 0.7f;  // as wide as the game's own letters
  auto screen = open();
  screen->tab = 2;
  step(*screen);
  const float s = 1.25f;
  std::vector<gfx::Sprite> labels;
  for (const gfx::Sprite& sp : screen->sprites())
    if (sp.rect[0] == std::round((192 + 18) * s) && sp.tex != screen->skin.white) labels.push_back(sp);
  ASSERT_EQ(labels.size(), SETTING_ROWS);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const float end = labels[i].rect[0] + labels[i].rect[2];
    EXPECT_LE(end, (i <= 8 ? 348.0f : 504.0f - 18) * s) << i;
  }
  // The status panel beside the page (x 8, 176 wide): its six labels end
  // before their values, which start at 45 % of its text width.
  std::vector<gfx::Sprite> panel;
  for (const gfx::Sprite& sp : screen->sprites())
    if (sp.rect[0] == std::round(18 * s) && sp.tex != screen->skin.white) panel.push_back(sp);
  ASSERT_GE(panel.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_LE(panel[i].rect[0] + panel[i].rect[2], (18 + 0.45f * 156) * s) << i;
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

// The game folder in a panel far too narrow for it: cut from its start, "…"
// first, until the shown text holds four code points.
TEST_F(LauncherScreenTest, TheGameFolderIsCutToFourShownCharacters) {
  font_advance_ = 20.0f;  // no letter fits the panel
  auto screen = open();
  screen->tab = 2;
  screen->textures.forget_texts(gpu_);
  font_->rendered.clear();
  step(*screen);
  const std::string folder = fs::current_path().string();
  ASSERT_GT(folder.size(), 4U);
  EXPECT_TRUE(rendered("…" + folder.substr(folder.size() - 3))) << folder;
  EXPECT_FALSE(rendered("…" + folder.substr(folder.size() - 4)));
}

TEST_F(LauncherScreenTest, QuitAsksThenGivesNineOnceTheVeilIsBlack) {
  auto screen = open();
  step(*screen, {Action::Up});  // the tab bar
  EXPECT_TRUE(screen->tabs_focused);
  step(*screen, {Action::Cancel});
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->text, "Quitter Lumora ?");
  step(*screen, {Action::Up});
  EXPECT_EQ(step(*screen, {Action::Confirm}), STAY);
  EXPECT_EQ(screen->result, QUIT);
  EXPECT_EQ(until_code(*screen), QUIT);
}

// The player's Yes to an install or a restart is a request like the search:
// its failure is said on the screen.
TEST_F(LauncherScreenTest, AnInstallOrARestartThatFailsAfterTheYesIsSaid) {
  using State = app::UpdateStatus::State;
  auto screen = open();
  screen->tab = 2;
  screen->cursor[2] = 9;  // "Rechercher une mise à jour"
  step(*screen, {Action::Confirm});
  ASSERT_EQ(platform_->checks, 1);
  auto available = app::UpdateStatus::in(State::Available);
  available.release = {"2.1.0", "https://exemple.test/v2.1.0", "https://exemple.test/p.zip", 600};
  platform_->last_check->set(available);
  step(*screen);
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->text, "La version 2.1.0 est disponible (vous avez la 2.0.557). L'installer maintenant ?");
  step(*screen, {Action::Up});
  step(*screen, {Action::Confirm});  // "Oui"
  EXPECT_EQ(platform_->installs, 1);
  step(*screen);
  EXPECT_EQ(status(*screen), "Mise à jour : pas de mise à jour ici");

  screen->status.reset();
  platform_->last_check->set(available);
  screen->updates->start_update_check();
  platform_->last_check->set(available);
  platform_->install->set(app::UpdateStatus::in(State::Installed));
  screen->run_command(INSTALL);
  step(*screen);
  ASSERT_TRUE(screen->dialog);
  EXPECT_EQ(screen->dialog->text, "Redémarrer le jeu pour finir la mise à jour ?");
  screen->dialog.reset();
  screen->run_command(RESTART);
  EXPECT_EQ(platform_->restarts, 1);
  step(*screen);
  EXPECT_EQ(status(*screen), "Mise à jour : redémarrage impossible");
}

TEST_F(LauncherScreenTest, ClicksHitTheZonesOfTheLastFrame) {
  auto screen = open();
  step(*screen);
  const auto zone = std::find_if(screen->zones.begin(), screen->zones.end(),
                                 [](const TouchZone& z) { return z.kind == ZONE_TAB && z.index == 1; });
  ASSERT_NE(zone, screen->zones.end());
  pointer_.click = true;
  pointer_.click_pos = {zone->x + zone->w / 2, zone->y + zone->h / 2};
  // The frame's keys count after its click: Down goes on from the page the click chose.
  step(*screen, {Action::Down});
  EXPECT_EQ(screen->tab, 1);
  EXPECT_EQ(screen->cursor[1], 1U);

  // A click beside an open dialog closes it; on a button it runs it.
  screen->tab = 0;
  screen->dialog = yes_no_dialog("Quitter", "Quitter Lumora ?", QUIT_GAME);
  step(*screen);
  pointer_.click = true;
  pointer_.click_pos = {1, 1};
  step(*screen);
  EXPECT_FALSE(screen->dialog);
  screen->dialog = yes_no_dialog("Quitter", "Quitter Lumora ?", QUIT_GAME);
  step(*screen);
  const auto yes = std::find_if(screen->zones.begin(), screen->zones.end(),
                                [](const TouchZone& z) { return z.kind == ZONE_BUTTON && z.index == 0; });
  ASSERT_NE(yes, screen->zones.end());
  pointer_.click = true;
  pointer_.click_pos = {yes->x + 2, yes->y + 2};
  step(*screen);
  EXPECT_EQ(screen->result, QUIT);

  // The wheel stays within the list.
  screen->result = STAY;
  pointer_.wheel = -50;
  step(*screen);
  EXPECT_EQ(screen->cursor[0], 8u);
  pointer_.wheel = 50;
  step(*screen);
  EXPECT_EQ(screen->cursor[0], 0u);
}

TEST_F(LauncherScreenTest, KeyBindingsAreCapturedClearedAndKept) {
  auto screen = open();
  screen->tab = 1;
  screen->cursor[1] = 4;  // Confirm
  step(*screen, {Action::Run});
  EXPECT_EQ(status(*screen), "Valider (A) garde au moins une touche du clavier : remplacez-la plutôt.");
  EXPECT_FALSE(screen->controls.keys_for("Confirm").empty());

  step(*screen, {Action::Confirm});
  EXPECT_EQ(screen->capture.state, CaptureState::Replace);
  step(*screen, {}, CaptureInput{{"KeyK"}, {}});
  EXPECT_EQ(screen->capture.state, CaptureState::None);
  EXPECT_EQ(std::vector<std::string>(screen->controls.keys_for("Confirm").begin(),
                                     screen->controls.keys_for("Confirm").end()),
            std::vector<std::string>{"KeyK"});
  EXPECT_EQ(config::Controls::load().keys_for("Confirm").front(), "KeyK");

  // A capture that sees nothing for 8 seconds ends without change.
  step(*screen, {Action::Menu});
  EXPECT_EQ(screen->capture.state, CaptureState::Add);
  for (int i = 0; i < 8 * 30 + 2; ++i) step(*screen);
  EXPECT_EQ(screen->capture.state, CaptureState::None);
  EXPECT_EQ(screen->controls.keys_for("Confirm").size(), 1u);
}

// The launcher window and the launcher screen label keys by one layout, the
// interface's (AZERTY in French) until the player switches it in either,
// which then holds for both.
TEST_F(LauncherScreenTest, BothLaunchersLabelKeysByOneLayout) {
  const launcher::Launcher window{
      launcher::LauncherContext{platform_, game_.path() / "build/extracted/assets", {}, {}, {}}, config::Settings{},
      config::Controls::default_controls()};
  auto screen = open();
  screen->tab = 1;
  screen->cursor[1] = 14;  // "Clavier : …"
  step(*screen);
  EXPECT_TRUE(window.azerty());
  EXPECT_TRUE(rendered("Clavier : AZERTY"));
  step(*screen, {Action::Confirm});
  EXPECT_FALSE(window.azerty()) << "switched on the screen, switched in the window";
  EXPECT_TRUE(rendered("Clavier : QWERTY"));
}

TEST_F(LauncherScreenTest, DirectionsRepeatAfterADelay) {
  auto screen = open();
  input::Input in{input::Bindings{}};
  std::vector<int> hits;
  for (int f = 0; f < 100; ++f) {
    if (f == 0) {
      in.press(Action::Down);
    } else {
      in.hold(Action::Down);
    }
    if (screen->key_repeat(in, Action::Down, 0.01f)) hits.push_back(f);
    in.end_frame();
  }
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(hits[0], 0);
  EXPECT_NEAR(hits[1], 38, 1);
  EXPECT_NEAR(hits[2] - hits[1], 7, 1);
  EXPECT_NEAR(static_cast<double>(hits.size()), 10, 1);
}

TEST_F(LauncherScreenTest, ResetSettingsGoesBackToAWindow) {
  config::test::GameFolder::system_languages({"fr-FR"});  // the reset follows the system's language
  std::vector<std::string> calls;
  auto s = services();
  s.resize_window = [&](std::uint32_t w, std::uint32_t h) { calls.push_back(fmt::format("size {}x{}", w, h)); };
  s.set_fullscreen = [&](bool on) { calls.push_back(fmt::format("full {}", on)); };
  auto screen = LauncherScreen::create(gpu_, sample_->path() / "extracted/assets", s, false);
  ASSERT_TRUE(screen);
  (*screen)->settings.fullscreen = true;
  (*screen)->settings.width = 800;
  (*screen)->run_command(RESET_SETTINGS);
  EXPECT_EQ(calls, (std::vector<std::string>{"full false", "size 1280x960"}));
  EXPECT_EQ((*screen)->status->first, "Réglages par défaut rétablis.");
  EXPECT_EQ(config::Settings::load(), config::Settings::default_settings());
}

}  // namespace
}  // namespace lumo::launcher_screen
