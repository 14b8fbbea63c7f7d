// The game program's own launcher: a full-window screen drawn with the game's
// pictures, window frames and font. Five pages on tabs — the journal slots
// (new game, continue, DS save import, erase), the key bindings, the
// settings, the roadmap and the mods folder — with a status panel, a hint
// bar and yes/no dialogs before anything that loses data or leaves.
//
// The application creates it on the game files, then each frame hands it
// the frame's input and calls `events`, draws `frame()` and reads the code:
// STAY, BACK_TO_IMPORT, QUIT, or a start scene (5 new game, 6 continue) in
// the journal slot it has set in the save library.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "config/controls.hpp"
#include "config/settings.hpp"
#include "core/error.hpp"
#include "runtime/app/mods.hpp"
#include "runtime/app/platform_services.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/canvas.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/hero/hero.hpp"
#include "runtime/input/input.hpp"
#include "runtime/language_pack.hpp"
#include "runtime/launcher/import_job.hpp"
#include "runtime/launcher/launcher.hpp"
#include "runtime/launcher/roadmap.hpp"
#include "runtime/launcher_screen/journal_slots.hpp"
#include "runtime/launcher_screen/symbols.hpp"
#include "runtime/session/audio_out.hpp"
#include "runtime/session/services.hpp"

namespace lumo::launcher_screen {

inline constexpr std::uint8_t STAY = 255;
inline constexpr std::uint8_t BACK_TO_IMPORT = 8;
inline constexpr std::uint8_t QUIT = 9;

// Start scenes of the result.
inline constexpr std::uint8_t NEW_GAME = 5;
inline constexpr std::uint8_t CONTINUE = 6;

// Commands of the dialog buttons (the low byte of a code; the high byte is a slot).
enum Command : std::uint8_t {
  CANCEL = 8,
  ASK_NEW_GAME = 10,
  ASK_IMPORT = 11,
  PICK_SAVE = 12,
  ASK_ERASE = 13,
  ERASE = 14,
  REIMPORT = 15,
  QUIT_GAME = 16,
  RESET_KEYS = 17,
  RESET_SETTINGS = 18,
  INSTALL = 19,
  RESTART = 20,
  IMPORT_TYPED = 21,  // the DS save at the typed path
};

inline constexpr std::uint16_t with_slot(std::uint8_t command, std::uint8_t slot) {
  return static_cast<std::uint16_t>(command | slot << 8);
}
// The slot of a code: its high byte, 0 as 1, above 9 as 9.
std::uint8_t slot_of(std::uint16_t code);

struct DialogButton {
  std::string label;
  std::uint16_t code = CANCEL;
  friend bool operator==(const DialogButton&, const DialogButton&) = default;
};

struct LauncherDialog {
  std::string title;
  std::string text;
  std::vector<DialogButton> buttons;
  std::size_t cursor = 0;
};

// "Oui" with the code, "Non" (cancel) highlighted.
LauncherDialog yes_no_dialog(std::string_view title, std::string text, std::uint16_t code);
LauncherDialog info_dialog(std::string_view title, std::string text);
// The choices of slot n: a new game or an import for an empty slot; continue,
// new game, import or erase for a slot with a journal; for a damaged journal
// its reason, and a new game, an import or erase, each asked first.
LauncherDialog slot_dialog(const Slots& slots, std::uint8_t n, const Damage& damaged = {});

// Where the pointer may act, as the last drawn frame registered it.
enum ZoneKind : std::int32_t {
  ZONE_STOP = -1,  // ends the search: nothing under it acts
  ZONE_TAB = 0,
  ZONE_ITEM = 1,
  ZONE_CELL = 2,
  ZONE_ARROW = 3,
  ZONE_BUTTON = 4,
  ZONE_BACK = 5,
  ZONE_AROUND = 6,  // beside an open dialog
};

struct TouchZone {
  float x = 0, y = 0, w = 0, h = 0;  // window pixels
  std::int32_t kind = ZONE_ITEM;
  float step = 0;
  std::uint64_t index = 0;
  std::uint8_t extra = 0;  // the controls column of a cell
  bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

// The pointer as the window reports it between two frames.
struct PointerState {
  glm::vec2 pos{0, 0};
  bool moved = false;
  bool click = false;
  glm::vec2 click_pos{0, 0};
  bool held = false;
  bool inside = true;
  float wheel = 0;  // steps since the last frame, upwards positive
};

// Keys and pad buttons that went down this frame, by their stored names,
// for the key capture.
struct CaptureInput {
  std::vector<std::string> keys;
  std::vector<std::string> buttons;
};

enum class CaptureState : std::uint8_t { Replace = 0, Add = 1, None = 2 };

struct KeyCapture {
  std::size_t row = 0;
  std::uint8_t column = 0;
  float start = 0;
  CaptureState state = CaptureState::None;
};

// What the screen reaches outside itself; empty members are skipped.
struct ScreenServices {
  std::function<core::Result<std::unique_ptr<gfx::Font>>(const Assets&, config::FontChoice)> load_font;
  std::function<std::unique_ptr<session::AudioOut>(const Assets&)> open_audio;
  std::shared_ptr<app::PlatformServices> platform;
  std::shared_ptr<session::VolumeStore> volume;
  // Seconds since 1970 (UTC), for the title pictures of the time of day
  // (`session::title_hour`); empty: the system clock.
  std::function<std::int64_t()> now;
  std::function<std::string(std::string_view)> clean;
  std::function<void(std::uint32_t, std::uint32_t)> resize_window;
  std::function<void(bool)> set_fullscreen;
  std::function<std::size_t()> count_pads;
  // The translation pack's creation, run on a worker thread.
  std::function<core::Result<NewLanguagePack>(const Assets&)> new_language_pack;
  // The conversion of the extracted movies, run as a movie-only import job
  // when the screen opens on game files whose movies are not converted.
  launcher::MovieConverter convert_movies;
};

// The page's item counts, by tab.
inline constexpr std::size_t TAB_COUNT = 5;
inline constexpr std::size_t CONTROL_ROWS = 16;
inline constexpr std::size_t SETTING_ROWS = 13;
inline constexpr std::size_t MOD_ACTIONS = 4;

// The window size after `step` from the current one: the next preset, or the
// first preset for a size that is none.
std::pair<std::uint32_t, std::uint32_t> next_window_size(std::uint32_t width, std::uint32_t height, int step);

// The short key text of an action in the hint bar: its first key's label and
// its first pad button's short name as "key/button", the one of them it has,
// or "—" with neither.
std::string binding_hint(const config::Controls& controls, std::string_view action, bool azerty);

class LauncherScreen {
 public:
  static core::Result<std::unique_ptr<LauncherScreen>> create(gfx::GpuDevice& gpu,
                                                              const std::filesystem::path& assets_folder,
                                                              ScreenServices services, bool just_imported);
  ~LauncherScreen();
  LauncherScreen(const LauncherScreen&) = delete;
  LauncherScreen& operator=(const LauncherScreen&) = delete;

  // One frame: background results, input and actions, then the drawing into
  // `frame()`. Gives STAY, or once the veil is black the pending result.
  std::uint8_t events(gfx::GpuDevice& gpu, const input::Input& input, const CaptureInput& keys, PointerState& pointer,
                      float dt);
  const gfx::Frame& frame() const { return frame_; }
  // The sprites of the last drawn frame, by texture handle.
  const gfx::Sprites& sprites() const { return sprites_; }

  // Rebuilds the font for the current language; keeps the old one on failure.
  void reload_font();
  void set_status(std::string text);
  void run_command(std::uint16_t code);
  void activate_item(std::size_t index);
  void adjust_item(std::size_t index, int step);
  void switch_tab(int step);
  void reload_slots();
  std::size_t item_count() const;
  // The directions' key repeat: down at once, after 0.38 s, then every 0.07 s.
  bool key_repeat(const input::Input& input, input::Action action, float dt);

  // Resources.
  Assets assets;
  ScreenServices services;
  std::unique_ptr<gfx::Font> font;
  std::unique_ptr<GlyphText> glyphs;
  gfx::Textures textures;
  gfx::WindowSkin skin;
  std::array<gfx::TexId, 3> cursors{};
  gfx::TexId black = 0;
  std::optional<gfx::TexId> top_picture;
  std::optional<gfx::TexId> bottom_picture;
  // The import-done page's logo (the game's, when it reads) and its glint.
  std::optional<gfx::TexId> logo;
  gfx::TexId glint = 0;
  gfx::TexId shade = 0;
  std::unique_ptr<session::AudioOut> audio;
  std::unique_ptr<launcher::Launcher> updates;  // the process's update check and install

  // Pages.
  std::uint8_t tab = 0;
  std::array<std::size_t, TAB_COUNT> cursor{};
  std::array<std::size_t, TAB_COUNT> first_row{};
  bool tabs_focused = false;
  std::uint8_t column = 0;
  // The layout of the key labels: the program's one (`input::keyboard_azerty`).
  bool azerty() const { return input::keyboard_azerty(); }
  // The hints name pad buttons (the last press came from a pad).
  bool pad_in_use = false;
  KeyCapture capture;
  std::optional<launcher::Progress> roadmap;
  bool roadmap_open = false;
  std::size_t roadmap_domain = 0;
  std::size_t roadmap_return = 0;
  std::vector<app::ModFile> mod_files;
  bool mods_active = true;
  std::optional<std::future<core::Result<NewLanguagePack>>> new_language_job;
  Slots slots;
  Damage damaged;
  SummaryTables slot_tables;
  // The heroes of the journal slots (by slot number) turning in the status
  // panel, loaded from their looks on first display; none when that failed.
  std::unordered_map<std::uint8_t, std::optional<hero::Hero>> previews;
  std::optional<LauncherDialog> dialog;

  // Status and timers.
  std::optional<std::pair<std::string, float>> status;
  float clock = 0;
  float fade = 1;
  std::uint8_t result = STAY;
  std::uint8_t intro = 2;
  float intro_time = 0;
  bool music_after_intro = false;
  std::size_t pads = 0;

  // Settings and input.
  config::Settings settings;
  config::Controls controls;
  std::unordered_map<std::uint8_t, float> repeat;
  std::vector<TouchZone> zones;

  // Updates and imports.
  app::UpdateStatus update_seen;
  bool update_asked = false;
  std::shared_ptr<app::PendingSlot<app::PickAnswer>> sav_pick;
  std::uint8_t sav_slot = 1;
  // The path of a DS save being typed, where no file dialog can open: the
  // dialog shows it, Enter imports it, Escape closes it.
  std::optional<std::string> typed_save;
  std::string typed_why;  // the dialog's text above the typed line
  // The movie-only job while it runs, and whether the movies are converted.
  std::shared_ptr<launcher::ImportState> conversion;
  bool movies_done = false;

 private:
  LauncherScreen(Assets a, ScreenServices s) : assets(std::move(a)), services(std::move(s)) {}
  void move_sound();
  void choose_sound();
  void save_settings();
  void save_controls();
  void clear_bindings(std::size_t row, std::uint8_t col);
  void finish_save_import();
  void import_save_file(const std::filesystem::path& path);
  void open_typed_save(std::string why);
  void typed_save_input(const input::Input& input, const CaptureInput& keys, PointerState& pointer, float dt);
  void poll_language_pack();
  void poll_update();
  void poll_conversion();
  void update_item();
  void launcher_input(const input::Input& input, PointerState& pointer, float dt);
  void capture_input(const CaptureInput& keys, PointerState& pointer);
  void hit(const TouchZone& zone);
  void hover(const TouchZone& zone);
  void page_cancel();
  void draw(gfx::GpuDevice& gpu);
  // The selected slot's hero, loaded on first display; none for an empty slot or a model that failed.
  hero::Hero* preview_model(gfx::GpuDevice& gpu);
  void draw_preview(gfx::GpuDevice& gpu, hero::Hero& model, gfx::Rect area, float scale, float W, float H);

  gfx::Frame frame_;
  gfx::Sprites sprites_;
  bool texts_stale_ = false;
};

}  // namespace lumo::launcher_screen
