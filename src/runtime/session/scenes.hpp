// What the game session runs but does not own the rules of: the field, the
// character creation and the movie player. Each is an interface, so that the
// session's scene machine and its drawing are tested with fakes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "runtime/battle/draw/battle_screen.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/gfx/device.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/gfx/frame.hpp"
#include "runtime/gfx/sprite.hpp"
#include "runtime/gfx/textures.hpp"
#include "runtime/input/input.hpp"
#include "runtime/scene/sound.hpp"
#include "runtime/session/counter_view.hpp"
#include "runtime/session/menu_view.hpp"

namespace lumo {
class Assets;
}

namespace lumo::save {
struct SaveData;
}

namespace lumo::net {
class TagNet;
class NetStarter;
}  // namespace lumo::net

namespace lumo::session {

// A pending map change: the destination map's code, where the hero stands,
// and the scene it starts.
struct Warp {
  std::string map;
  std::optional<std::array<float, 3>> position;
  std::optional<float> facing;
  std::optional<std::int32_t> scene;
  friend bool operator==(const Warp&, const Warp&) = default;
};

// A converted movie playing: its images (at most two, the top screen's
// first) are textures the player owns.
class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;
  // One frame; true once the movie has ended.
  virtual bool update(gfx::GpuDevice& gpu, float dt) = 0;
  // Seconds played.
  virtual float elapsed() const = 0;
  virtual std::vector<const gfx::GpuTexture*> images() const = 0;
  virtual std::optional<std::string> subtitle() const = 0;
};

// What the field shows in its message window this frame: the text, the
// characters of it typed so far, the selected yes/no answer while a choice
// is shown, and how the window is drawn (shake in handheld pixels).
struct MessageView {
  std::optional<std::size_t> choice;
  std::string text;
  std::size_t shown = 0;
  bool centered = false;
  bool boxless = false;
  float alpha = 1.0f;
  bool outlined = false;
  std::array<float, 2> shake{0.0f, 0.0f};
};

// A character creation's drawing: its menus and name entry as sprites, then
// the figurine's meshes.
class CreationDrawing {
 public:
  virtual ~CreationDrawing() = default;
  virtual void view(gfx::GpuDevice& gpu, const gfx::Font& font, gfx::Textures& textures, gfx::TexId black,
                    gfx::Sprites& sprites) = 0;
  virtual void draw_3d(gfx::Frame& frame, float w, float h) = 0;
};

// The field: exploration, menus, scenes and battles.
class FieldScene {
 public:
  virtual ~FieldScene() = default;

  // One frame; a map change it asks for.
  virtual std::optional<Warp> update(gfx::GpuDevice& gpu, gfx::Textures& textures, const input::Input& input,
                                     float dt) = 0;
  // The frame's requests, each taken and cleared: leave the game, a movie, sounds.
  virtual bool take_quit() = 0;
  virtual std::optional<std::uint32_t> take_movie() = 0;
  virtual std::vector<scene::Sound> take_sounds() = 0;

  // Loads the warp's destination; on an error the current map stays.
  virtual core::Result<void> enter(gfx::GpuDevice& gpu, gfx::Textures& textures, const Warp& warp) = 0;
  // The current map's music track.
  virtual std::optional<std::uint32_t> map_bgm() const = 0;
  virtual bool menu_open() const = 0;
  // Which screen takes the keys now (the field, a window, a counter, the
  // menu's page, a battle's phase), told apart by value only: a change is a
  // screen opening, which the keys held then do not act on.
  virtual std::uint64_t input_screen() const { return 0; }
  // Whether a recruit is being created at the recruiting place: the field
  // then shows that character creation, whose right-hand screen is the touch
  // screen.
  virtual bool recruiting() const { return creation() != nullptr; }
  // The recruit's creation being shown, drawn instead of the field.
  virtual CreationDrawing* creation() const { return nullptr; }

  virtual std::array<double, 3> clear_color() const = 0;
  // The message window's text, when the field shows one.
  virtual std::optional<MessageView> message_view() const { return std::nullopt; }
  // The running battle's screen, while a battle runs.
  virtual std::optional<battle::BattleScreen> battle_screen() const { return std::nullopt; }
  // The open field menu, when there is one.
  virtual std::optional<FieldMenuView> menu_view() const { return std::nullopt; }
  // The world map with the places seen, for the story page, into `rect`.
  virtual void draw_story_map(gfx::Sprites& /*sprites*/, gfx::Rect /*rect*/) const {}
  // The choice list of an open counter, drawn above the message window.
  virtual std::optional<CounterListView> counter_list() const { return std::nullopt; }
  // The numbers of the attitudes band's four texts (top, left, right,
  // bottom), while the party gathers and the field is idle.
  virtual std::optional<std::array<std::uint32_t, 4>> attitude_band() const { return std::nullopt; }
  // The world into the frame, the field's own sprites appended to `sprites`.
  virtual void draw(gfx::Frame& frame, float w, float h, gfx::Textures& textures, gfx::Sprites& sprites) = 0;
  // The field's animated overlay, drawn last.
  virtual gfx::Sprites overlay_sprites(float w, float h) = 0;
};

// Character creation, from its main screen.
class CharaMakeScene : public CreationDrawing {
 public:
  enum class Step : std::uint8_t { Stay = 0, Done = 1, Back = 2 };

  virtual ~CharaMakeScene() = default;

  virtual core::Result<Step> update(gfx::GpuDevice& gpu, gfx::Textures& textures, const input::Input& input,
                                    float dt) = 0;
  // After `Done`: the created look and the entered name.
  virtual const field::Appearance& look() const = 0;
  virtual std::string name() const = 0;
  // The frame's sound requests, taken and cleared.
  virtual std::vector<scene::Sound> take_sounds() = 0;
};

// What building a field is given.
struct FieldLoad {
  gfx::GpuDevice& gpu;
  const Assets& assets;
  const gfx::Font& font;
  gfx::Textures& textures;
  bool new_game = false;
  const field::Appearance& look;
  const std::string& hero_name;
  const save::SaveData* saved = nullptr;  // the journal of a continued game
  std::optional<std::int32_t> battle{};   // a scripted battle to start at once, unless LUMO_BATTLE names one
  // Tag mode's sockets; none runs tag mode without network (canvassing finds nobody).
  std::shared_ptr<net::TagNet> tag{};
  // The rooms of online play; none plays alone.
  std::shared_ptr<net::NetStarter> net{};
};

}  // namespace lumo::session
