// The audio output as the game session drives it: music, fanfares, the
// second (set-aside) track, sound effects and the two volume factors that the
// session's sound requests move. The mixer behind it lives with the renderer's
// platform code; the tests use a recording fake.
#pragma once

#include <cstdint>
#include <optional>

namespace lumo::session {

using SoundHandle = std::uint64_t;

// The effect banks of `play_sound`.
inline constexpr std::uint8_t FIELD_EFFECTS = 1;   // se_norm
inline constexpr std::uint8_t BATTLE_EFFECTS = 2;  // se_btl

// A volume factor moving towards its target at `rate` per second.
struct Fader {
  float current = 1.0f;
  float target = 1.0f;
  float rate = 0.0f;
  friend bool operator==(const Fader&, const Fader&) = default;
};

class AudioOut {
 public:
  virtual ~AudioOut() = default;

  // Steps the fades and drops finished sounds.
  virtual void update(float dt) = 0;

  virtual void play_music(std::uint32_t track) = 0;
  // Fade length in 1/60 s (0: at once); ignored while the scene lock is set.
  virtual void stop_music(std::uint32_t fade) = 0;
  // The track on the music slot, while it plays.
  virtual std::optional<std::uint32_t> music_track() const = 0;
  virtual void play_fanfare(std::uint32_t track) = 0;
  // Ends the fanfare and the music at once and starts the track.
  virtual void replace_music(std::uint32_t track) = 0;
  // The music that starts once the music slot falls silent (after a direct fanfare).
  virtual void set_pending(std::optional<std::uint32_t> track) = 0;
  // Ends the fanfare, the music and the second track at once and starts the track.
  virtual void replace_tracks(std::uint32_t track) = 0;
  // After a battle: the field's track (none: silence) on the second slot.
  virtual void play_second_track(std::optional<std::uint32_t> track, bool lost) = 0;

  // A handle, or none when the effect cannot play.
  virtual std::optional<SoundHandle> play_sound(std::uint8_t bank, std::uint32_t archive, std::uint32_t index) = 0;
  // Every playing effect fades over `fade` (1/60 s) and is marked as ending.
  virtual void fade_effects(std::uint32_t fade) = 0;
  // The effect of that handle alone, when it still plays.
  virtual void fade_effect(SoundHandle handle, std::uint32_t fade) = 0;

  // The scenes' volume factor and the map's music factor.
  virtual Fader& scene_volume() = 0;
  virtual Fader& music_factor() = 0;
  virtual void set_lock(bool on) = 0;

  // Every sink takes the volume step (0 to 10).
  virtual void apply_volume(std::uint32_t step) = 0;
};

}  // namespace lumo::session
