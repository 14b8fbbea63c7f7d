/*
 * Plays a sequence by turning track byte code into voices and voices into stereo samples. render
 * cuts its output where updates fall due; update moves the fade on, runs the ticks that have come
 * due and then gives the voices their pitch and gains, and mix holds those values until the next
 * update. Within a tick, run executes a track's commands up to its next wait, and note_on adds or
 * reuses a voice. Voices know their track by slot number and read its settings again at each
 * update, so volume, bend or modulation commands also change notes already sounding. Ticks must
 * come before update_voice, since a new voice has step and gains of 0 until then.
 */
#include "formats/seq_player.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

#include "formats/sseq.hpp"

namespace lumo::formats {
namespace {

constexpr std::size_t MAX_VOICES = 16;
constexpr std::size_t TRACKS = 16;
constexpr int MAX_COMMANDS = 9999;  // per track and tick; the next one ends the track
constexpr std::uint32_t TICK = 240;
// One above SILENT_LEVEL, so the strict comparison in update_voice ends a voice once its level is
// at or below SILENT_LEVEL.
constexpr std::int32_t RELEASED_LEVEL = -92543;  // a release below this has ended

// Attack values 109 to 127, indexed by 127 − attack.
constexpr std::array<std::int32_t, 19> ATTACK_TABLE = {0,  1,   5,   14,  26,  38,  51,  63,  73, 84,
                                                       92, 100, 109, 116, 123, 127, 132, 137, 143};

// round(127 × sin(2π k ÷ 128)), half away from zero: the modulation's wave,
// computed once.
const std::array<std::int32_t, 128>& sine_table() {
  // Filled on the first call; entry 32, a quarter turn, is 127 and entry 96 is -127.
  static const std::array<std::int32_t, 128> table = [] {
    std::array<std::int32_t, 128> t{};
    for (std::size_t k = 0; k < t.size(); ++k) {
      t[k] = static_cast<std::int32_t>(
          std::round(127.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(k) / 128.0)));
    }
    return t;
  }();
  return table;
}

// The low 16 bits of a 32-bit result, as a signed value.
std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }
std::uint8_t low8(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::int8_t low8_signed(std::int32_t v) { return static_cast<std::int8_t>(low8(v)); }

// A 32-bit product taken modulo 2^32 and read as signed, as the handheld computes it.
std::int32_t wrapped_product(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a * b); }

// (v ÷ 127)², v first limited to 127.
double loudness(std::uint8_t v) {
  // A value of 64 gives (64 ÷ 127)², about 0.254.
  const double x = static_cast<double>(std::min<std::uint8_t>(v, 127)) / 127.0;
  return x * x;
}

// Adds the next values of a voice's generator, times its gains, to the pairs
// of `out`, one value per pair; an ended voice adds nothing and stays ended.
// Each generator runs in a loop of its own, so the kind is chosen once per run
// of pairs rather than per value.
void mix(Voice& voice, std::span<float> out) {
  if (voice.ended) return;
  const std::size_t pairs = out.size() / 2;
  // Gains and step stay constant for the whole run of pairs, because update_voice changes them
  // only between runs.
  const float gain_left = voice.gain_left;
  const float gain_right = voice.gain_right;
  const double step = voice.step;
  double position = voice.position;
  if (const auto* w = std::get_if<WaveVoice>(&voice.generator)) {
    const std::vector<std::int16_t>& samples = w->wave->samples;
    const std::int16_t* data = samples.data();
    const std::size_t size = samples.size();
    // A loop start outside the samples (only a wave built by hand can have
    // one) plays as no loop.
    const bool looped = w->wave->loop_start && *w->wave->loop_start < size;
    const std::size_t loop = looped ? *w->wave->loop_start : 0;
    const auto count = static_cast<double>(size);
    const auto start = static_cast<double>(loop);
    for (std::size_t k = 0; k < pairs; ++k) {
      const double old = position;
      // Also catches an empty wave, whose count is 0, before any sample is read.
      if (!(old < count)) {
        voice.ended = true;
        break;
      }
      // Below the sample count, so the signed conversion (one instruction) is exact.
      const std::size_t i = old > 0 ? static_cast<std::size_t>(static_cast<std::int64_t>(old)) : 0;
      const float a = data[i];
      // The neighbour to interpolate towards: the next sample, or past the last one the loop
      // start, or 0 for a wave without a loop.
      float b = 0;
      if (i + 1 < size) {
        b = data[i + 1];
      } else if (looped) {
        b = data[loop];
      }
      position += step;
      bool last = false;
      if (position >= count) {
        if (looped) {
          // The remainder keeps the overshoot even when one step spans several loops: with 100
          // samples and a loop from 60, position 145 becomes 60 + 45 mod 40 = 65. A valid loop
          // start is below the count, so the divisor is at least 1.
          position = start + std::fmod(position - count, count - start);
        } else {
          last = true;  // this last value still sounds
        }
      }
      const float value = (a + (b - a) * static_cast<float>(old - static_cast<double>(i))) / 32768.0f;
      out[2 * k] += value * gain_left;
      out[2 * k + 1] += value * gain_right;
      if (last) {
        voice.ended = true;
        break;
      }
    }
  } else if (const auto* sq = std::get_if<SquareVoice>(&voice.generator)) {
    // One unit of position is one period; only its fractional part is kept.
    // Square and noise channels swing over the full scale, as recorded waves do.
    // Positions are never negative, so below 1 the whole part is 0 and the
    // position stays as it is: the floor is taken only once per period.
    const double high = (sq->duty + 1) * 0.125;
    for (std::size_t k = 0; k < pairs; ++k) {
      // Duty 3 puts the edge at 0.5, an even square. Duty 7 puts it at 1, which the wrapped
      // position never reaches, so the output stays at +1.
      const float value = high > position ? 1.0f : -1.0f;
      position += step;
      if (position >= 1) position -= std::floor(position);
      out[2 * k] += value * gain_left;
      out[2 * k + 1] += value * gain_right;
    }
  } else {
    std::uint16_t state = std::get<NoiseVoice>(voice.generator).state;
    for (std::size_t k = 0; k < pairs; ++k) {
      position += step;
      if (position >= 1) {
        // The step is at most MAX_STEP, so this loop is short.
        const double shifts = std::floor(position);
        position -= shifts;
        for (auto n = static_cast<std::uint32_t>(shifts); n > 0; --n) {
          // A feedback shift register: from 0x7FFF a 1 drops out, and 0x3FFF ^ 0x6000 leaves
          // 0x5FFF. Starting from a non-zero state it never reaches 0, where it would stick.
          const bool shifted_out = (state & 1) != 0;
          state = static_cast<std::uint16_t>(state >> 1);
          if (shifted_out) state ^= 0x6000;
        }
      }
      // The lowest bit sets the sign, and the value is held until the position next passes a whole
      // step.
      const float value = (state & 1) != 0 ? 1.0f : -1.0f;
      out[2 * k] += value * gain_left;
      out[2 * k + 1] += value * gain_right;
    }
    std::get<NoiseVoice>(voice.generator).state = state;
  }
  voice.position = position;
}

// Stands in for the settings of an empty slot, so that update_voice has a track to read.
const Track& default_track() {
  static const Track track{};
  return track;
}

}  // namespace

// The result is the share, in 256ths, of the remaining distance to full level that an attack keeps
// per update, so smaller is faster. 0 gives 255, 108 gives 147, 109 gives 143, and 127 gives 0,
// which reaches full level in one update.
std::int32_t attack_rate(std::uint8_t attack) {
  if (attack <= 108) return 255 - attack;
  if (attack <= 127) return ATTACK_TABLE[static_cast<std::size_t>(127 - attack)];
  return 0;
}

// The amount taken off the level per update in decay and release. 0 gives 1, 49 gives 99, 50 gives
// 7680 ÷ 76 = 101, and 127 gives 65535, which takes a voice from full level to silence in two
// updates.
std::int32_t fall_rate(std::uint8_t v) {
  if (v >= 127) return 65535;
  if (v == 126) return 15360;
  if (v >= 50) return 7680 / (126 - v);
  return 2 * v + 1;
}

// The level is the squared ratio in tenths of a decibel, times 128. Sustain 64 gives 400 ×
// log10(64 ÷ 127) = -119.05, cut to -119, so -15232. Zero is handled first because its logarithm
// is infinite, and the floor of -723 makes the lowest result exactly SILENT_LEVEL.
std::int32_t sustain_level(std::uint8_t sustain) {
  if (sustain == 0) return SILENT_LEVEL;
  const double ratio = static_cast<double>(std::min<std::uint8_t>(sustain, 127)) / 127.0;
  auto tenths = static_cast<std::int32_t>(std::trunc(400.0 * std::log10(ratio)));
  if (tenths < -722) tenths = -723;
  return tenths * 128;
}

// `data` must not be null, since run dereferences it, and `pc` is a position in the same bytes
// that `base` counts from.
SeqPlayer SeqPlayer::create(std::vector<sbnk::Instrument> instruments, WaveMap waves,
                            std::shared_ptr<const std::vector<std::uint8_t>> data, std::int64_t base,
                            std::uint32_t rate, std::uint8_t volume, std::int64_t pc) {
  SeqPlayer player;
  player.instruments = std::move(instruments);
  player.waves = std::move(waves);
  player.data = std::move(data);
  player.base = base;
  player.rate = rate;
  player.samples_per_update = rate * UPDATE_PERIOD;
  const float v = static_cast<float>(std::min<std::uint8_t>(volume, 127)) / 127.0f;
  player.sequence_volume = v * v;
  player.variables.fill(-1);
  // note_on removes a voice before adding one to a full list, so the list never outgrows this
  // reservation and playing does not reallocate it.
  player.voices.reserve(MAX_VOICES);
  player.tracks[0] = Track{};
  player.tracks[0]->pc = pc;
  return player;
}

void SeqPlayer::stop() {
  stopped = true;
  voices.clear();
}

double SeqPlayer::fade_factor() const {
  if (!fading || fade_total == 0) return 1;
  return fade_start * fade_left / fade_total;
}

bool SeqPlayer::fade_out(float seconds) {
  if (!std::isfinite(seconds)) return false;
  // Negative times become 0 and then one update, and the upper bound keeps the conversion to 32
  // bits defined. One second is 191.96 updates, cut to 191.
  const double updates = std::clamp(static_cast<double>(seconds) / UPDATE_PERIOD, 0.0, 4294967295.0);
  const std::uint32_t n = std::max<std::uint32_t>(static_cast<std::uint32_t>(updates), 1);
  if (!fading) {
    fade_start = 1;
    fade_total = fade_left = n;
    fading = true;
  } else if (n < fade_left) {
    // A shorter fade starts from the level reached, so the volume never jumps
    // up; a longer one leaves the running fade as it is.
    fade_start = fade_factor();
    // The factor has to be read before these two are overwritten. With 50 of 100 updates left it
    // is 0.5; a new fade of 10 updates then starts at 0.5 × 10 ÷ 10, the same level.
    fade_total = fade_left = n;
  }
  return true;
}

// A track that loops for ever keeps this false until the player is stopped, directly or by a fade.
bool SeqPlayer::finished() const {
  if (stopped) return true;
  if (!voices.empty()) return false;
  return std::ranges::all_of(tracks, [](const std::optional<Track>& t) { return !t || t->ended; });
}

void SeqPlayer::render(std::span<float> out) {
  const std::size_t pairs = out.size() / 2;
  std::size_t k = 0;
  while (k < pairs) {
    // Checked again for each run of pairs, because an update inside this call can end a fade and
    // stop the player.
    if (stopped) {
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(2 * k), out.begin() + static_cast<std::ptrdiff_t>(2 * pairs),
                0.0f);
      return;
    }
    if (!(countdown > 0)) {
      update();
      // Added rather than assigned, so the fraction carries over, also between calls. At 32728 Hz
      // an update lasts about 170.5 pairs, so the first runs are 171 and then 170 pairs long.
      countdown += samples_per_update;
    }
    // The pairs up to the next update; each voice is mixed over all of them
    // in turn, which adds the same values in the same order as pair by pair.
    std::size_t n = 0;
    // Takes at least one pair, so the outer loop advances even if a very low rate leaves the
    // countdown at or below 0 after an update.
    do {
      countdown -= 1;
      ++n;
    } while (k + n < pairs && countdown > 0);
    const std::span<float> run = out.subspan(2 * k, 2 * n);
    std::fill(run.begin(), run.end(), 0.0f);
    for (Voice& voice : voices) mix(voice, run);
    // Limited after all voices are summed, as the sum can exceed full scale though single voices
    // do not clip here.
    for (float& v : run) v = std::clamp(v, -1.0f, 1.0f);
    k += n;
  }
}

void SeqPlayer::update() {
  if (stopped) return;
  // The update that brings fade_left to 0 still runs, with a factor of 0, and the following one
  // stops the player. The voices are therefore silent for an update before they are dropped.
  if (fading) {
    if (fade_left == 0) {
      stop();
      return;
    }
    --fade_left;
  }
  while (tempo_counter >= TICK) {
    tempo_counter -= TICK;
    tick();
  }
  // Added after the ticks, so a tempo command in one of them counts from this update on. With
  // tempo 0 the counter stays below TICK and no further tick runs, while sounding voices are still
  // updated.
  tempo_counter += tempo;
  const double fade = fade_factor();
  for (Voice& voice : voices) update_voice(voice, fade);
  // Removes voices whose release ran out just now as well as those mix ended when their wave was
  // over.
  std::erase_if(voices, [](const Voice& v) { return v.ended; });
}

void SeqPlayer::tick() {
  // Counted down before the tracks run, so a note started in this tick keeps its full length. A
  // 48-tick note reaches 0 in the same tick in which a track that waited 48 ticks for it goes on.
  for (Voice& voice : voices) {
    if (voice.duration > 0) --voice.duration;
  }
  for (std::size_t slot = 0; slot < TRACKS; ++slot) {
    if (!tracks[slot]) continue;
    // Out of its slot while it runs: the slot reads as empty meanwhile.
    Track track = *tracks[slot];
    tracks[slot].reset();
    if (!track.ended) {
      bool runs = true;
      if (track.wait > 0) runs = --track.wait == 0;
      if (runs) run(slot, track);
    }
    // Overwrites whatever the slot holds, which is why a track may not open its own slot. A track
    // opened in a higher slot first runs in this tick, one in a lower slot in the next.
    tracks[slot] = track;
  }
}

void SeqPlayer::run(std::size_t slot, Track& track) {
  const Bytes code(*data);
  const sseq::ArgSource source{variables, random};
  for (int count = 0; track.wait == 0 && !track.ended; ++count) {
    // Stops byte code that loops without a wait, which would otherwise never leave this function.
    if (count == MAX_COMMANDS) {
      track.ended = true;
      return;
    }
    sseq::Cursor cursor(code, track.pc);
    const sseq::Command c = sseq::read_command(cursor, source);
    // Stored before the command acts, so that calls and loops push the position after themselves
    // and jumps can replace it.
    track.pc = cursor.pc();
    if (c.is_unknown()) {
      track.ended = true;
      return;
    }
    // Skipped only once it has been read whole, so the position already stands at the next
    // command.
    if (c.conditional && !track.condition) continue;
    const std::int32_t value = c.value;
    if (c.is_note()) {
      note_on(slot, track, c.op, c.first, value);
      continue;
    }
    if (c.op >= 0xB0 && c.op <= 0xBD) {
      std::int16_t& variable = variables[c.first];
      // Widened to 64 bits, so the arithmetic cannot overflow before low16 cuts the result back to
      // the variable's size.
      const std::int64_t x = variable;
      const std::int64_t operand = value;
      switch (c.op) {
        case 0xB0: variable = low16(operand); break;
        case 0xB1: variable = low16(x + operand); break;
        case 0xB2: variable = low16(x - operand); break;
        case 0xB3: variable = low16(x * operand); break;
        // Division by 0 leaves the variable unchanged.
        case 0xB4:
          if (operand != 0) variable = low16(x / operand);
          break;
        // A positive operand shifts left by its value modulo 32, a negative one shifts right and
        // keeps the sign: 3 with operand 4 becomes 48, -8 with operand -2 becomes -2.
        case 0xB5:
          if (operand >= 0) {
            variable = low16(static_cast<std::int64_t>(static_cast<std::uint32_t>(x) << (operand % 32)));
          } else {
            variable = low16(static_cast<std::int32_t>(x) >> std::min<std::int64_t>(-operand, 31));
          }
          break;
        // Scales the random value to run from 0 to the operand, both included. If r is 32768,
        // operand 9 gives (32768 × 10) >> 16 = 5 and operand -9 gives -5.
        case 0xB6: {
          const std::int64_t r = sseq::next_random(random);
          variable = low16(operand >= 0 ? (r * (operand + 1)) >> 16 : -((r * (1 - operand)) >> 16));
          break;
        }
        case 0xB7: break;
        // The comparisons set a flag that holds for later conditional commands until the next
        // comparison.
        case 0xB8: track.condition = x == operand; break;
        case 0xB9: track.condition = x >= operand; break;
        case 0xBA: track.condition = x > operand; break;
        case 0xBB: track.condition = x <= operand; break;
        case 0xBC: track.condition = x < operand; break;
        case 0xBD: track.condition = x != operand; break;
        default: break;
      }
      continue;
    }
    const std::int64_t target = base + value;
    switch (c.op) {
      case 0x80: track.wait = std::max(value, 0); break;
      case 0x81: track.program = static_cast<std::uint64_t>(std::max(value, 0)); break;
      // The opened track starts from default settings and replaces one already in that slot.
      // Voices the old track left sounding stay with the slot and follow the new track's settings.
      case 0x93:
        if (c.first != slot && c.first < TRACKS) {
          tracks[c.first] = Track{};
          tracks[c.first]->pc = target;
        }
        break;
      case 0x94: track.pc = target; break;
      // With the stack full the call is skipped and the track goes on with the next command.
      case 0x95:
        if (track.depth < Track::STACK) {
          track.stack[track.depth++] = {track.pc, 0};
          track.pc = target;
        }
        break;
      case 0xC0: track.pan = static_cast<std::int8_t>(std::min<std::int32_t>(low8(value), 127) - 64); break;
      case 0xC1: track.volume = low8(value); break;
      case 0xC2: master_volume = low8(value); break;
      case 0xC3: track.transpose = low8_signed(value); break;
      case 0xC4: track.bend = low8_signed(value); break;
      case 0xC5: track.bend_range = low8(value); break;
      case 0xC6: track.priority = low8(value); break;
      case 0xC7: track.note_wait = low8(value) != 0; break;
      case 0xC8:
        // Turning the tie on or off sets the remaining time of the slot's voices to 0, so
        // update_voice releases them in this same update. Tied voices have no duration of their
        // own and would otherwise be held.
        track.tie = low8(value) != 0;
        for (Voice& voice : voices) {
          if (voice.track == slot) voice.duration = 0;
        }
        break;
      case 0xC9:
        track.portamento_key = static_cast<std::uint8_t>(low8(value) + static_cast<std::uint8_t>(track.transpose));
        track.portamento = true;
        break;
      case 0xCA: track.mod_depth = low8(value); break;
      case 0xCB: track.mod_speed = low8(value); break;
      case 0xCC: track.mod_type = low8(value); break;
      case 0xCD: track.mod_range = low8(value); break;
      case 0xCE: track.portamento = low8(value) != 0; break;
      case 0xCF: track.portamento_time = low8(value); break;
      // These four replace the instrument's envelope values for notes started later; voices
      // already sounding keep the rates they were given.
      case 0xD0: track.attack = low8(value); break;
      case 0xD1: track.decay = low8(value); break;
      case 0xD2: track.sustain = low8(value); break;
      case 0xD3: track.release = low8(value); break;
      case 0xD4:
        if (track.depth < Track::STACK) track.stack[track.depth++] = {track.pc, low8(value)};
        break;
      case 0xD5: track.expression = low8(value); break;
      case 0xE0: track.mod_delay = static_cast<std::uint16_t>(low16(value)); break;
      case 0xE1: tempo = static_cast<std::uint16_t>(std::clamp(value, 0, 1023)); break;
      case 0xE3: track.sweep_pitch = low16(value); break;
      // Count 0 repeats for ever. Count 3 plays the body three times: the first two ends lower it
      // to 2 and 1 and jump back, and the third drops the entry and goes on.
      case 0xFC:
        if (track.depth > 0) {
          Track::Frame& top = track.stack[track.depth - 1];
          if (top.count == 0) {
            track.pc = top.position;
          } else if (top.count == 1) {
            --track.depth;
          } else {
            --top.count;
            track.pc = top.position;
          }
        }
        break;
      case 0xFD:
        // A return with nothing on the stack ends the track.
        if (track.depth == 0) {
          track.ended = true;
        } else {
          track.pc = track.stack[--track.depth].position;
        }
        break;
      case 0xFF: track.ended = true; break;
      default: break;  // 0xD6, 0xFE: nothing
    }
  }
}

void SeqPlayer::note_on(std::size_t slot, Track& track, std::uint8_t m, std::uint8_t velocity, std::int32_t q) {
  const std::int32_t d = std::max(q, 0);
  // Called on each way out, so the track's timing is the same whether the note sounds, is tied or
  // is dropped.
  const auto finish = [&] {
    if (track.note_wait) track.wait = d;
  };
  const auto key = static_cast<std::uint8_t>(std::clamp<std::int32_t>(m + track.transpose, 0, 127));
  // The offset the pitch starts from, in 1/64 semitones, which then shrinks to 0. Gliding from key
  // 60 to key 64 gives -4 × 64 = -256, four semitones below the target.
  const std::int32_t sweep = track.sweep_pitch + (track.portamento ? (track.portamento_key - key) * 64 : 0);
  std::int32_t length = 0;
  if (sweep != 0) {
    const auto magnitude = static_cast<std::uint32_t>(sweep < 0 ? -sweep : sweep);
    // The length is in updates. Time 32 over a magnitude of 256 takes (32² × 256) >> 11 = 128
    // updates; without a portamento time the sweep fills the note, so 48 ticks at tempo 120 take
    // 96.
    if (track.portamento && track.portamento_time != 0) {
      const std::uint32_t time = track.portamento_time;
      length = wrapped_product(time * time, magnitude) >> 11;
    } else {
      length = wrapped_product(static_cast<std::uint32_t>(d), 240) / (tempo == 0 ? 1 : tempo);
    }
    // A zero or wrapped negative length becomes 1, while a length left at 0 means no sweep to
    // update_voice.
    length = std::max(length, 1);
  }
  // Must follow the sweep calculation, which needs the previous key; this key is where the next
  // glide begins.
  track.portamento_key = key;

  if (track.tie) {
    // A tied note goes on in the newest voice of the track, without a new attack.
    for (auto it = voices.rbegin(); it != voices.rend(); ++it) {
      if (it->track != slot || it->envelope == EnvelopeState::Release || it->ended) continue;
      it->key = key;
      it->velocity = velocity;
      // Held without a time limit. The generator, envelope and base key stay those of the note
      // that began the voice.
      it->duration = -1;
      it->sweep_pitch = sweep;
      it->sweep_length = length;
      it->sweep_count = 0;
      finish();
      return;
    }
  }

  const sbnk::NoteDef* note =
      track.program < instruments.size() ? sbnk::note_for(instruments[track.program], key) : nullptr;
  std::optional<VoiceKind> generator;
  if (note != nullptr) {
    switch (note->kind) {
      case 1:
      case 4:
        // A wave missing from the map leaves the generator empty, so the note is silent but still
        // takes its time.
        if (const auto it = waves.find({note->archive, note->wave}); it != waves.end())
          generator = WaveVoice{it->second};
        break;
      case 2: generator = SquareVoice{static_cast<std::uint8_t>(std::min(note->wave & 0xFF, 7))}; break;
      case 3: generator = NoiseVoice{}; break;
      default: break;
    }
  }
  if (!generator) {
    finish();
    return;
  }

  if (voices.size() >= MAX_VOICES) {
    // Voices in release go first, then the lowest priority, then the oldest.
    const auto rank = [](const Voice& v) {
      return std::tuple{v.envelope != EnvelopeState::Release, v.priority, v.serial};
    };
    const auto victim =
        std::ranges::min_element(voices, [&](const Voice& a, const Voice& b) { return rank(a) < rank(b); });
    // Equal priority is enough to take a voice over. For a track at 64, the oldest of the sounding
    // voices at 64 gives way, but if the lowest is 65 the new note is dropped.
    if (victim->envelope != EnvelopeState::Release && victim->priority > track.priority) {
      finish();
      return;
    }
    // Erasing keeps the rest in order of creation, which the tie search relies on when it walks
    // from the back.
    voices.erase(victim);
  }

  Voice voice;
  voice.generator = std::move(*generator);
  voice.serial = ++serial;
  voice.track = static_cast<std::uint8_t>(slot);
  // A length of 0 or less also means held, since a duration of 0 would release the voice at once.
  voice.duration = track.tie || q <= 0 ? -1 : q;
  voice.level = SILENT_LEVEL;
  voice.envelope = EnvelopeState::Attack;
  voice.attack_rate = attack_rate(track.attack.value_or(note->attack));
  voice.decay_rate = fall_rate(track.decay.value_or(note->decay));
  voice.sustain_level = sustain_level(track.sustain.value_or(note->sustain));
  voice.release_rate = fall_rate(track.release.value_or(note->release));
  voice.sweep_pitch = sweep;
  voice.sweep_length = length;
  voice.key = key;
  voice.base_key = note->key;
  voice.velocity = velocity;
  voice.note_pan = note->pan;
  voice.priority = track.priority;
  voices.push_back(std::move(voice));
  finish();
}

void SeqPlayer::update_voice(Voice& voice, double fade) const {
  const Track& track = tracks[voice.track] ? *tracks[voice.track] : default_track();

  // Placed before the switch, so the level starts to fall in the update in which the duration ran
  // out.
  if (voice.duration == 0) voice.envelope = EnvelopeState::Release;
  switch (voice.envelope) {
    case EnvelopeState::Attack:
      // Works on the positive magnitude, so the shift rounds towards 0 and the level ends at
      // exactly 0, which the next line tests. At rate 127 the first update takes -92544 to -45910.
      voice.level = -((voice.attack_rate * -voice.level) >> 8);
      if (voice.level == 0) voice.envelope = EnvelopeState::Decay;
      break;
    case EnvelopeState::Decay:
      voice.level -= voice.decay_rate;
      if (voice.level <= voice.sustain_level) {
        voice.level = voice.sustain_level;
        voice.envelope = EnvelopeState::Sustain;
      }
      break;
    case EnvelopeState::Sustain: break;
    case EnvelopeState::Release:
      voice.level -= voice.release_rate;
      if (voice.level < RELEASED_LEVEL) voice.ended = true;
      break;
  }

  std::int64_t m = 0;
  // At depth 0 both the delay count and the phase stand still, and they go on from there when the
  // depth is raised again.
  if (track.mod_depth != 0) {
    if (voice.mod_delay_count < track.mod_delay) {
      ++voice.mod_delay_count;
    } else {
      // The phase wraps at 32768 and its upper bits pick one of 128 sine entries. Speed 16 adds
      // 1024 per update, so a cycle takes 32 updates, about 6 per second.
      voice.mod_phase = (voice.mod_phase + track.mod_speed * 64) & 0x7FFF;
      m = std::int64_t{sine_table()[static_cast<std::size_t>(voice.mod_phase >> 8)]} * track.mod_range *
          track.mod_depth;
    }
  }
  std::int64_t pitch_term = 0;
  std::int64_t volume_term = 0;
  std::int64_t pan_term = 0;
  // One modulation value drives pitch, volume or pan. At its peak with depth 127 and range 1 it is
  // 16129, which makes 63 units of 1/64 semitone, or 59 tenths of a decibel.
  if (track.mod_type == 0) {
    pitch_term = m >> 8;
  } else if (track.mod_type == 1) {
    volume_term = (m * 60) >> 14;
  } else {
    pan_term = m >> 8;
  }

  std::int64_t sweep_term = 0;
  if (voice.sweep_length > 0 && voice.sweep_count < voice.sweep_length) {
    // Counted before use, so the last step lands on the target: a sweep of -256 over 128 updates
    // starts at -254 and ends at 0.
    ++voice.sweep_count;
    sweep_term = std::int64_t{voice.sweep_length - voice.sweep_count} * voice.sweep_pitch / voice.sweep_length;
  }

  // In 1/64 semitones, so 768 is an octave and doubles the ratio below. A full bend of 127 with
  // range 2 adds 127, just under two semitones.
  const std::int64_t pitch = (std::int64_t{voice.key} - voice.base_key) * 64 + sweep_term + pitch_term +
                             (std::int32_t{track.bend} * track.bend_range) / 2;
  const double ratio = std::exp2(static_cast<double>(pitch) / 768.0);
  double source = 0;
  if (const auto* w = std::get_if<WaveVoice>(&voice.generator)) {
    source = w->wave->rate;
  } else if (std::holds_alternative<SquareVoice>(voice.generator)) {
    source = SQUARE_RATE;
  } else {
    source = NOISE_RATE;
  }
  // Clamped, so that no pitch however extreme leaves the position unbounded
  // (and a source rate that is no number gives 0, not NaN).
  const double step = rate == 0 ? 0.0 : ratio * source / rate;
  voice.step = step > 0 ? std::min(step, MAX_STEP) : 0.0;

  const std::int64_t pan = std::clamp<std::int64_t>(std::int64_t{voice.note_pan} - 64 + track.pan + pan_term, -64, 63);
  // The level is in 1/128 of the tenths of a decibel used by the volume modulation, hence the
  // division before the two are added.
  const double tenths =
      std::min<double>(static_cast<double>(volume_term) + voice.level / 128.0, static_cast<double>(MAX_BOOST));
  const double gain = std::pow(10.0, tenths / 200.0) * loudness(voice.velocity) * loudness(track.volume) *
                      loudness(track.expression) * loudness(master_volume) * sequence_volume * fade * 0.5;
  // The two shares add up to 1: pan -64 is all left, 63 all right, and 0 splits 63 to 64.
  voice.gain_left = static_cast<float>(gain * static_cast<double>(63 - pan) / 127.0);
  voice.gain_right = static_cast<float>(gain * static_cast<double>(pan + 64) / 127.0);
}

}  // namespace lumo::formats
