// The sequence player and its synthesiser: up to 16 tracks of byte code
// stepped at the sequence's tempo, up to 16 voices (recorded wave, square wave
// or noise) with their envelopes, modulation, sweep, pitch and pan, mixed into
// interleaved stereo floats.
//
// Time runs in updates of UPDATE_PERIOD seconds: each update adds the tempo to
// a counter and runs one tick of the tracks per 240 in it (tempo 120: a tick
// every second update). Envelopes, modulation and fades advance once per update.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "formats/sbnk.hpp"
#include "formats/swav.hpp"

namespace lumo::formats {

// The fixed period of one player update, in seconds (about 191.96 per second).
inline constexpr double UPDATE_PERIOD = 0.005209527175851559;
// The output rate of the handheld's mixer, in Hz.
inline constexpr std::uint32_t OUTPUT_RATE = 32728;
// The envelope level of silence, in 1/128 of a tenth of a decibel.
inline constexpr std::int32_t SILENT_LEVEL = -92544;
// The largest step of a voice, in source samples (or periods) per output
// sample: far above any musical pitch, it keeps positions finite and bounds
// the noise generator's work per sample whatever the pitch adds up to.
inline constexpr double MAX_STEP = 64.0;
// The handheld's sound clock, in Hz, and the timer period its sound driver
// starts a square-wave or noise channel with at the instrument's base key.
inline constexpr double SOUND_CLOCK = 16756991.0;
inline constexpr double PSG_TIMER = 0x1F46;
// A square wave's source rate at its base key, in periods per second: one
// period is eight timer steps, so the base key sounds C4 (261.63 Hz).
inline constexpr double SQUARE_RATE = SOUND_CLOCK / PSG_TIMER / 8.0;
// The noise register's steps per second at its base key: one per timer step.
inline constexpr double NOISE_RATE = SOUND_CLOCK / PSG_TIMER;
// The most a voice's volume can rise above full level, in tenths of a decibel,
// so that its gain stays finite.
inline constexpr std::int64_t MAX_BOOST = 600;

// Waves of a player, keyed by (wave-archive slot of the bank, wave number).
using WaveMap = std::map<std::pair<std::uint16_t, std::uint16_t>, std::shared_ptr<const Wave>>;

// The envelope values (0 to 127) of a note as rates and levels.
std::int32_t attack_rate(std::uint8_t attack);
std::int32_t fall_rate(std::uint8_t decay_or_release);
std::int32_t sustain_level(std::uint8_t sustain);

struct Track {
  struct Frame {
    std::int64_t position = 0;
    std::uint8_t count = 0;
  };
  static constexpr std::size_t STACK = 3;
  // Shared by calls and loops: the first `depth` entries (a fixed array, so
  // that playing never allocates).
  std::array<Frame, STACK> stack{};
  std::uint8_t depth = 0;
  std::int64_t pc = 0;
  std::uint64_t program = 0;
  std::int32_t wait = 0;
  std::optional<std::uint8_t> attack, decay, sustain, release;
  std::int16_t sweep_pitch = 0;  // in 1/64 semitones
  std::uint16_t mod_delay = 0;   // in updates
  bool note_wait = true;
  bool tie = false;
  bool portamento = false;
  bool condition = false;
  bool ended = false;
  std::uint8_t volume = 127;
  std::uint8_t expression = 127;
  std::int8_t pan = 0;
  std::int8_t transpose = 0;
  std::int8_t bend = 0;
  std::uint8_t bend_range = 2;
  std::uint8_t priority = 64;
  std::uint8_t portamento_key = 60;
  std::uint8_t portamento_time = 0;
  std::uint8_t mod_depth = 0;
  std::uint8_t mod_speed = 16;
  std::uint8_t mod_type = 0;
  std::uint8_t mod_range = 1;
};

struct WaveVoice {
  std::shared_ptr<const Wave> wave;
};
struct SquareVoice {
  std::uint8_t duty = 0;  // 0 to 7
};
struct NoiseVoice {
  std::uint16_t state = 0x7FFF;
};
using VoiceKind = std::variant<WaveVoice, SquareVoice, NoiseVoice>;

enum class EnvelopeState : std::uint8_t { Attack, Decay, Sustain, Release };

// One sounding note.
struct Voice {
  VoiceKind generator;
  std::uint8_t track = 0;
  double position = 0;
  double step = 0;
  std::uint64_t serial = 0;
  float gain_left = 0;
  float gain_right = 0;
  std::int32_t duration = -1;  // ticks until release; -1: held
  std::int32_t level = SILENT_LEVEL;
  std::int32_t attack_rate = 0, decay_rate = 0, sustain_level = 0, release_rate = 0;
  std::int32_t sweep_pitch = 0, sweep_length = 0, sweep_count = 0;
  std::int32_t mod_phase = 0, mod_delay_count = 0;
  std::uint8_t key = 0, base_key = 0, velocity = 0, note_pan = 64, priority = 0;
  EnvelopeState envelope = EnvelopeState::Attack;
  bool ended = false;
};

struct SeqPlayer {
  std::vector<sbnk::Instrument> instruments;
  std::array<std::optional<Track>, 16> tracks;
  std::vector<Voice> voices;  // at most 16
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  std::int64_t base = 0;  // D, where the byte code starts
  WaveMap waves;
  std::array<std::int16_t, 32> variables{};
  double samples_per_update = 0;
  double countdown = 0;
  std::uint64_t serial = 0;
  bool fading = false;
  std::uint32_t fade_total = 0;
  std::uint32_t fade_left = 0;
  std::uint32_t rate = OUTPUT_RATE;
  std::uint32_t tempo_counter = 240;  // the first update runs a tick at once
  float sequence_volume = 1;
  std::uint32_t random = 0x12345678;
  std::uint16_t tempo = 120;
  bool stopped = false;
  std::uint8_t master_volume = 127;
  // The fade factor when the running fade started or was last shortened: the
  // factor is fade_start × fade_left ÷ fade_total.
  double fade_start = 1;

  // A player at its start: one track in slot 0 at `pc`, every variable at -1.
  // `rate` must not be 0.
  static SeqPlayer create(std::vector<sbnk::Instrument> instruments, WaveMap waves,
                          std::shared_ptr<const std::vector<std::uint8_t>> data, std::int64_t base, std::uint32_t rate,
                          std::uint8_t volume, std::int64_t pc);

  // Fills `out` with left, right pairs (an odd last value is left as it is).
  // Allocates nothing.
  void render(std::span<float> out);
  // Silence at once: every voice is dropped, nothing plays again.
  void stop();
  // Fades out linearly over `seconds` (at least one update), then stops. A
  // running fade is never lengthened; a shorter one goes on from the level
  // reached. NaN and infinities are refused (false, nothing changes).
  bool fade_out(float seconds);
  // Stopped, or no voice left and no track still running.
  bool finished() const;

  // One update; render runs them on its own clock.
  void update();
  // The fade's current factor, 1 when no fade runs.
  double fade_factor() const;

 private:
  void tick();
  void run(std::size_t slot, Track& track);
  void note_on(std::size_t slot, Track& track, std::uint8_t key, std::uint8_t velocity, std::int32_t duration);
  void update_voice(Voice& voice, double fade) const;
};

}  // namespace lumo::formats
