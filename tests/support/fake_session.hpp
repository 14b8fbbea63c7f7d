// Stand-ins for what the game session drives: an audio output that records
// its calls, a movie, a field, a character creation, a journal and a volume
// store, each scripted by its test. Header only: each test binary that uses
// them links the session library.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "runtime/session/services.hpp"

namespace lumo::testing {

// Public members carry both the script and the record: a test sets flags, queues and values,
// drives the session, then reads the counters and logs. One-shot values, such as the field's warp,
// quit flag, movie and sounds, are cleared by the call that takes them and must be set again for a
// second event. Plain queries leave their value in place. The audio commands share one list of
// strings, so a test can compare their order across methods; `update` is only counted, which keeps
// frames out of that list.
class FakeAudio : public session::AudioOut {
 public:
  void update(float) override { ++updates; }
  void play_music(std::uint32_t track) override {
    calls.push_back(fmt::format("play_music {}", track));
    track_ = track;
  }
  // Only the log changes: after `play_music(5)` and `stop_music(30)`, `music_track()` still
  // answers 5. A test that needs no current track resets `track_` itself.
  void stop_music(std::uint32_t fade) override { calls.push_back(fmt::format("stop_music {}", fade)); }
  std::optional<std::uint32_t> music_track() const override { return track_; }
  void play_fanfare(std::uint32_t track) override { calls.push_back(fmt::format("play_fanfare {}", track)); }
  void replace_music(std::uint32_t track) override { calls.push_back(fmt::format("replace_music {}", track)); }
  // The word "none" keeps an absent track apart from track 0, which logs as "set_pending 0".
  void set_pending(std::optional<std::uint32_t> track) override {
    calls.push_back(track ? fmt::format("set_pending {}", *track) : std::string("set_pending none"));
  }
  void replace_tracks(std::uint32_t track) override { calls.push_back(fmt::format("replace_tracks {}", track)); }
  // Track 7 with `lost` set logs "play_second_track 7 true"; no track logs "play_second_track none
  // true".
  void play_second_track(std::optional<std::uint32_t> track, bool lost) override {
    calls.push_back(fmt::format("play_second_track {} {}", track ? fmt::format("{}", *track) : "none", lost));
  }
  // The request is logged before the refusal, so a refused sound still shows in `calls`. Handles
  // count up from 1, and a refusal uses none: play, refuse, play gives 1, nothing, 2.
  std::optional<session::SoundHandle> play_sound(std::uint8_t bank, std::uint32_t archive,
                                                 std::uint32_t index) override {
    calls.push_back(fmt::format("play_sound {} {} {}", bank, archive, index));
    if (refuse_sounds) return std::nullopt;
    return ++last_handle;
  }
  void fade_effects(std::uint32_t fade) override { calls.push_back(fmt::format("fade_effects {}", fade)); }
  void fade_effect(session::SoundHandle handle, std::uint32_t fade) override {
    calls.push_back(fmt::format("fade_effect {} {}", handle, fade));
  }
  // Both faders are handed out by reference and leave no log entry; a test reads `scene` and
  // `music` to see what was done to them.
  session::Fader& scene_volume() override { return scene; }
  session::Fader& music_factor() override { return music; }
  void set_lock(bool on) override { calls.push_back(fmt::format("set_lock {}", on)); }
  void apply_volume(std::uint32_t step) override { calls.push_back(fmt::format("apply_volume {}", step)); }

  std::vector<std::string> calls;
  int updates = 0;
  bool refuse_sounds = false;
  session::SoundHandle last_handle = 0;
  session::Fader scene;
  session::Fader music;
  std::optional<std::uint32_t> track_;
};

class FakeMovie : public session::MoviePlayer {
 public:
  explicit FakeMovie(float length = 10.0f) : length_(length) {}
  // The movie ends on the update that reaches its length: at length 10 and steps of 4 it answers
  // false at 4 and 8, then true at 12 and on later calls too. A length of 0 ends it on the first
  // update.
  bool update(gfx::GpuDevice&, float dt) override {
    elapsed_ += dt;
    return elapsed_ >= length_;
  }
  float elapsed() const override { return elapsed_; }
  // These point into this object, so they are valid only while the movie lives, and it must not be
  // moved or copied in the meantime.
  std::vector<const gfx::GpuTexture*> images() const override { return {&top, &bottom}; }
  std::optional<std::string> subtitle() const override { return subtitle_text; }

  gfx::GpuTexture top{256, 192, false, 901};
  gfx::GpuTexture bottom{256, 192, false, 902};
  std::optional<std::string> subtitle_text;

 private:
  float length_;
  float elapsed_ = 0.0f;
};

class FakeField : public session::FieldScene {
 public:
  std::optional<session::Warp> update(gfx::GpuDevice&, gfx::Textures&, const input::Input&, float) override {
    ++updates;
    // Moving from an optional leaves it engaged with a moved-from warp, so without the reset the
    // next update would hand out a second, hollow warp.
    auto warp = std::move(next_warp);
    next_warp.reset();
    return warp;
  }
  bool take_quit() override { return std::exchange(quit, false); }
  std::optional<std::uint32_t> take_movie() override { return std::exchange(movie, std::nullopt); }
  std::vector<scene::Sound> take_sounds() override { return std::exchange(sounds, {}); }
  core::Result<void> enter(gfx::GpuDevice&, gfx::Textures&, const session::Warp& warp) override {
    // Recorded before the failure check, so `entered` lists attempts, including those that
    // `enter_fails` turns down.
    entered.push_back(warp);
    if (enter_fails) return std::unexpected(core::Error("carte absente"));
    return {};
  }
  std::optional<std::uint32_t> map_bgm() const override { return bgm; }
  bool menu_open() const override { return menu; }
  bool recruiting() const override { return recruit; }
  std::array<double, 3> clear_color() const override { return {0.42, 0.62, 0.88}; }
  std::optional<session::MessageView> message_view() const override { return message; }
  std::optional<session::FieldMenuView> menu_view() const override { return menu_page; }
  // Adds to the caller's list and keeps what is already there, while `overlay_sprites` returns a
  // new list. The two use the same texture but different rectangles, {1, 2, 3, 4} and {5, 6, 7,
  // 8}, so a test can tell which call a sprite came from.
  void draw(gfx::Frame&, float, float, gfx::Textures&, gfx::Sprites& sprites) override {
    ++draws;
    sprites.push_back(gfx::Sprite{own_sprite_tex, {1, 2, 3, 4}});
  }
  gfx::Sprites overlay_sprites(float, float) override { return {gfx::Sprite{own_sprite_tex, {5, 6, 7, 8}}}; }

  int updates = 0;
  int draws = 0;
  std::optional<session::Warp> next_warp;
  bool quit = false;
  std::optional<std::uint32_t> movie;
  std::vector<scene::Sound> sounds;
  std::vector<session::Warp> entered;
  bool enter_fails = false;
  std::optional<std::uint32_t> bgm;
  bool menu = false;
  bool recruit = false;
  gfx::TexId own_sprite_tex = 0;
  std::optional<session::MessageView> message;
  std::optional<session::FieldMenuView> menu_page;
};

class FakeCharaMake : public session::CharaMakeScene {
 public:
  // Plays one scripted step per update, in order. An exhausted script means Stay, so a test lists
  // only the steps that matter; the check must come first, as `front` on an empty deque is
  // undefined.
  core::Result<Step> update(gfx::GpuDevice&, gfx::Textures&, const input::Input&, float) override {
    if (steps.empty()) return Step::Stay;
    const Step s = steps.front();
    steps.pop_front();
    return s;
  }
  const field::Appearance& look() const override { return made; }
  std::string name() const override { return entered; }
  std::vector<scene::Sound> take_sounds() override { return std::exchange(sounds, {}); }
  void view(gfx::GpuDevice&, const gfx::Font&, gfx::Textures&, gfx::TexId, gfx::Sprites&) override {}
  void draw_3d(gfx::Frame&, float, float) override {}

  std::deque<Step> steps;
  field::Appearance made;
  std::string entered;
  std::vector<scene::Sound> sounds;
};

class FakeJournal : public session::Journal {
 public:
  bool exists() const override { return present; }
  // Depends on `readable` alone, not on `present`: a test of a missing journal goes by `exists`,
  // and a successful load gives default data.
  core::Result<save::SaveData> load() const override {
    if (!readable) return std::unexpected(core::Error("saves/journal1.json : JSON invalide"));
    return save::SaveData{};
  }
  // `erases` counts attempts. A failed one leaves `present` true, so the session still finds a
  // journal afterwards.
  core::Result<void> erase() override {
    ++erases;
    if (erase_fails) return std::unexpected(core::Error("saves/journal1.json : accès refusé"));
    present = false;
    return {};
  }

  bool present = false;
  bool readable = true;
  bool erase_fails = false;
  int erases = 0;
};

class FakeVolume : public session::VolumeStore {
 public:
  std::uint32_t get() override { return step; }
  // Steps above 10 are held at 10: after `set(12)`, `get()` answers 10. The type is unsigned, so
  // no lower bound is needed.
  void set(std::uint32_t s) override { step = std::min<std::uint32_t>(s, 10); }
  std::uint32_t step = 3;
};

}  // namespace lumo::testing
