// The game's music, fanfares and sound effects: which tracks play, pause,
// fade and come back, at what volume. It runs on the game thread, stepped
// once a frame, and plays its sources through an `AudioOutput` (the mixer of
// the audio device, or a test's).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.hpp"
#include "core/error.hpp"
#include "formats/sdat.hpp"
#include "runtime/audio/mixer.hpp"

namespace lumo {
class Assets;
}

namespace lumo::audio {

// Set while a fanfare waits, plays or hands back to the music: scenes wait on it.
bool fanfare_busy();
void set_fanfare_busy(bool busy);

// The printed form of a sound: "Sequence(5)" or "Archive { archive: 1, index: 2 }".
std::string describe(const formats::SoundRef& ref);

// What the sounds are made from. A null source without an error is a sound
// that is silently not played (its bank is absent).
class SoundLibrary {
 public:
  virtual ~SoundLibrary() = default;
  // Music track `track` rendered at `rate`, stopped and faded through `cell`.
  virtual core::Result<std::unique_ptr<Source>> music(std::uint32_t track, std::shared_ptr<CommandCell> cell,
                                                      std::uint32_t rate) const = 0;
  // An effect of bank `bank` (1 field, 2 battle).
  virtual core::Result<std::unique_ptr<Source>> effect(std::uint32_t bank, const formats::SoundRef& sound,
                                                       std::shared_ptr<CommandCell> cell, std::uint32_t rate) const = 0;
};

// The three sound archives of the cartridge.
class SdatLibrary final : public SoundLibrary {
 public:
  static constexpr std::array<std::string_view, 3> kBanks{"data/sound/bgm.sdat", "data/sound/se_norm.sdat",
                                                          "data/sound/se_btl.sdat"};
  // Banks that cannot be read or parsed are absent, each with one line
  // "audio : {path} illisible ({error})" on the error output.
  static SdatLibrary load(const Assets& assets);
  explicit SdatLibrary(std::array<std::optional<formats::Sdat>, 3> banks) : banks_(std::move(banks)) {}

  core::Result<std::unique_ptr<Source>> music(std::uint32_t track, std::shared_ptr<CommandCell> cell,
                                              std::uint32_t rate) const override;
  core::Result<std::unique_ptr<Source>> effect(std::uint32_t bank, const formats::SoundRef& sound,
                                               std::shared_ptr<CommandCell> cell, std::uint32_t rate) const override;

 private:
  std::array<std::optional<formats::Sdat>, 3> banks_;
};

// A factor that moves towards its target at a rate a second.
struct Fade {
  float value = 1.0f;
  float target = 1.0f;
  float rate = 0.0f;
  void step(double dt);
};

// Volume steps 0 to 10.
inline constexpr std::uint32_t kMaxVolume = config::MAX_VOLUME;
// The step from LUMO_VOLUME (an unsigned decimal, optionally with "+", capped
// at 10) when it reads, else the settings' step (capped).
std::uint32_t volume_step(std::optional<std::string_view> env, std::uint32_t settings_volume);
// The step for this run: cached after the first call.
std::uint32_t volume();
// Caches min(step, 10) and stores it in the settings file (a failed save is ignored).
void set_volume(std::uint32_t step);
// The gain of a step: (step / 10)².
float gain_of(std::uint32_t step);

class Audio {
 public:
  enum class FanfareState : std::uint8_t { kNone, kWaiting, kPlaying, kResuming };
  // A fading sink still held after this long is dropped, ended or not.
  static constexpr double kFadeTimeout = 5.0;
  static constexpr std::size_t kMaxEffects = 12;
  static constexpr std::uint32_t kEncounterTrack = 23;

  // Plays through `output`, which must outlive it, at volume step `step`.
  Audio(AudioOutput& output, std::unique_ptr<SoundLibrary> library, std::uint32_t step);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  void update(double dt);
  void play_music(std::uint32_t track);
  void stop_music(std::uint32_t fade);
  void replace_tracks(std::uint32_t track);
  void replace_music(std::uint32_t track);
  void play_second_track(std::uint32_t kind, std::uint32_t track, bool restart);
  void play_fanfare(std::uint32_t track);
  std::optional<SinkId> play_sound(std::uint32_t bank, const formats::SoundRef& sound);
  // Sets both gains from `step` and every held sink's volume.
  void apply_volume(std::uint32_t step);

  void set_locked(bool locked) { locked_ = locked; }
  void set_pending(std::optional<std::uint32_t> track) { pending_ = track; }
  // The two factors of the music volume: the session's fades and a scene's request.
  Fade& session_fade() { return session_; }
  Fade& scene_fade() { return scene_; }

  // What tests and the scenes look at.
  std::optional<std::uint32_t> music_track() const { return music_ ? std::optional(music_->track) : std::nullopt; }
  std::optional<SinkId> music_sink() const { return music_ ? std::optional(music_->sink) : std::nullopt; }
  std::optional<std::uint32_t> set_aside_track() const {
    return set_aside_ ? std::optional(set_aside_->track) : std::nullopt;
  }
  FanfareState fanfare_state() const { return fanfare_.state; }
  float duck() const { return duck_.value; }
  std::size_t fading() const { return fading_.size(); }
  const std::vector<SinkId>& effects() const { return effects_; }
  float music_gain() const { return music_gain_; }

 private:
  struct Playing {
    SinkId sink = 0;
    std::uint32_t track = 0;
    std::shared_ptr<CommandCell> cell;
    bool paused = false;
  };
  struct Fanfare {
    FanfareState state = FanfareState::kNone;
    std::uint32_t track = 0;
    double timer = 0;
    std::optional<Playing> playing;
  };
  struct Fading {
    SinkId sink = 0;
    double age = 0;
  };

  float music_volume() const { return music_gain_ * session_.value * scene_.value; }
  std::optional<Playing> start(std::uint32_t track, float volume);
  void fade_out(std::optional<Playing>& slot, std::uint32_t command);
  void cut_fanfare();
  void pause(Playing& p, bool paused);
  void drop_ended();

  AudioOutput& output_;
  std::unique_ptr<SoundLibrary> library_;
  std::optional<Playing> music_;
  Fanfare fanfare_;
  std::optional<Playing> set_aside_;
  std::optional<std::uint32_t> pending_;
  std::vector<Fading> fading_;
  std::vector<SinkId> effects_;
  float music_gain_ = 0;
  float effect_gain_ = 0;
  Fade duck_;
  Fade session_;
  Fade scene_;
  bool locked_ = false;
};

}  // namespace lumo::audio
