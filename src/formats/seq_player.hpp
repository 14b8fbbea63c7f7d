// The state of a loaded sequence ready to play: its instruments and waves, the
// shared byte code, its tracks and voices.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

// Waves of a player, keyed by (wave-archive slot of the bank, wave number).
using WaveMap = std::map<std::pair<std::uint16_t, std::uint16_t>, std::shared_ptr<const Wave>>;

struct Track {
  struct Frame {
    std::int64_t position = 0;
    std::uint8_t count = 0;
  };
  // Shared by calls and loops, at most 3 entries.
  std::vector<Frame> stack;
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

  // A player at its start: one track in slot 0 at `pc`, every variable at -1.
  static SeqPlayer create(std::vector<sbnk::Instrument> instruments, WaveMap waves,
                          std::shared_ptr<const std::vector<std::uint8_t>> data, std::int64_t base, std::uint32_t rate,
                          std::uint8_t volume, std::int64_t pc);
};

}  // namespace lumo::formats
