// Everything the game session reaches outside itself, as one table: the
// font, the audio output, the movie player, the field and character creation,
// the journal, the volume step, the clock and the settings. `defaults` fills
// what exists in the runtime; the program adds the renderer's font, audio and
// movies, and the tests put fakes everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/controls.hpp"
#include "config/settings.hpp"
#include "core/error.hpp"
#include "runtime/gfx/font.hpp"
#include "runtime/save/save_data.hpp"
#include "runtime/session/audio_out.hpp"
#include "runtime/session/scenes.hpp"

namespace lumo {
class Assets;
}

namespace lumo::session {

// The current slot's journal.
class Journal {
 public:
  virtual ~Journal() = default;
  virtual bool exists() const = 0;
  virtual core::Result<save::SaveData> load() const = 0;
  virtual core::Result<void> erase() = 0;
};

// The journal slots of the save library.
class SlotJournal : public Journal {
 public:
  bool exists() const override;
  core::Result<save::SaveData> load() const override;
  core::Result<void> erase() override;
};

// The volume step 0 to 10, kept for the run and stored in the settings.
class VolumeStore {
 public:
  virtual ~VolumeStore() = default;
  virtual std::uint32_t get() = 0;
  // Keeps min(step, 10) and stores it.
  virtual void set(std::uint32_t step) = 0;
};

// `LUMO_VOLUME` (a decimal number, one leading "+" allowed), else the
// settings' volume, capped at 10 and cached; `set` writes the settings file
// (a failed write is ignored).
class SettingsVolume : public VolumeStore {
 public:
  std::uint32_t get() override;
  void set(std::uint32_t step) override;

 private:
  std::optional<std::uint32_t> step_;
};

// The hour 0 to 23 that picks the title pictures of the time of day, from a
// clock in seconds since 1970 (UTC): the hour at UTC+1, the time zone of the
// game's European edition, whatever the machine's own; 1 before 1970.
int title_hour(std::int64_t seconds_since_1970);
// The title pictures' hour of the system clock.
std::optional<int> clock_title_hour();
// The title pictures' file suffix for an hour 0 to 23: "" from 6 to 16, "1"
// from 17 to 19, "2" otherwise.
std::string_view title_suffix(int hour);

// The display form of a game text: its markup tags removed.
std::string strip_tags(std::string_view text);

using MovieParts = std::span<const std::string_view>;

struct SessionServices {
  std::function<core::Result<std::unique_ptr<gfx::Font>>(const Assets&, config::FontChoice)> load_font;
  // None when no output can be opened.
  std::function<std::unique_ptr<AudioOut>(const Assets&)> open_audio;
  std::function<core::Result<std::unique_ptr<MoviePlayer>>(gfx::GpuDevice&, const Assets&, MovieParts)> open_movie;
  // The music track of a movie, by its number.
  std::function<std::optional<std::uint32_t>(const Assets&, std::uint32_t)> movie_music;
  std::function<core::Result<std::unique_ptr<FieldScene>>(const FieldLoad&)> load_field;
  // The new game's creation screen, on the session's renderer, assets and textures.
  std::function<core::Result<std::unique_ptr<CharaMakeScene>>(gfx::GpuDevice&, const Assets&, gfx::Textures&)>
      chara_make;
  // Tag mode's sockets for each field loaded; none without network.
  std::function<std::shared_ptr<net::TagNet>()> tag_net;
  // The rooms of online play for each field loaded; none without network.
  std::function<std::shared_ptr<net::NetStarter>()> net_starter;
  std::shared_ptr<Journal> journal;
  std::shared_ptr<VolumeStore> volume;
  // The title pictures' hour (`clock_title_hour`).
  std::function<std::optional<int>()> hour;
  std::function<config::Settings()> settings;
  std::function<config::Controls()> controls;
  // The display form of a game text (control tags replaced).
  std::function<std::string(std::string_view)> clean;
  // A diagnostic line for the error output.
  std::function<void(std::string_view)> report;

  // The journal slots, the settings volume, the clock's title hour, the settings and
  // key-binding files, tag stripping, the error output, and stand-ins for the
  // field and the character creation until theirs exist. Font, audio and
  // movies stay empty: without a font the session cannot start, without the
  // others it runs silent and skips movies.
  static SessionServices defaults();
};

// A field that shows nothing and never leaves: it stands in for the real one.
class PlaceholderField : public FieldScene {
 public:
  std::optional<Warp> update(gfx::GpuDevice&, gfx::Textures&, const input::Input&, float) override { return {}; }
  bool take_quit() override { return false; }
  std::optional<std::uint32_t> take_movie() override { return {}; }
  std::vector<scene::Sound> take_sounds() override { return {}; }
  core::Result<void> enter(gfx::GpuDevice&, gfx::Textures&, const Warp&) override { return {}; }
  std::optional<std::uint32_t> map_bgm() const override { return {}; }
  bool menu_open() const override { return false; }
  std::array<double, 3> clear_color() const override { return {0.0, 0.0, 0.0}; }
  void draw(gfx::Frame&, float, float, gfx::Textures&, gfx::Sprites&) override {}
  gfx::Sprites overlay_sprites(float, float) override { return {}; }
};

// A character creation that keeps the initial look: Confirm or Start is
// done, Cancel goes back.
class PlaceholderCharaMake : public CharaMakeScene {
 public:
  core::Result<Step> update(gfx::GpuDevice&, gfx::Textures&, const input::Input& input, float) override;
  const field::Appearance& look() const override { return look_; }
  std::string name() const override;
  std::vector<scene::Sound> take_sounds() override { return {}; }
  void view(gfx::GpuDevice&, const gfx::Font&, gfx::Textures&, gfx::TexId, gfx::Sprites&) override {}
  void draw_3d(gfx::Frame&, float, float) override {}

 private:
  field::Appearance look_ = field::Appearance::initial();
};

}  // namespace lumo::session
