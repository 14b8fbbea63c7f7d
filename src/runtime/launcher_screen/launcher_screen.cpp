/*
 * Runs the launcher's tabbed screen: create loads what it shows and starts the background work,
 * and events then does one frame at a time. Each frame advances the timers, polls the pending
 * jobs, hands input to a single handler (intro, key capture, typed path or launcher_input) and
 * draws. Dialog buttons end in run_command, whose codes pack a command with a journal number. A
 * command that leaves the screen sets result; launcher_input then ignores input while the picture
 * fades, and events returns the code once it is black.
 */
#include "runtime/launcher_screen/launcher_screen.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "core/checked.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/gfx/diagrams.hpp"
#include "runtime/gfx/ui_pictures.hpp"
#include "runtime/input/key_labels.hpp"
#include "runtime/launcher/key_bindings.hpp"
#include "runtime/launcher/settings_tab.hpp"
#include "runtime/map/map_load.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/save/save.hpp"

namespace lumo::launcher_screen {
namespace {

using input::Action;
using State = app::UpdateStatus::State;

constexpr float STATUS_SECONDS = 4.0f;
// Fades are in parts per second: going black takes about a third of a second, clearing 0.4 s.
constexpr float FADE_TO_BLACK = 3.0f;
constexpr float FADE_TO_CLEAR = 2.5f;
constexpr float REPEAT_FIRST = 0.38f;
constexpr float REPEAT_NEXT = 0.07f;
constexpr float CAPTURE_SECONDS = 8.0f;
constexpr std::uint32_t LAUNCHER_MUSIC = 1;
constexpr std::uint32_t JINGLE = 57;
constexpr std::uint32_t MUSIC_FADE = 20;
// Marks on intro_time, in seconds: the jingle starts at the first, a skip jumps to the second, and
// the intro is over at the third.
constexpr float INTRO_JINGLE_AT = 0.9f;
constexpr float INTRO_SKIP_TO = 4.6f;
constexpr float INTRO_END = 5.3f;
constexpr std::string_view CURRENT_VERSION = launcher::VERSION;

std::string tr(std::string_view key) { return std::string(config::tr(key)); }

std::string named(std::string_view key, std::initializer_list<config::NamedArg> args) {
  return config::format_named(config::tr(key), args);
}

// The shade over the lower part of the background: clear at the top, dark below.
gfx::Image shade_image() {
  // One column of 64 black pixels in which only the alpha varies: y = 0 gives 0, y = 32 gives 129,
  // y = 63 gives 255.
  gfx::Image image{1, 64, std::vector<std::uint8_t>(64 * 4, 0)};
  for (std::uint32_t y = 0; y < 64; ++y) image.rgba[y * 4 + 3] = static_cast<std::uint8_t>(y * 255 / 63);
  return image;
}

// The order of the controls page's rows in the table of default bindings.
std::string_view action_of_row(std::size_t row) {
  return config::DEFAULT_BINDINGS[std::min<std::size_t>(row, 13)].action;
}

bool essential(std::string_view action) { return !launcher::is_optional_action(action); }

}  // namespace

// The high byte of a command code is its journal, held to 1..9. A code made without with_slot has
// none there and gives 1, so the result less one is always a valid index into slots and damaged.
std::uint8_t slot_of(std::uint16_t code) {
  return static_cast<std::uint8_t>(std::clamp(code >> 8, 1, static_cast<int>(SLOT_COUNT)));
}

// The cursor starts on the second button, "Non", so a hasty Confirm changes nothing. The title is
// looked up by tr, while the text must come already translated.
LauncherDialog yes_no_dialog(std::string_view title, std::string text, std::uint16_t code) {
  return {tr(title), std::move(text), {{tr("Oui"), code}, {tr("Non"), CANCEL}}, 1};
}

LauncherDialog info_dialog(std::string_view title, std::string text) {
  return {tr(title), std::move(text), {{tr("OK"), CANCEL}}, 0};
}

LauncherDialog slot_dialog(const Slots& slots, std::uint8_t n, const Damage& damaged) {
  n = static_cast<std::uint8_t>(std::clamp<int>(n, 1, SLOT_COUNT));
  LauncherDialog d;
  d.title = named("Journal {n}", {{"n", std::to_string(n)}});
  if (const auto& why = damaged[n - 1u]; why && !slots[n - 1u]) {
    // Nothing to continue; whatever replaces the damaged journal asks first.
    d.text = named("Ce journal ne se lit plus : {error}", {{"error", *why}});
    d.buttons = {{tr("Nouvelle partie"), with_slot(ASK_NEW_GAME, n)},
                 {tr("Importer une sauvegarde DS…"), with_slot(ASK_IMPORT, n)},
                 {tr("Effacer ce journal"), with_slot(ASK_ERASE, n)},
                 {tr("Annuler"), CANCEL}};
  } else if (!slots[n - 1u]) {
    // An empty slot has nothing to lose, so these codes act at once; the other two cases go
    // through the ASK_ questions before replacing anything.
    d.buttons = {{tr("Nouvelle partie"), with_slot(NEW_GAME, n)},
                 {tr("Importer une sauvegarde DS…"), with_slot(PICK_SAVE, n)},
                 {tr("Annuler"), CANCEL}};
  } else {
    d.buttons = {{tr("Continuer l'aventure"), with_slot(CONTINUE, n)},
                 {tr("Nouvelle partie"), with_slot(ASK_NEW_GAME, n)},
                 {tr("Importer une sauvegarde DS…"), with_slot(ASK_IMPORT, n)},
                 {tr("Effacer ce journal"), with_slot(ASK_ERASE, n)},
                 {tr("Annuler"), CANCEL}};
  }
  return d;
}

std::pair<std::uint32_t, std::uint32_t> next_window_size(std::uint32_t width, std::uint32_t height, int step) {
  const auto& sizes = launcher::WINDOW_SIZES;
  const auto at = std::find(sizes.begin(), sizes.end(), std::pair{width, height});
  if (at == sizes.end()) return sizes[0];
  const auto n = static_cast<std::int64_t>(sizes.size());
  // Adding n keeps the sum from going negative: with five sizes, step -1 from index 0 gives (0 - 1
  // + 5) % 5 = 4, the last one.
  const std::int64_t p = ((at - sizes.begin()) + step % n + n) % n;
  return sizes[static_cast<std::size_t>(p)];
}

// Shows only the first key and the first pad button of the action, as key/button, or whichever of
// them exists; a dash stands for neither. A button listed in SHORT gets its short name, so South
// reads A; others go through button_label.
std::string binding_hint(const config::Controls& controls, std::string_view action, bool azerty) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> SHORT{
      {{"South", "A"}, {"East", "B"}, {"West", "X"}, {"North", "Y"}, {"LeftTrigger", "LB"}, {"RightTrigger", "RB"}}};
  const auto keys = controls.keys_for(action);
  const auto buttons = controls.buttons_for(action);
  std::string pad;
  if (!buttons.empty()) {
    const auto it = std::find_if(SHORT.begin(), SHORT.end(), [&](const auto& p) { return p.first == buttons.front(); });
    pad = it != SHORT.end() ? std::string(it->second) : std::string(input::button_label(buttons.front()));
  }
  if (keys.empty()) return buttons.empty() ? std::string("\u2014") : pad;
  const std::string key = input::key_label(keys.front(), azerty);
  return buttons.empty() ? key : fmt::format("{}/{}", key, pad);
}

core::Result<std::unique_ptr<LauncherScreen>> LauncherScreen::create(gfx::GpuDevice& gpu,
                                                                     const std::filesystem::path& assets_folder,
                                                                     ScreenServices services, bool just_imported) {
  LUMO_TRY_ASSIGN(Assets a, Assets::create(assets_folder));
  // The screen stays at this heap address from here on: the lambdas stored below keep a pointer to
  // its assets, which therefore must not move.
  std::unique_ptr<LauncherScreen> s(new LauncherScreen(std::move(a), std::move(services)));
  s->settings = config::Settings::load();
  if (!s->services.load_font) return std::unexpected(core::Error("aucune police système trouvée"));
  LUMO_TRY_ASSIGN(s->font, s->services.load_font(s->assets, s->settings.font));
  if (!s->font) return std::unexpected(core::Error("aucune police système trouvée"));
  s->glyphs = std::make_unique<GlyphText>(*s->font);

  gfx::Textures& tx = s->textures;
  s->skin.frame = gfx::load_window_frames(s->assets, gpu, tx);
  s->skin.white = tx.white(gpu);
  s->cursors = {gfx::add_cursor_texture(gpu, tx, gfx::Arrow::kRight),
                gfx::add_cursor_texture(gpu, tx, gfx::Arrow::kDown), gfx::add_cursor_texture(gpu, tx, gfx::Arrow::kUp)};
  s->skin.down_arrow = s->cursors[1];
  s->skin.up_arrow = s->cursors[2];

  // The hour picks the pair of backgrounds. The service's clock is preferred, then the session's
  // own, and hour 1 serves when that one gives none.
  const int hour = s->services.now ? session::title_hour(s->services.now()) : session::clock_title_hour().value_or(1);
  const std::string_view suffix = session::title_suffix(hour);
  const std::string top = fmt::format("data/menu/bg_up{0}.gp2/bg_up{0}_<LG>.pac", suffix);
  const std::string bottom = fmt::format("data/menu/bg_title_under{}.pac", suffix);
  // Both backgrounds are required and named in the error; the logo further down is stored
  // unchecked.
  s->top_picture = gfx::load_pac_texture(s->assets, gpu, tx, top, std::nullopt);
  if (!s->top_picture) return std::unexpected(core::Error::format("{} : image illisible", top));
  s->bottom_picture = gfx::load_pac_texture(s->assets, gpu, tx, bottom, std::nullopt);
  if (!s->bottom_picture) return std::unexpected(core::Error::format("{} : image illisible", bottom));

  s->black = tx.add(gpu, gfx::Image{1, 1, {0, 0, 0, 255}}, false);
  s->shade = tx.add(gpu, shade_image(), false);
  s->skin.disc = tx.add(gpu, disc_image(64, 32.0f), true);
  s->logo = gfx::load_pac_texture(s->assets, gpu, tx, "data/menu/bg_crv.pac", std::nullopt);
  s->glint = tx.add(gpu, glint_image(32), true);
  s->skin.pad = tx.add(gpu, gfx::build_pad_image(), true);

  if (s->services.open_audio) s->audio = s->services.open_audio(s->assets);
  // After an import the music waits: the intro plays its jingle first, and music_after_intro lets
  // launcher_input start this track when that has ended.
  if (!just_imported && s->audio) s->audio->play_music(LAUNCHER_MUSIC);

  s->slot_tables.texts = app::title_texts(s->assets);
  const Assets* store = &s->assets;
  s->slot_tables.levels = [store](std::uint32_t v) { return battle::data::levels(*store, v); };
  s->slot_tables.clean = s->services.clean;
  s->slot_tables.map_found = [store](std::string_view code) { return map::map_folders(*store, code).has_value(); };
  s->reload_slots();

  s->controls = config::Controls::load();
  s->updates = std::make_unique<launcher::Launcher>(
      launcher::LauncherContext{s->services.platform, assets_folder, {}, {}, {}}, s->settings, s->controls);
  s->updates->start_automatic_check();
  // Taken after the check has started, so that poll_update reacts to what follows and not to this
  // first state.
  s->update_seen = s->updates->update_status();
  s->roadmap = launcher::load_progress();
  s->mod_files = app::mod_files();
  s->mods_active = app::mods_enabled();
  if (s->services.count_pads) s->pads = s->services.count_pads();
  s->movies_done = launcher::movies_converted(assets_folder);
  if (!s->movies_done && s->services.convert_movies)
    s->conversion = launcher::start_import_job(std::nullopt, assets_folder, s->services.convert_movies);

  // fade runs from 1, black, to 0, clear. intro is 0 before the jingle, 1 from then on and 2 when
  // done, so a plain start goes straight to the menu and fades in.
  s->fade = just_imported ? 0.0f : 1.0f;
  s->intro = just_imported ? 0 : 2;
  s->music_after_intro = just_imported;
  return s;
}

// The snapshot is taken before the job is dropped, since the outcome is read from it. Until the
// drop, REIMPORT is refused.
void LauncherScreen::poll_conversion() {
  if (!conversion || conversion->is_running()) return;
  const launcher::ImportSnapshot done = conversion->snapshot();
  conversion.reset();
  movies_done = done.succeeded();
  set_status(movies_done ? tr("Cinématiques converties.")
                         : tr("La conversion des cinématiques a échoué (le jeu reste jouable)."));
}

LauncherScreen::~LauncherScreen() {
  // A translation pack still being made is waited for: its thread reads our assets.
  if (new_language_job && new_language_job->valid()) new_language_job->wait();
}

// A failed load leaves the current font in use and only writes to stderr, so the screen goes on
// with what it has.
void LauncherScreen::reload_font() {
  if (!services.load_font) return;
  auto loaded = services.load_font(assets, settings.font);
  if (!loaded || !*loaded) {
    std::fputs(fmt::format("\tpolice : {}\n", loaded ? "aucune police" : loaded.error().to_string()).c_str(), stderr);
    return;
  }
  font = std::move(*loaded);
  glyphs->set_font(*font);
  texts_stale_ = true;  // released before the next drawing
}

// A new message replaces the one on show and gets the full four seconds; events counts them down
// and clears it.
void LauncherScreen::set_status(std::string text) { status = std::pair{std::move(text), STATUS_SECONDS}; }

void LauncherScreen::move_sound() {
  if (audio) audio->play_sound(1, 100, 1);
}
void LauncherScreen::choose_sound() {
  if (audio) audio->play_sound(1, 100, 2);
}

// Index i holds journal i + 1. Both arrays are filled from the same result: a success goes to
// slots (none for an empty slot), a failure to damaged, so wherever damaged is set, slots holds
// nothing.
void LauncherScreen::reload_slots() {
  const auto listed = list_slots(1, SLOT_COUNT, slot_tables);
  for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
    slots[i] = listed[i] ? *listed[i] : std::nullopt;
    damaged[i] = listed[i] ? std::nullopt : std::optional<std::string>(listed[i].error().to_string());
  }
  // A journal written, imported or erased may change its hero.
  previews.clear();
}

std::size_t LauncherScreen::item_count() const {
  switch (tab) {
    case 0: return SLOT_COUNT;
    case 1: return CONTROL_ROWS;
    case 2: return SETTING_ROWS;
    case 3:
      // No roadmap gives an empty page, on which launcher_input refuses Confirm. An open domain
      // counts its own items; otherwise the domains are the rows.
      if (!roadmap) return 0;
      if (roadmap_open && roadmap_domain < roadmap->domains.size())
        return roadmap->domains[roadmap_domain].items.size();
      return roadmap->domains.size();
    default: return mod_files.size() + MOD_ACTIONS;
  }
}

// True on the frame of the press, then after 0.38 s and about every 0.07 s while held, at most
// once a call. With frames of 0.1 s the timer goes 0.28, 0.18, 0.08, -0.02: the fourth frame after
// the press repeats, and 0.05 s remain to the next.
bool LauncherScreen::key_repeat(const input::Input& input, Action action, float dt) {
  const auto key = static_cast<std::uint8_t>(action);
  if (input.pressed(action)) {
    repeat[key] = REPEAT_FIRST;
    return true;
  }
  if (!input.held(action)) {
    repeat.erase(key);
    return false;
  }
  auto it = repeat.find(key);
  // Held without a timer: the press came while key_repeat was not being called, as during the
  // intro. The key must be pressed again to count.
  if (it == repeat.end()) return false;
  it->second -= dt;
  if (it->second > 0.0f) return false;
  it->second += REPEAT_NEXT;
  // After a frame longer than the interval the time still owed is dropped, so a stall does not
  // release a burst of moves.
  if (it->second <= 0.0f) it->second = REPEAT_NEXT;
  return true;
}

void LauncherScreen::switch_tab(int step) {
  // Adding 5 keeps the sum from going negative: from tab 0, step -1 gives (0 - 1 + 5) % 5 = 4.
  tab = static_cast<std::uint8_t>((tab + step % 5 + 5) % 5);
  capture.state = CaptureState::None;
  move_sound();
}

void LauncherScreen::save_settings() {
  // The service holds the live volume; copying it first keeps a stale settings.volume out of the
  // file.
  if (services.volume) settings.volume = services.volume->get();
  if (auto saved = settings.save(); !saved)
    set_status(named("Réglages non enregistrés : {e}", {{"e", saved.error().to_string()}}));
}

void LauncherScreen::save_controls() {
  if (auto saved = controls.save(); !saved)
    set_status(named("Touches non enregistrées : {e}", {{"e", saved.error().to_string()}}));
}

void LauncherScreen::clear_bindings(std::size_t row, std::uint8_t col) {
  const std::string_view action = action_of_row(row);
  move_sound();
  // Only the keyboard column is protected, so that an essential action is not left without a key.
  // The pad buttons of any action may be emptied.
  if (col == 0 && essential(action)) {
    set_status(named("{action} garde au moins une touche du clavier : remplacez-la plutôt.",
                     {{"action", config::tr(config::DEFAULT_BINDINGS[row].label)}}));
    return;
  }
  (col == 0 ? controls.keys : controls.buttons)[std::string(action)].clear();
  save_controls();
}

// Carries out a dialog's code: the low byte is the command, the high byte the journal. code is a
// copy, which matters because the dialog it came from is closed first; a branch with a further
// question or an error to tell then sets a new one.
void LauncherScreen::run_command(std::uint16_t code) {
  dialog.reset();
  const auto command = static_cast<std::uint8_t>(code & 0xFF);
  const std::uint8_t n = slot_of(code);
  const auto hero = [&] { return slots[n - 1u] ? slots[n - 1u]->name : std::string(); };
  const bool broken = damaged[n - 1u] && !slots[n - 1u];
  const std::string title = named("Journal {n}", {{"n", std::to_string(n)}});
  if (command == CONTINUE) {
    // The journal is read again: one that broke or went since the list was
    // made starts no game; the player is told and the list shows it.
    if (auto again = load_slot(n, slot_tables); !again) {
      reload_slots();
      dialog = info_dialog(
          title, named("Impossible de reprendre ce journal : {error}", {{"error", again.error().to_string()}}));
      // The helper passed its title through tr; this one is already complete with its number, so
      // it is put back as built.
      dialog->title = title;
      return;
    }
  }
  // These commands end the screen. Journal n is made the current one first, so that it is selected
  // by the time events returns the code. QUIT_GAME is sent without a journal: it leaves the
  // selection alone and is reported as QUIT.
  if (command <= 7 || command == QUIT || command == QUIT_GAME) {
    if (command != QUIT_GAME) save::set_slot(n);
    if (audio) audio->stop_music(MUSIC_FADE);
    result = command == QUIT_GAME ? QUIT : command;
    return;
  }
  switch (command) {
    case ASK_NEW_GAME:
      dialog = yes_no_dialog(
          title,
          broken ? tr("Commencer une nouvelle partie ici ? Le journal abîmé sera remplacé à la première sauvegarde.")
                 : named("Commencer une nouvelle partie ici ? L'aventure de {hero} sera remplacée à la première "
                         "sauvegarde.",
                         {{"hero", hero()}}),
          with_slot(NEW_GAME, n));
      dialog->title = title;
      return;
    case ASK_IMPORT:
      dialog = yes_no_dialog(
          title,
          broken ? tr("Remplacer le journal abîmé par une sauvegarde de la cartouche (.sav, .dsv) ?")
                 : named("Remplacer l'aventure de {hero} par une sauvegarde de la cartouche (.sav, .dsv) ?",
                         {{"hero", hero()}}),
          with_slot(PICK_SAVE, n));
      dialog->title = title;
      return;
    case ASK_ERASE:
      dialog =
          yes_no_dialog(title,
                        broken ? tr("Effacer le journal abîmé ? Il sera perdu pour de bon.")
                               : named("Effacer le journal de {hero} ? Il sera perdu pour de bon.", {{"hero", hero()}}),
                        with_slot(ERASE, n));
      dialog->title = title;
      return;
    case IMPORT_TYPED: {
      // events chooses the typed-path handler by typed_save, so it is cleared whatever the path
      // turns out to be; the text is copied out first.
      const std::string typed = typed_save.value_or(std::string());
      typed_save.reset();
      dialog.reset();
      const auto path = launcher::typed_path_of(typed, std::getenv("HOME"));
      if (path.empty()) return;
      sav_slot = n;
      import_save_file(path);
      return;
    }
    case PICK_SAVE:
      // One pick at a time: finish_save_import takes the answer on a later frame, and sav_slot
      // remembers where that save goes.
      if (sav_pick || !services.platform) return;
      sav_pick = services.platform->pick_file(app::PickKind::DsSave);
      sav_slot = n;
      return;
    case ERASE: {
      if (!slots[n - 1u] && !damaged[n - 1u]) return;
      // erase takes no number and works on the current slot, so that is set first.
      save::set_slot(n);
      if (auto erased = save::erase(); !erased) {
        dialog =
            info_dialog("Journal", named("Effacement impossible : {error}", {{"error", erased.error().to_string()}}));
        return;
      }
      reload_slots();
      set_status(named("Journal {n} effacé.", {{"n", std::to_string(n)}}));
      return;
    }
    case REIMPORT:
      // The import would start a second job on the folders the movies are converted into.
      if (conversion || launcher::import_job_running()) {
        set_status(tr("Les cinématiques sont en conversion : réimportez une fois qu'elle est finie."));
        return;
      }
      result = BACK_TO_IMPORT;
      return;
    case RESET_KEYS:
      controls = config::Controls::default_controls();
      save_controls();
      set_status(tr("Touches par défaut rétablies."));
      return;
    case RESET_SETTINGS: {
      const bool was_full = settings.fullscreen;
      settings = config::Settings::default_settings();
      config::apply_language(std::nullopt);
      reload_font();
      // save_settings reads the volume back from the service, so the default must reach it first,
      // or the old level would be saved again.
      if (services.volume) services.volume->set(settings.volume);
      if (audio) audio->apply_volume(settings.volume);
      if (was_full && services.set_fullscreen) services.set_fullscreen(false);
      if (services.resize_window) services.resize_window(settings.width, settings.height);
      save_settings();
      set_status(tr("Réglages par défaut rétablis."));
      return;
    }
    case INSTALL:
      // The player asked: the end of the install answers them, a failure included.
      update_asked = true;
      updates->start_install();
      return;
    case RESTART:
      save_settings();
      update_asked = true;
      updates->restart();
      return;
    default: return;
  }
}

// Called every frame; it does nothing until an open pick has its answer. The request is dropped
// before the answer is used, which lets PICK_SAVE open another. No answer or a cancelled pick
// changes nothing.
void LauncherScreen::finish_save_import() {
  if (!sav_pick || !sav_pick->ready()) return;
  auto answer = sav_pick->take();
  sav_pick.reset();
  if (!answer || std::holds_alternative<app::PickCancelled>(*answer)) return;
  // No dialog here (neither program installed, or it failed): the path can still be typed.
  if (const auto* error = std::get_if<core::Error>(&*answer)) return open_typed_save(error->to_string());
  import_save_file(std::get<app::PickedFile>(*answer).path);
}

void LauncherScreen::open_typed_save(std::string why) {
  // Setting typed_save, even to an empty text, is what sends the next frames to typed_save_input.
  typed_save = std::string();
  dialog = LauncherDialog{tr("Importer une sauvegarde DS"),
                          std::move(why),
                          {{tr("Importer"), with_slot(IMPORT_TYPED, sav_slot)}, {tr("Annuler"), CANCEL}},
                          0};
  if (!dialog->text.empty()) dialog->text += "\n";
  dialog->text += tr("Tapez le chemin de la sauvegarde, puis Entrée :");
  dialog->text += "\n";
  // The prompt without its cursor mark: typed_save_input rebuilds the dialog's text from it after
  // each frame's typing.
  typed_why = dialog->text;
  dialog->text += "_";
}

void LauncherScreen::typed_save_input(const input::Input& input, const CaptureInput& keys, PointerState& pointer,
                                      float dt) {
  // A click can close the dialog through hit without clearing typed_save; the typed text is then
  // dropped here on the next frame.
  if (!dialog || !typed_save) {
    typed_save.reset();
    return;
  }
  std::string& text = *typed_save;
  constexpr std::size_t MAX_PATH_BYTES = 4096;
  for (const char c : input.text()) {
    // Control characters are no part of a path typed here.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && text.size() < MAX_PATH_BYTES) text.push_back(c);
  }
  // For "é", the bytes C3 A9, the loop drops A9 and the line after it drops C3.
  if (input.backspace()) {
    // Back one code point: drop the continuation bytes with their lead byte.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
  }
  // Looks at the names of the keys and not at the bound actions, so a letter bound to Confirm or
  // Cancel can still be typed.
  const auto pressed = [&](std::string_view name) {
    return std::find(keys.keys.begin(), keys.keys.end(), name) != keys.keys.end();
  };
  if (pressed("Escape")) {
    move_sound();
    dialog.reset();
    typed_save.reset();
    return;
  }
  if (pressed("Enter") || pressed("NumpadEnter")) {
    choose_sound();
    // run_command clears typed_save, which text refers to, so nothing may use text after this
    // call.
    run_command(with_slot(IMPORT_TYPED, sav_slot));
    return;
  }
  dialog->text = typed_why + core::utf8_lossy(text) + "_";
  // The keys type the path: only the pointer reaches the dialog's buttons.
  const input::Input none{input::Bindings{}};
  launcher_input(none, pointer, dt);
}

// Reads, finds and converts the save before the slot is selected and written, so a file that fails
// any of these steps is refused with the journal still untouched.
void LauncherScreen::import_save_file(const std::filesystem::path& path) {
  const auto fail = [&](const std::string& why) {
    dialog = info_dialog("Importer une sauvegarde DS", named("Import impossible : {error}", {{"error", why}}));
  };
  const auto bytes = save::dssave::read_save_file(path);
  if (!bytes) return fail(bytes.error().to_string());
  const auto index = save::dssave::find_valid(*bytes);
  if (!index) return fail(tr("aucune sauvegarde valide dans ce fichier"));
  const auto data = save::dssave::import(*bytes, *index, assets);
  if (!data) return fail(data.error().to_string());
  save::set_slot(sav_slot);
  if (auto written = save::write(*data); !written) return fail(written.error().to_string());
  reload_slots();
  set_status(named("Sauvegarde de {hero} importée dans le journal {n}.",
                   {{"hero", data->name}, {"n", std::to_string(save::slot())}}));
}

void LauncherScreen::poll_language_pack() {
  if (!new_language_job) return;
  // A wait of zero only asks whether the thread is done, so the frame is not held up.
  if (new_language_job->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  std::optional<core::Result<NewLanguagePack>> made;
  try {
    made = new_language_job->get();
  } catch (...) {
    // Left empty: the creation stopped abnormally, said so below.
  }
  new_language_job.reset();
  if (!made) {
    // The thread ended abnormally: the whole sentence has its own translations.
    set_status(tr("Traduction impossible : la création s'est arrêtée."));
    return;
  }
  if (!*made) {
    set_status(named("Traduction impossible : {e}", {{"e", made->error().to_string()}}));
    return;
  }
  const NewLanguagePack& pack = **made;
  set_status(named("Traduction créée ({count} fichiers de texte) : voir README.txt dans son dossier.",
                   {{"count", std::to_string(pack.documents)}}));
  if (services.platform) {
    if (auto opened = services.platform->open_folder(pack.dir); !opened)
      std::fputs(fmt::format("dossier {} : {}\n", pack.dir.string(), opened.error().to_string()).c_str(), stderr);
  }
  mod_files = app::mod_files();
}

// Reacts once to each change of the update status. Up to date and failed are told only if the
// player asked: update_asked marks that, and the first state that is neither checking nor
// downloading uses it up. An announcement gets through even when the status is unchanged.
void LauncherScreen::poll_update() {
  const app::UpdateStatus now = updates->update_status();
  const auto announced = launcher::take_update_announcement();
  if (now == update_seen && !announced) return;
  update_seen = now;
  bool answering = false;
  if (update_asked && now.state != State::Checking && now.state != State::Downloading) {
    update_asked = false;
    answering = true;
  }
  switch (now.state) {
    case State::UpToDate:
      if (answering) set_status(tr("Le jeu est à jour."));
      break;
    case State::Available:
      if (!announced && !answering) break;
      // An open dialog is not replaced by this offer, and a release without a package cannot be
      // installed from here: both get the status line instead.
      if (dialog || !now.release.package_url) {
        set_status(named("Version {version} disponible (Réglages).", {{"version", now.release.version}}));
      } else {
        dialog = yes_no_dialog("Mise à jour",
                               named("La version {version} est disponible (vous avez la {current}). L'installer "
                                     "maintenant ?",
                                     {{"version", now.release.version}, {"current", CURRENT_VERSION}}),
                               INSTALL);
      }
      break;
    case State::Installed:
      if (now.confirm) {
        set_status(tr("Confirmez l'installation dans la fenêtre d'Android (annulée : Réglages pour la relancer)."));
      } else {
        dialog = yes_no_dialog("Mise à jour", tr("Redémarrer le jeu pour finir la mise à jour ?"), RESTART);
      }
      break;
    case State::Failed:
      if (answering) set_status(named("Mise à jour : {e}", {{"e", now.error}}));
      break;
    default: break;
  }
}

// Does what the current state calls for: nothing while a check or download runs, an offer when a
// version is available, a restart when one is installed, and otherwise a new check whose outcome
// poll_update tells.
void LauncherScreen::update_item() {
  const app::UpdateStatus s = updates->update_status();
  const auto install = [&] {
    dialog = yes_no_dialog("Mise à jour",
                           named("Télécharger et installer la version {version} ?", {{"version", s.release.version}}),
                           INSTALL);
  };
  switch (s.state) {
    case State::Checking:
    case State::Downloading: return;
    case State::Available:
      if (!s.release.package_url) {
        dialog = info_dialog("Mise à jour",
                             named("La version {version} est sur {page} : pas d'installation automatique ici.",
                                   {{"version", s.release.version}, {"page", s.release.page}}));
      } else {
        install();
      }
      return;
    case State::Installed:
      if (!s.confirm) {
        dialog = yes_no_dialog("Mise à jour", tr("Redémarrer le jeu pour finir la mise à jour ?"), RESTART);
        return;
      }
      // With confirm set, the install still depends on the system's own window; choosing the row
      // again offers the install once more.
      if (s.release.package_url) {
        install();
        return;
      }
      break;
    default: break;
  }
  update_asked = true;
  updates->start_update_check();
  // Marked as seen so that poll_update answers on the check's outcome and not on its start.
  update_seen = updates->update_status();
}

// Acts on row c of the current tab, for Confirm in launcher_input or a click in hit. Resets, the
// import and quitting only open a question here; run_command does the work once it is answered.
void LauncherScreen::activate_item(std::size_t c) {
  choose_sound();
  switch (tab) {
    case 0: dialog = slot_dialog(slots, static_cast<std::uint8_t>(std::min<std::size_t>(c, 8) + 1), damaged); return;
    case 1:
      if (c < 14) {
        capture = {c, column, clock, CaptureState::Replace};
      } else if (c == 14) {
        input::set_keyboard_azerty(!input::keyboard_azerty());
      } else {
        dialog = yes_no_dialog("Touches", tr("Rétablir toutes les touches par défaut ?"), RESET_KEYS);
      }
      return;
    case 2:
      if (c <= 8) {
        adjust_item(c, 1);
      } else if (c == 9) {
        update_item();
      } else if (c == 10) {
        dialog = yes_no_dialog("Réimporter la ROM",
                               tr("Choisir de nouveau la ROM ? Ses assets seront extraits une nouvelle fois (les "
                                  "journaux sont gardés)."),
                               REIMPORT);
      } else if (c == 11) {
        dialog = yes_no_dialog("Réglages", tr("Rétablir les réglages par défaut ?"), RESET_SETTINGS);
      } else {
        dialog = yes_no_dialog("Quitter", tr("Quitter Lumora ?"), QUIT_GAME);
      }
      return;
    case 3:
      if (roadmap && !roadmap_open && c < roadmap->domains.size()) {
        roadmap_open = true;
        roadmap_domain = roadmap_return = c;
        cursor[3] = 0;
      }
      return;
    default: break;
  }
  // The mods page.
  namespace fs = std::filesystem;
  std::error_code ec;
  switch (c) {
    case 0: {
      const fs::path folder = mods_active ? "mods" : (fs::is_directory("mods.off", ec) ? "mods.off" : "mods");
      if (services.platform) {
        if (auto opened = services.platform->open_folder(folder); !opened)
          set_status(named("Dossier impossible à ouvrir : {e}", {{"e", opened.error().to_string()}}));
      }
      return;
    }
    case 1: {
      auto toggled = app::toggle_mods();
      if (!toggled) {
        set_status(named("Impossible : {e}", {{"e", toggled.error().to_string()}}));
        return;
      }
      mods_active = *toggled;
      mod_files = app::mod_files();
      set_status(
          tr(mods_active ? "Mods activés : ils serviront à la prochaine partie." : "Mods mis de côté dans mods.off/."));
      return;
    }
    case 2:
      mod_files = app::mod_files();
      mods_active = app::mods_enabled();
      set_status(named("{count} fichier(s) dans les mods.", {{"count", std::to_string(mod_files.size())}}));
      return;
    case 3:
      if (new_language_job) return;
      if (!mods_active) {
        set_status(tr("Réactivez d'abord les mods : la traduction se crée dans mods/lang/."));
        return;
      }
      if (!services.new_language_pack) return;
      // The thread reads the assets through a pointer, so this screen must outlive it; make is a
      // copy and does not depend on services.
      new_language_job =
          std::async(std::launch::async, [make = services.new_language_pack, store = &assets] { return make(*store); });
      set_status(tr("Création de la traduction…"));
      return;
    default: return;
  }
}

void LauncherScreen::adjust_item(std::size_t c, int step) {
  if (tab == 1) {
    if (c < 14) column = step > 0 ? 1 : 0;
    if (c == 14) input::set_keyboard_azerty(!input::keyboard_azerty());
    move_sound();
    return;
  }
  if (tab != 2) return;
  // The added count brings a negative remainder back into range: value 0, step -1, count 3 gives
  // 2.
  const auto cycle = [&](int value, int count) { return ((value + step) % count + count) % count; };
  switch (c) {
    case 0: {
      const std::uint32_t current = services.volume ? services.volume->get() : settings.volume;
      // Computed in signed 64 bits because current is unsigned: 0 - 1 would wrap to a huge volume,
      // while here it clamps to 0.
      const auto next = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t{current} + step, 0, 10));
      if (services.volume) {
        // With a service the level is set in both places and the file waits for the next
        // save_settings; without one it is saved now.
        services.volume->set(next);
        settings.volume = next;
      } else {
        settings.volume = next;
        save_settings();
      }
      if (audio) audio->apply_volume(next);
      move_sound();
      return;
    }
    case 1: {
      const auto [w, h] = next_window_size(settings.width, settings.height, step);
      settings.width = w;
      settings.height = h;
      if (!settings.fullscreen && services.resize_window) services.resize_window(w, h);
      break;
    }
    case 2:
      settings.fullscreen = !settings.fullscreen;
      if (services.set_fullscreen) services.set_fullscreen(settings.fullscreen);
      break;
    case 3: settings.touch = config::cycle_option(settings.touch, step); break;
    case 4: settings.auto_update = !settings.auto_update; break;
    case 5:
      settings.language = config::language_choices(settings.language, step);
      config::apply_language(settings.language);
      reload_font();
      break;
    case 6:
      if (step % 2 != 0)
        settings.font =
            settings.font == config::FontChoice::Game ? config::FontChoice::Readable : config::FontChoice::Game;
      reload_font();
      break;
    case 7: settings.text_size = static_cast<config::TextSize>(cycle(static_cast<int>(settings.text_size), 3)); break;
    case 8: settings.minimap = static_cast<config::MinimapCorner>(cycle(static_cast<int>(settings.minimap), 4)); break;
    default: return;
  }
  save_settings();
  move_sound();
}

// Goes back one level: from an open roadmap domain to the list of domains, with the cursor where
// it was, and from anything else to the tab bar, where a second Cancel asks whether to quit.
void LauncherScreen::page_cancel() {
  move_sound();
  if (tab == 3 && roadmap_open) {
    roadmap_open = false;
    cursor[3] = roadmap_return;
    return;
  }
  tabs_focused = true;
}

// While a dialog is open it takes each hit: one on its buttons runs their code, one on another
// zone closes it.
void LauncherScreen::hit(const TouchZone& zone) {
  if (dialog) {
    if (zone.kind == ZONE_BUTTON && zone.index < dialog->buttons.size()) {
      choose_sound();
      run_command(dialog->buttons[zone.index].code);
    } else {
      dialog.reset();
    }
    return;
  }
  switch (zone.kind) {
    case ZONE_TAB:
      tab = static_cast<std::uint8_t>(std::min<std::uint64_t>(zone.index, TAB_COUNT - 1));
      capture.state = CaptureState::None;
      tabs_focused = false;
      move_sound();
      return;
    case ZONE_ITEM:
      cursor[tab] = zone.index;
      tabs_focused = false;
      activate_item(zone.index);
      return;
    case ZONE_CELL:
      cursor[tab] = zone.index;
      // Set before activate_item, which starts the capture on the current column.
      column = zone.extra;
      tabs_focused = false;
      activate_item(zone.index);
      return;
    case ZONE_ARROW:
      cursor[tab] = zone.index;
      tabs_focused = false;
      adjust_item(zone.index, zone.step < 0 ? -1 : 1);
      return;
    case ZONE_BACK: page_cancel(); return;
    default: return;
  }
}

void LauncherScreen::hover(const TouchZone& zone) {
  if (dialog) {
    if (zone.kind == ZONE_BUTTON && zone.index < dialog->buttons.size()) dialog->cursor = zone.index;
    return;
  }
  if (zone.kind == ZONE_ITEM && (cursor[tab] != zone.index || tabs_focused)) {
    cursor[tab] = zone.index;
    tabs_focused = false;
  } else if (zone.kind == ZONE_CELL) {
    cursor[tab] = zone.index;
    column = zone.extra;
  }
}

namespace {
// The zone under a point, topmost first; none under a stopping zone.
const TouchZone* zone_at(const std::vector<TouchZone>& zones, glm::vec2 p) {
  for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
    if (!it->contains(p)) continue;
    return it->kind == ZONE_STOP ? nullptr : &*it;
  }
  return nullptr;
}
}  // namespace

void LauncherScreen::launcher_input(const input::Input& input, PointerState& pointer, float dt) {
  // After an import the launcher's track waits until no music is playing, that is until the jingle
  // is over.
  if (music_after_intro && audio && !audio->music_track()) {
    audio->play_music(LAUNCHER_MUSIC);
    music_after_intro = false;
  }
  if (result != STAY) return;
  if (pointer.click) {
    pointer.click = false;
    pointer.wheel = 0;
    const TouchZone* z = zone_at(zones, pointer.click_pos);
    if (z) {
      const TouchZone zone = *z;
      hit(zone);
    }
    // The frame's keys still count, unless the click ended the screen.
    if (result != STAY) return;
  } else if (pointer.moved && !pointer.held && pointer.inside) {
    // Only a real movement counts: a resting mouse would otherwise pull the cursor back from the
    // keys on every frame.
    if (const TouchZone* z = zone_at(zones, pointer.pos)) hover(*z);
  }
  pointer.moved = false;
  if (pointer.wheel != 0.0f) {
    // A positive wheel moves toward row 0: from row 5, 2 steps give row 3. It stops at both ends,
    // where the keys in a dialog wrap round.
    const auto steps = core::saturating_cast<std::int64_t>(std::round(pointer.wheel));
    pointer.wheel = 0;
    const auto move = [&](std::size_t& c, std::size_t count) {
      if (count == 0) return;
      c = static_cast<std::size_t>(
          std::clamp<std::int64_t>(static_cast<std::int64_t>(c) - steps, 0, static_cast<std::int64_t>(count) - 1));
    };
    if (dialog) {
      move(dialog->cursor, dialog->buttons.size());
    } else {
      move(cursor[tab], item_count());
    }
  }

  // All four timers advance before any branch below returns, so a repeat keeps its rhythm when a
  // dialog opens or closes.
  const bool up = key_repeat(input, Action::Up, dt);
  const bool down = key_repeat(input, Action::Down, dt);
  const bool left = key_repeat(input, Action::Left, dt);
  const bool right = key_repeat(input, Action::Right, dt);
  const bool confirm = input.pressed(Action::Confirm);
  const bool cancel = input.pressed(Action::Cancel);

  if (dialog) {
    const std::size_t n = dialog->buttons.size();
    if (n == 0) {
      dialog.reset();
      return;
    }
    const std::size_t before = dialog->cursor;
    // n is added before 1 is taken off because the cursor is unsigned: with three buttons, 0 goes
    // to 2. With a single button the cursor stays put and no sound plays.
    if (up) dialog->cursor = (dialog->cursor + n - 1) % n;
    if (down) dialog->cursor = (dialog->cursor + 1) % n;
    if (dialog->cursor != before) move_sound();
    if (confirm) {
      choose_sound();
      run_command(dialog->buttons[std::min(dialog->cursor, n - 1)].code);
    } else if (cancel) {
      move_sound();
      dialog.reset();
    }
    return;
  }

  const int tabs = (input.pressed(Action::CameraRight) ? 1 : 0) - (input.pressed(Action::CameraLeft) ? 1 : 0);
  if (tabs != 0) switch_tab(tabs);

  if (tabs_focused) {
    if (left) switch_tab(-1);
    if (right) switch_tab(1);
    if (down || confirm) {
      tabs_focused = false;
      move_sound();
    } else if (cancel) {
      move_sound();
      dialog = yes_no_dialog("Quitter", tr("Quitter Lumora ?"), QUIT_GAME);
    }
    return;
  }
  // Taken after any change of tab above, so that cursor and count both belong to the tab now
  // shown.
  std::size_t& c = cursor[tab];
  const std::size_t n = item_count();
  if (up) {
    if (c > 0) {
      --c;
    } else {
      // Up from the first row leaves the page for the tab bar; Down or Confirm there comes back.
      tabs_focused = true;
    }
    move_sound();
  } else if (down && c + 1 < n) {
    ++c;
    move_sound();
  }
  if (left || right) adjust_item(c, left ? -1 : 1);
  if (confirm && (n > 0 || tab == 4)) {
    activate_item(c);
  } else if (cancel) {
    page_cancel();
  } else if (tab == 1 && c < 14) {
    // On a binding row Menu adds a key or button to the list and Run empties it, while Confirm,
    // through activate_item, replaces it.
    if (input.pressed(Action::Menu)) {
      capture = {c, column, clock, CaptureState::Add};
    } else if (input.pressed(Action::Run)) {
      clear_bindings(c, column);
    }
  }
}

// Waits for one key or button for capture.row. Frames without one leave the capture running; a
// click, or more than 8 seconds without an answer, ends it.
void LauncherScreen::capture_input(const CaptureInput& keys, PointerState& pointer) {
  if (pointer.click || clock - capture.start > CAPTURE_SECONDS) {
    pointer.click = false;
    capture.state = CaptureState::None;
    return;
  }
  std::optional<std::string> name;
  // Each column is cancelled from the other device, Escape for buttons and East for keys, so that
  // Escape itself can be bound as a key and East as a button.
  if (capture.column == 1) {
    if (std::find(keys.keys.begin(), keys.keys.end(), "Escape") != keys.keys.end()) {
      capture.state = CaptureState::None;
      return;
    }
    if (!keys.buttons.empty()) name = keys.buttons.front();
  } else {
    if (std::find(keys.buttons.begin(), keys.buttons.end(), "East") != keys.buttons.end()) {
      capture.state = CaptureState::None;
      return;
    }
    if (!keys.keys.empty()) name = keys.keys.front();
  }
  if (!name) return;
  const std::string action(action_of_row(capture.row));
  auto& list = (capture.column == 0 ? controls.keys : controls.buttons)[action];
  // Replace leaves the new name alone in the list; Add appends it unless it is already there, so
  // no duplicate is added.
  if (capture.state == CaptureState::Replace) {
    list = {*name};
  } else if (std::find(list.begin(), list.end(), *name) == list.end()) {
    list.push_back(*name);
  }
  capture.state = CaptureState::None;
  choose_sound();
  save_controls();
}

std::uint8_t LauncherScreen::events(gfx::GpuDevice& gpu, const input::Input& input, const CaptureInput& keys,
                                    PointerState& pointer, float dt) {
  // A bad dt counts as no time: a NaN added once would stay in clock and in the other timers for
  // good.
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  finish_save_import();
  const float before = clock;
  clock += dt;
  // The handlers further down set result, so the fade to black starts on the frame after the
  // choice.
  if (result != STAY) {
    fade = std::min(fade + FADE_TO_BLACK * dt, 1.0f);
  } else {
    fade = std::max(fade - FADE_TO_CLEAR * dt, 0.0f);
  }
  if (status) {
    status->second -= dt;
    if (status->second <= 0.0f) status.reset();
  }
  if (audio) audio->update(dt);
  poll_language_pack();
  pad_in_use = input.pad_in_use();
  // The pads are counted when clock * 2 passes a whole number, about twice a second: from 0.48 to
  // 0.51 the floor goes from 0 to 1.
  if (services.count_pads && std::floor(clock * 2.0f) != std::floor(before * 2.0f)) pads = services.count_pads();
  poll_update();
  poll_conversion();

  if (intro != 2) {
    intro_time += dt;
    if (intro == 0 && intro_time >= INTRO_JINGLE_AT) {
      intro = 1;
      if (audio) audio->replace_music(JINGLE);
    }
    const bool skip = input.pressed(Action::Confirm) || input.pressed(Action::Cancel) || input.pressed(Action::Start) ||
                      pointer.click;
    // A skip jumps near the end, leaving 0.7 s. Setting intro to 1 also keeps the jingle from
    // starting if it had not yet.
    if (skip && intro_time < INTRO_SKIP_TO) {
      intro_time = INTRO_SKIP_TO;
      intro = 1;
      choose_sound();
    } else if (intro_time >= INTRO_END) {
      intro = 2;
    }
    // The intro swallows the pointer's events, or the click that skips it could land on the page
    // afterwards.
    pointer.click = false;
    pointer.moved = false;
    pointer.wheel = 0;
  } else if (capture.state != CaptureState::None) {
    capture_input(keys, pointer);
  } else if (typed_save) {
    typed_save_input(input, keys, pointer, dt);
  } else {
    launcher_input(input, pointer, dt);
  }
  draw(gpu);
  // The code is handed out once, after the frame with fade at 1 has been drawn; result goes back
  // to STAY so that the next call does not report it again.
  if (result != STAY && fade >= 1.0f) return std::exchange(result, STAY);
  return STAY;
}

}  // namespace lumo::launcher_screen
