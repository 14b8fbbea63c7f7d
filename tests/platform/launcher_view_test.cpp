// The launcher window drawn by ImGui without a back-end: every page state lays
// out without breaking the GUI's stacks, and the fonts hold the glyphs used.
#include "platform/launcher_view.hpp"

#include <chrono>
#include <string_view>
#include <thread>

#include <SDL.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "config/language.hpp"
#include "config/language_mod.hpp"
#include "config/settings.hpp"
#include "core/file.hpp"
#include "platform/launcher_input.hpp"
#include "support/fake_platform.hpp"
#include "support/sample_rom.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

launcher::LauncherInput dropping(std::vector<std::filesystem::path> files) {
  launcher::LauncherInput in;
  in.dropped = std::move(files);
  return in;
}

class HeadlessGui : public ::testing::Test {
 protected:
  HeadlessGui() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    fonts = add_launcher_fonts(io);
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessGui() override { ImGui::DestroyContext(); }

  void frame(launcher::Launcher& model, float height = 720.0f) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, height);
    io.DeltaTime = 1.0f / 60.0f;
    launcher::LauncherInput in;
    in.window_height = height;
    model.update(in);
    ImGui::NewFrame();
    draw_launcher(model, fonts);
    ImGui::Render();
  }

  // The texts that one frame of the window writes, as ImGui logs them (to
  // the clipboard, which hands them over when the window ends).
  std::string texts_of_frame(launcher::Launcher& model) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60.0f;
    std::string text;
    io.ClipboardUserData = &text;
    io.SetClipboardTextFn = [](void* to, const char* logged) { *static_cast<std::string*>(to) = logged; };
    model.update(launcher::LauncherInput{});
    ImGui::NewFrame();
    ImGui::LogToClipboard();
    draw_launcher(model, fonts);
    ImGui::Render();
    io.SetClipboardTextFn = nullptr;
    io.ClipboardUserData = nullptr;
    return text;
  }

  LauncherFonts fonts;
  test::TempDir dir;
  std::shared_ptr<test::FakePlatform> platform = std::make_shared<test::FakePlatform>();
};

TEST_F(HeadlessGui, DrawsTheImportPageInEveryStateAndEveryTab) {
  launcher::Launcher model(launcher::LauncherContext{platform, dir / "build/extracted/assets", {}, {}, {}},
                           config::Settings{}, config::Controls::default_controls());
  frame(model);
  frame(model, 480.0f);  // compact: no drop zone
  model.update(dropping({dir / "absent.nds"}));
  frame(model);
  EXPECT_TRUE(model.error());
  model.select_tab(launcher::Tab::Roadmap);
  frame(model);  // no roadmap: the one message
  model.set_roadmap(launcher::parse_progress(launcher::builtin_progress()).value());
  for (auto tab : {launcher::Tab::Keys, launcher::Tab::Settings, launcher::Tab::Roadmap, launcher::Tab::Installation}) {
    model.select_tab(tab);
    if (tab == launcher::Tab::Keys) model.start_capture({launcher::Device::Gamepad, 3}, {});
    if (tab == launcher::Tab::Settings) model.start_update_check();  // the fake's check stays running
    frame(model);
  }
  // A file that is no image: the job runs, then fails with the log open.
  ASSERT_TRUE(core::write_file(dir / "bad.nds", std::string_view("pas une ROM")));
  model.update(dropping({dir / "bad.nds"}));
  ASSERT_TRUE(model.import_snapshot());
  while (model.import_snapshot()->running) frame(model);
  frame(model);
  EXPECT_TRUE(model.import_snapshot()->failed());
  if (fonts.small != nullptr) {
    EXPECT_NE(fonts.small->FindGlyphNoFallback(0x2714), nullptr);
    EXPECT_NE(fonts.small->FindGlyphNoFallback(0x2716), nullptr);
    EXPECT_NE(fonts.body->FindGlyphNoFallback(0x2026), nullptr);
  }
}

// The height the page's column reached in the last frame.
float column_height() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("/colonne_") != std::string_view::npos) return w->ContentSize.y;
  }
  return 0.0f;
}

// A folder of its own as the working folder, where the settings are saved.
struct InFolder {
  explicit InFolder(const std::filesystem::path& dir) : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
};

TEST_F(HeadlessGui, TheSettingsPageHidesTheWindowRowsOffDesktopAndSavesNothingUntouched) {
  const InFolder here(dir.path());
  config::Settings odd;
  odd.volume = 99;  // beyond the slider, and sizes beyond the typed fields
  odd.width = 9000;
  odd.height = 100;
  const auto height_on = [&](bool desktop) {
    platform->desktop = desktop;
    launcher::Launcher model(launcher::LauncherContext{platform, "build/extracted/assets", {}, {}, {}}, odd,
                             config::Controls::default_controls());
    model.select_tab(launcher::Tab::Settings);
    for (int i = 0; i < 3; ++i) frame(model);
    // Drawing alone changes nothing: the stored values stay as they were, unsaved.
    EXPECT_EQ(model.settings(), odd);
    EXPECT_FALSE(model.take_fonts_reset());
    return column_height();
  };
  const float desktop = height_on(true);
  const float handheld = height_on(false);
  EXPECT_GT(handheld, 0.0f);
  EXPECT_GT(desktop - handheld, 2 * ImGui::GetFrameHeight());  // the size and full-screen rows
  EXPECT_FALSE(std::filesystem::exists(config::SETTINGS_PATH));
}

// The title, the headings, the primary buttons, the big percentage and the
// table heads are strong: drawn in the bold face; the other texts are not.
TEST_F(HeadlessGui, StrongTextsAreDrawnInTheBoldFace) {
  if (!std::filesystem::is_regular_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"))
    GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  const auto bold = [](const ImFont* f) {
    return f != nullptr && std::string_view(f->GetDebugName()).starts_with("DejaVuSans-Bold.ttf");
  };
  for (const ImFont* f : {fonts.title, fonts.button, fonts.heading, fonts.lead, fonts.huge, fonts.strong})
    EXPECT_TRUE(bold(f)) << (f != nullptr ? f->GetDebugName() : "none");
  for (const ImFont* f : {fonts.body, fonts.small, fonts.label})
    EXPECT_FALSE(bold(f)) << (f != nullptr ? f->GetDebugName() : "none");
}

TEST_F(HeadlessGui, TheTranslationPacksFontIsMergedOnlyWhenFreeTypeReadsIt) {
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::is_regular_file(dejavu)) GTEST_SKIP() << "DejaVu is not installed";
  const InFolder here(dir.path());
  const auto pack = dir / config::LANG_MODS_DIR / "cyrillique";
  std::filesystem::create_directories(pack);
  ASSERT_TRUE(core::write_file(pack / "language.json",
                               std::string_view(R"({"name": "Cyrillique", "base": "fr", "font": "font.ttf"})")));
  // Whether the body font has the letter; with `every_size`, every
  // proportional size too (the tabs, buttons and headings are not body text).
  const auto body_has = [&](ImWchar c, bool every_size = false) {
    ImGui::DestroyContext();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    fonts = add_launcher_fonts(io);
    EXPECT_TRUE(io.Fonts->Build());
    if (!every_size) return fonts.body->FindGlyphNoFallback(c) != nullptr;
    for (ImFont* f :
         {fonts.body, fonts.small, fonts.label, fonts.button, fonts.heading, fonts.lead, fonts.title, fonts.huge})
      if (f == nullptr || f->FindGlyphNoFallback(c) == nullptr) return false;
    return true;
  };
  constexpr ImWchar ZHE = 0x0416;  // in DejaVu, outside the window's own ranges
  EXPECT_FALSE(body_has(ZHE));
  // A font file that is no font: left out, the window's fonts as they are.
  ASSERT_TRUE(core::write_file(pack / "font.ttf", std::string_view("pas une police")));
  ASSERT_TRUE(config::set_language_mod("cyrillique"));
  EXPECT_FALSE(body_has(ZHE));
  std::filesystem::copy_file(dejavu, pack / "font.ttf", std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(body_has(ZHE));
  EXPECT_TRUE(body_has(ZHE, true)) << "every size of the window's text takes the pack's letters";
  EXPECT_NE(fonts.body->FindGlyphNoFallback(0x00E9), nullptr);  // é, from the window's own font
  config::set_language_mod(std::nullopt);
}

TEST_F(HeadlessGui, WithoutAFileDialogTheTypedPathImportsTheSampleImage) {
  // The platform answers the pick with the error of a machine without zenity
  // or kdialog; the typed line then takes the keyboard, and the path typed
  // there, with Enter, imports the image into the game folder.
  const InFolder here(dir.path());
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  const std::filesystem::path image = dir / "ma rom.nds";
  ASSERT_TRUE(core::write_file(image, test::sample_rom()));
  launcher::Launcher model(launcher::LauncherContext{platform, "build/extracted/assets", {}, {}, {}},
                           config::Settings{}, config::Controls::default_controls());
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Enter] = 13;
  frame(model);
  model.request_pick();
  ASSERT_TRUE(platform->last_pick);
  platform->last_pick->put(core::Error("aucune boîte de dialogue de fichiers (installez zenity ou kdialog)"));
  frame(model);  // the answer: the error in the footer, the keyboard to the typed line
  EXPECT_EQ(model.error(), "aucune boîte de dialogue de fichiers (installez zenity ou kdialog)");
  frame(model);
  io.AddInputCharactersUTF8(fmt::format("  \"{}\" ", image.string()).c_str());
  frame(model);
  EXPECT_EQ(model.typed_path(), fmt::format("  \"{}\" ", image.string()));
  EXPECT_FALSE(model.import_snapshot()) << "typing alone imports nothing";
  io.KeysDown[13] = true;
  frame(model);
  io.KeysDown[13] = false;
  frame(model);
  ASSERT_TRUE(model.import_snapshot()) << "Enter imports the typed path";
  EXPECT_EQ(model.rom(), image);
  launcher::LauncherResult result = launcher::LauncherResult::Stay;
  for (int i = 0; i < 20000 && result == launcher::LauncherResult::Stay; ++i) {
    frame(model);
    result = model.take_result();
    if (result == launcher::LauncherResult::Stay) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(result, launcher::LauncherResult::Imported);
  EXPECT_TRUE(config::has_extracted_data("build/extracted/assets"));
}

// The import's log opens by itself when the job fails; the player may close
// it then, and it stays closed.
TEST_F(HeadlessGui, TheFailedImportsLogOpensAndThePlayerMayCloseIt) {
  launcher::Launcher model(launcher::LauncherContext{platform, dir / "build/extracted/assets", {}, {}, {}},
                           config::Settings{}, config::Controls::default_controls());
  ASSERT_TRUE(core::write_file(dir / "bad.nds", std::string_view("pas une ROM")));
  model.update(dropping({dir / "bad.nds"}));
  ASSERT_TRUE(model.import_snapshot());
  while (model.import_snapshot()->running) frame(model);
  frame(model);
  ASSERT_TRUE(model.import_snapshot()->failed());
  // The log's one line names the file; nothing else of the page does.
  EXPECT_NE(texts_of_frame(model).find("bad.nds"), std::string::npos) << "open after the failure";
  ImGuiWindow* card = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    const std::string_view name(w->Name);
    if (name.substr(name.rfind('/') + 1).starts_with("carte_")) card = w;
  }
  ASSERT_NE(card, nullptr);
  card->StateStorage.SetInt(ImHashStr("###journal", 0, card->ID), 0);  // as a click on its header leaves it
  frame(model);
  EXPECT_EQ(texts_of_frame(model).find("bad.nds"), std::string::npos) << "closed by the player";
}

TEST_F(HeadlessGui, ARoadmapSectionStaysOpenAcrossALanguageChange) {
  // The first domain's section opened, as a click leaves it; then the
  // interface speaks English, its header reads otherwise, and it stays open.
  const InFolder here(dir.path());
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  launcher::Launcher model(launcher::LauncherContext{platform, "build/extracted/assets", {}, {}, {}},
                           config::Settings{}, config::Controls::default_controls());
  const auto roadmap = launcher::parse_progress(launcher::builtin_progress()).value();
  model.set_roadmap(roadmap);
  model.select_tab(launcher::Tab::Roadmap);
  frame(model);
  ImGuiWindow* list = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string_view(w->Name).find("/domaines_") != std::string_view::npos) list = w;
  ASSERT_NE(list, nullptr);
  const std::string& domain = roadmap.domains.front().name;
  const ImGuiID id = ImHashStr(ROADMAP_SECTION_ID, 0, ImHashStr(domain.c_str(), 0, list->ID));
  list->StateStorage.SetInt(id, 1);
  const std::string first_item = roadmap.domains.front().items.front().name;
  EXPECT_NE(texts_of_frame(model).find(first_item), std::string::npos) << "open in French";
  config::apply_language(config::Language::builtin(config::Lang::En));
  const std::string english(launcher::roadmap_label(first_item));
  ASSERT_NE(english, first_item);
  EXPECT_NE(texts_of_frame(model).find(english), std::string::npos) << "still open in English";
  config::apply_language(config::Language::builtin(config::Lang::Fr));
}

TEST_F(HeadlessGui, TheSettingsTabNamesTheGameFolder) {
  // The working folder, where saves/, mods/ and build/ are: the settings tab's
  // line reads it whole, not a part of the assets folder's path.
  const InFolder here(dir.path());
  config::apply_language(config::Language::builtin(config::Lang::Fr));
  launcher::Launcher model(launcher::LauncherContext{platform, "build/extracted/assets", {}, {}, {}},
                           config::Settings{}, config::Controls::default_controls());
  model.select_tab(launcher::Tab::Settings);
  frame(model);
  const std::string shown = texts_of_frame(model);
  EXPECT_NE(shown.find("Dossier du jeu : " + std::filesystem::current_path().string()), std::string::npos) << shown;
}

TEST(LauncherInputCollector, HandsOverTheFramesKeysAndDrops) {
  LauncherInputCollector collector;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_EQUALS;
  collector.handle_event(key);
  key.key.repeat = 1;  // a held key repeating is no new press
  collector.handle_event(key);
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup("/tmp/rom.nds");
  collector.handle_event(drop);
  const auto input = collector.take(nullptr, 600.0f);
  EXPECT_EQ(input.keys_down, std::vector<input::Key>{input::Key::Equal});
  EXPECT_EQ(input.dropped, std::vector<std::filesystem::path>{"/tmp/rom.nds"});
  EXPECT_EQ(input.window_height, 600.0f);
  EXPECT_FALSE(input.gamepads);
  EXPECT_TRUE(collector.take(nullptr, 600.0f).keys_down.empty());
}

}  // namespace
}  // namespace lumo::platform
