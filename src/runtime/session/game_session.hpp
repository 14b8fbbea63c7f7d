// The running game inside the application: the asset store, the audio
// output, the interface font and textures, the hero's look for a new game,
// and a small scene machine (logos, title, title menu, movie, field,
// character creation). Every scene change goes through a fade to black; map
// changes inside the field go through a faster fade of their own.
//
// The application creates it when the game starts, then calls `update` once
// a frame with the frame's time step and input, then `draw`, and leaves the
// game once `quitting` is set and `fade` has reached 1.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/controls.hpp"
#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/gfx/anchored_sprites.hpp"
#include "runtime/gfx/canvas.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/gfx/ui_pictures.hpp"
#include "runtime/input/input.hpp"
#include "runtime/session/audio_out.hpp"
#include "runtime/session/scenes.hpp"
#include "runtime/session/services.hpp"

namespace lumo::session {

// The scene codes; the start codes `CONTINUE` and `NEW_GAME` become the field.
enum class SceneKind : std::uint8_t { Logos = 0, Title = 1, TitleMenu = 2, Movie = 3, Field = 4, CharaMake = 5 };
inline constexpr std::uint8_t CONTINUE = 6;
inline constexpr std::uint8_t NEW_GAME = 7;
// A new game's field with a scripted battle at once (LUMO_BATTLE's, else the first).
inline constexpr std::uint8_t BATTLE = 8;
inline constexpr std::int32_t FIRST_BATTLE = 1;
inline constexpr std::uint8_t NO_SCENE = 255;

// Fade speeds, in fade units per second (1 is black).
inline constexpr float FADE_IN = 2.5f;
inline constexpr float FADE_OUT = 3.0f;
inline constexpr float MAP_FADE_OUT = 4.0f;
inline constexpr float QUIT_FADE_OUT = 1.5f;
inline constexpr float LOGO_SECONDS = 2.5f;
inline constexpr float VOLUME_SHOWN_SECONDS = 2.0f;

// The title menu's music, started with the title menu and character creation.
inline constexpr std::uint32_t MENU_MUSIC = 2;
// The opening movie: its number among the game's movies and its two parts.
inline constexpr std::uint32_t OPENING_MOVIE = 4;
inline constexpr std::array<std::string_view, 2> OPENING_PARTS{"morvek_OP_A", "morvek_OP_B"};

// The title menu's question.
enum class Question : std::uint8_t {
  First = 0,         // erase the journal?
  Second = 1,        // really?
  Erased = 2,        // notice: the journal was erased
  Failed = 3,        // notice: the journal could not be erased
  NotContinued = 4,  // notice: the journal could not be continued (`notice` says why)
  None = 255,
};

// One scene with its payload.
struct Scene {
  SceneKind kind = SceneKind::Logos;
  std::size_t logo = 0;     // logos: the logo shown
  std::uint8_t cursor = 1;  // title menu: 0 continue, 1 new game, 2 erase
  std::unique_ptr<MoviePlayer> movie;
  std::unique_ptr<FieldScene> field;
  std::unique_ptr<CharaMakeScene> chara;
};

// "Volume : {bar} {n}/10", or "Volume : muet" at step 0.
std::string volume_text(std::uint32_t step);
// A logo's opacity `t` seconds into its 2.5 s: in over 0.5 s, out over the last 0.5 s.
float logo_alpha(float t);

class GameSession {
 public:
  // Builds the session and its first scene from a start code (a scene code,
  // `CONTINUE` or `NEW_GAME`). Fails when the font cannot be loaded or the
  // first scene cannot be built.
  static core::Result<std::unique_ptr<GameSession>> create(gfx::GpuDevice& gpu, Assets assets, std::uint8_t start,
                                                           SessionServices services);

  // One frame; `dt` in seconds, already multiplied by the speed setting. An
  // error ends the game.
  core::Result<void> update(gfx::GpuDevice& gpu, const input::Input& input, float dt);
  // The scene of a code (unknown codes give the logos), or the error of building it.
  core::Result<Scene> switch_scene(gfx::GpuDevice& gpu, std::uint8_t code);
  // The title menu that says why the journal could not be continued.
  Scene not_continued(const core::Error& why);

  // The frame of the session's state, the touch pad's sprites over it, for
  // the renderer to draw. It points into the session's textures and the
  // movie's images until the next `update`. It also ends the texture
  // registry's frame (idle text textures are recycled). An empty window
  // (minimised) gives an empty frame.
  gfx::Frame draw(gfx::GpuDevice& gpu, std::span<const gfx::Sprite> pad_sprites);

  // Whether the current slot has a journal, as last looked at (the title menu
  // asks every frame; the disk is asked on entering the title menu and after
  // an erase).
  bool journal_exists() const { return journal_exists_; }

  Assets assets;
  SessionServices services;
  std::unique_ptr<AudioOut> audio;  // none: silent
  std::unique_ptr<gfx::Font> font;
  gfx::Textures textures;
  gfx::TexId black = 0;
  gfx::TexId white = 0;
  std::vector<gfx::TexId> logos;
  std::optional<gfx::TexId> title_top;
  std::optional<gfx::TexId> title_bottom;
  std::unordered_map<std::uint32_t, std::string> title_menu_texts;
  std::optional<std::array<gfx::TexId, 8>> window_frame;
  std::array<gfx::TexId, 3> cursors{};  // right, down, up
  // Interface pictures of the menu screens.
  std::optional<gfx::TexId> bg_st, bg_ii0, tmap_base, bg_strdw, eq_back, eq_frame, eq_name_tag;
  std::array<std::optional<gfx::TexId>, 8> equipment_tabs{};
  std::array<std::optional<gfx::TexId>, 4> sort_buttons{};
  std::optional<gfx::TexId> status_screen;
  std::array<std::optional<std::array<gfx::TexId, 4>>, 3> equipment_cursors{};
  std::optional<gfx::TexId> equipment_mark;
  std::map<std::uint32_t, std::string> str_sgs;
  std::array<std::optional<gfx::TexId>, 5> tmuo{};
  // The pictures the menu's cards name (a treasure map's location), each loaded once.
  std::map<std::string, std::optional<gfx::TexId>> menu_pictures;
  // Item icons of the menus, the first picture of their "d_" sheet, each loaded once.
  gfx::SheetCache menu_icons;
  config::Controls controls;
  field::Appearance look;
  std::string hero_name;
  float text_scale = 1.0f;  // 1, 1.3 or 1.6 by the settings' text size

  Scene scene;
  float scene_time = 0.0f;
  float fade = 1.0f;
  std::uint8_t next_scene = NO_SCENE;
  bool quitting = false;
  std::optional<Warp> pending_warp;
  std::unique_ptr<MoviePlayer> overlay_movie;
  std::map<std::uint8_t, SoundHandle> held_sounds;
  float volume_shown = 0.0f;
  float field_time = 0.0f;
  Question question = Question::None;
  bool answer = false;  // false "no", true "yes"
  std::string notice;   // the text of the notice `NotContinued`
  bool pad_in_use = false;

  // Whether a screen opened in the last update (another scene, or another of
  // the field's screens): the keys held then must be released before they
  // act on it. Taken and cleared.
  bool take_screen_opened() { return std::exchange(screen_opened_, false); }

  // Serves one sound request of the field or a scene.
  void play(const scene::Sound& sound);

 private:
  GameSession(Assets a, SessionServices s) : assets(std::move(a)), services(std::move(s)) {}

  void choose(std::uint8_t code) {
    if (next_scene == NO_SCENE) next_scene = code;
  }
  void refresh_journal() { journal_exists_ = services.journal && services.journal->exists(); }
  // Which screen takes the keys: the scene's kind and question, and the field's own screen.
  std::uint64_t input_screen() const;
  // The pictures of the field's menus (equipment, status, story, treasure
  // maps, attitudes): loaded with the second picture drawn, or with the first
  // when the game starts on a scene that may show them, so that the logos
  // and the title come up without waiting for them. The pictures missing at
  // the start and among these are reported then, in one line.
  void load_menu_pictures(gfx::GpuDevice& gpu);
  // Whether the scene's drawing may show a menu picture.
  static bool shows_menu_pictures(SceneKind kind) {
    return kind != SceneKind::Logos && kind != SceneKind::Title && kind != SceneKind::TitleMenu;
  }
  // After a switch: the menu music for the title menu and character
  // creation, and with `movie` the movie's own music.
  void start_switch_music(bool movie);
  core::Result<std::unique_ptr<MoviePlayer>> open_opening(gfx::GpuDevice& gpu);
  void report(std::string_view line) const;
  core::Result<void> step_scene(gfx::GpuDevice& gpu, const input::Input& input, float dt);
  void step_title_menu(const input::Input& input);
  void step_question(const input::Input& input);
  void step_field(gfx::GpuDevice& gpu, const input::Input& input, float dt);
  void step_map_change(gfx::GpuDevice& gpu, float dt);
  core::Result<std::unique_ptr<FieldScene>> load_field(gfx::GpuDevice& gpu, bool new_game, const save::SaveData* saved,
                                                       std::optional<std::int32_t> battle = std::nullopt);

  void draw_scene(gfx::GpuDevice& gpu, gfx::Frame& frame, gfx::Sprites& sprites, std::vector<gfx::SpriteDraw>& images);
  void draw_title_pictures(gfx::Sprites& sprites) const;
  void draw_title_menu(gfx::GpuDevice& gpu, gfx::Sprites& sprites);
  void draw_question(gfx::GpuDevice& gpu, gfx::Sprites& sprites, float by);
  void draw_movie(gfx::GpuDevice& gpu, const MoviePlayer& movie, gfx::Sprites& sprites,
                  std::vector<gfx::SpriteDraw>& images);
  void draw_volume(gfx::GpuDevice& gpu, gfx::Sprites& sprites);
  // The running battle's windows over the field's drawing of its stage.
  void draw_battle(gfx::GpuDevice& gpu, gfx::Sprites& sprites, const battle::BattleScreen& screen, float w, float h);
  void draw_message(gfx::GpuDevice& gpu, gfx::Sprites& sprites, const MessageView& view, float w, float h);
  // A text at px(n) with its top-left corner at (x, y), or centred on x.
  void text(gfx::GpuDevice& gpu, gfx::Sprites& sprites, std::string_view text, float n, gfx::Rgb color, float x,
            float y, bool centred = false, float alpha = 1.0f);
  // A title-menu text by number, cleaned, "?" when missing.
  std::string menu_text(std::uint32_t number) const;
  std::uint32_t px(float n) const;
  // The field's windows over the whole window (the message window and the
  // counters' lists): window pixels per handheld pixel of one screen
  // fitted into the window, and the text size n at that scale.
  static float field_scale(float w, float h);
  std::uint32_t field_px(float n, float w, float h) const;

  bool journal_exists_ = false;
  std::uint64_t screen_ = 0;
  bool screen_opened_ = false;
  bool menu_pictures_loaded_ = false;
  bool drawn_ = false;
  gfx::MissingPictures missing_;
  bool auto_movies_ = false;  // LUMO_AUTO: movies over the field may be cut without a key
  float k_ = 1.0f;            // layout scale of the frame being drawn
  float x0_ = 0.0f;           // the screens' top-left corner
  float y0_ = 0.0f;
};

}  // namespace lumo::session
