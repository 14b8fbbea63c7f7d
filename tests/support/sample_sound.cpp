#include "support/sample_sound.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "support/sound_writers.hpp"

namespace lumo::test {
namespace {

using formats::sbnk::NoteDef;

// ---- Waves -------------------------------------------------------------------

Blob pcm16(const std::vector<double>& samples) {
  Blob out;
  out.reserve(2 * samples.size());
  for (const double s : samples) {
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0));
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
  }
  return out;
}

// One period of 64 samples, looped; played at rate 440 × 64 it sounds an A4,
// so the notes that use it name key 69.
constexpr std::uint16_t kCycleRate = 440 * 64;
constexpr std::uint8_t kCycleKey = 69;

SwavDesc cycle(double (*shape)(double)) {
  std::vector<double> s(64);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = shape(2.0 * std::numbers::pi * static_cast<double>(i) / 64.0);
  SwavDesc w = SwavDesc::whole(1, pcm16(s), 1, 0);
  w.rate = kCycleRate;
  return w;
}

double flute(double x) { return 0.65 * (std::sin(x) + 0.25 * std::sin(2 * x) + 0.1 * std::sin(3 * x)); }
double reed(double x) {
  const double triangle = 2.0 / std::numbers::pi * std::asin(std::sin(x));
  return 0.85 * (0.8 * triangle + 0.2 * std::sin(3 * x));
}
double sine(double x) { return 0.85 * std::sin(x); }

constexpr std::uint16_t kDrumRate = 16000;

// A kick: a sine falling from 140 to 45 Hz that dies in a tenth of a second.
SwavDesc kick() {
  std::vector<double> s(2400);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kDrumRate;
    phase += 2.0 * std::numbers::pi * (45.0 + 95.0 * std::exp(-t / 0.03)) / kDrumRate;
    s[i] = 0.9 * std::sin(phase) * std::exp(-t / 0.06);
  }
  SwavDesc w = SwavDesc::whole(1, pcm16(s));
  w.rate = kDrumRate;
  return w;
}

// A snare: noise over a short low tone, from a fixed seed.
SwavDesc snare() {
  std::vector<double> s(2400);
  std::uint32_t seed = 0x5EED;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kDrumRate;
    seed = seed * 1103515245U + 12345U;
    const double noise = static_cast<double>((seed >> 16) & 0x7FFF) / 16383.5 - 1.0;
    s[i] = (0.6 * noise + 0.3 * std::sin(2.0 * std::numbers::pi * 190.0 * t)) * std::exp(-t / 0.04);
  }
  SwavDesc w = SwavDesc::whole(1, pcm16(s));
  w.rate = kDrumRate;
  return w;
}

NoteDef note_def(std::uint8_t kind, std::uint16_t wave, std::uint8_t key, std::array<std::uint8_t, 4> envelope) {
  return {.kind = kind,
          .wave = wave,
          .archive = 0,
          .key = key,
          .attack = envelope[0],
          .decay = envelope[1],
          .sustain = envelope[2],
          .release = envelope[3],
          .pan = 64};
}

// ---- Scores ------------------------------------------------------------------

// A key by name, "C4" being 60: a letter, an optional sharp or flat, an octave.
std::uint8_t key_of(std::string_view name) {
  constexpr std::array<int, 7> kSemitones{9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument(fmt::format("note {}", name));
  int key = kSemitones[static_cast<std::size_t>(name[0] - 'A')];
  std::size_t at = 1;
  if (at < name.size() && (name[at] == '#' || name[at] == 'b')) key += name[at++] == '#' ? 1 : -1;
  const int octave = std::stoi(std::string(name.substr(at)));
  return static_cast<std::uint8_t>(std::clamp(12 * (octave + 1) + key, 0, 127));
}

// How the notes of one part are played.
struct Touch {
  std::uint32_t unit;     // ticks of a token of length 1
  std::uint8_t velocity;  // 0 to 127
  std::uint32_t gate;     // percent of its length that a note sounds
};

// Writes a score: tokens separated by spaces ("|" marks bars and is skipped);
// a token is a note ("E5"), a chord ("C4+E4+G4") or a rest ("r"), with "*n"
// for n units; "@n" changes the program and "~n" sets the pitch sweep (in
// 1/64 semitones) of the notes that follow. The track must not wait for its
// notes (command 0xC7 0): each token rests its own length.
void play(SeqAssembler& a, std::string_view score, const Touch& touch) {
  std::size_t at = 0;
  while (at < score.size()) {
    const std::size_t end = std::min(score.find(' ', at), score.size());
    const std::string_view token = score.substr(at, end - at);
    at = end + 1;
    if (token.empty() || token == "|") continue;
    if (token[0] == '@') {
      a.program(static_cast<std::uint32_t>(std::stoi(std::string(token.substr(1)))));
      continue;
    }
    if (token[0] == '~') {
      a.op(0xE3).i16(static_cast<std::int16_t>(std::stoi(std::string(token.substr(1)))));
      continue;
    }
    const std::size_t star = token.find('*');
    const std::uint32_t count = star == std::string_view::npos
                                    ? 1U
                                    : static_cast<std::uint32_t>(std::stoul(std::string(token.substr(star + 1))));
    const std::string_view notes = token.substr(0, star);
    const std::uint32_t length = count * touch.unit;
    if (notes != "r") {
      const std::uint32_t sounding = std::max<std::uint32_t>(1, length * touch.gate / 100);
      std::size_t from = 0;
      while (from <= notes.size()) {
        const std::size_t plus = std::min(notes.find('+', from), notes.size());
        a.note(key_of(notes.substr(from, plus - from)), touch.velocity, sounding);
        from = plus + 1;
      }
    }
    a.rest(length);
  }
}

struct Part {
  std::uint8_t program;
  std::uint8_t volume;
  int pan;  // -64 to 63
  Touch touch;
  std::string_view score;
};

struct Tune {
  std::uint16_t tempo;
  std::vector<Part> parts;
};

// One sequence: track 0 opens one track per further part, sets the tempo and
// plays the first part; a looping tune's tracks jump back to their start, the
// others end.
Blob tune_file(const Tune& tune, bool loops) {
  SeqAssembler a;
  const auto mask = static_cast<std::uint16_t>((1U << tune.parts.size()) - 1);
  a.op(0xFE).u8(static_cast<std::uint8_t>(mask)).u8(static_cast<std::uint8_t>(mask >> 8));
  for (std::size_t i = 1; i < tune.parts.size(); ++i)
    a.open_track(static_cast<std::uint8_t>(i), fmt::format("track{}", i));
  a.op(0xE1).i16(static_cast<std::int16_t>(tune.tempo));
  for (std::size_t i = 0; i < tune.parts.size(); ++i) {
    const Part& p = tune.parts[i];
    if (i > 0) a.label(fmt::format("track{}", i));
    a.program(p.program).set(0xC1, p.volume).set(0xC0, static_cast<std::uint8_t>(64 + p.pan)).set(0xC7, 0);
    a.label(fmt::format("loop{}", i));
    play(a, p.score, p.touch);
    if (loops) {
      a.jump(fmt::format("loop{}", i));
    } else {
      a.end();
    }
  }
  return sseq_file(a.build());
}

// Programs of the music bank.
constexpr std::uint8_t LEAD = 0, BASS = 1, SQUARE = 2, BELL = 3, DRUMS = 4, PAD = 5;

const std::map<std::string_view, Tune>& tunes() {
  static const std::map<std::string_view, Tune> all{
      {"title",
       {92,
        {{LEAD,
          110,
          0,
          {48, 115, 90},
          "E5 G5 C6 B5 | A5 G5 E5 G5 | F5 A5 C6 A5 | G5*4 | E5 G5 C6 D6 | E6 D6 C6 A5 | B5 G5 A5 B5 | C6*4"},
         {PAD,
          80,
          -16,
          {192, 95, 98},
          "C4+E4+G4 | A3+C4+E4 | F3+A3+C4 | G3+B3+D4 | C4+E4+G4 | A3+C4+E4 | G3+B3+D4 | C4+E4+G4"},
         {BASS, 100, 16, {96, 115, 90}, "C3 G2 | A2 E2 | F2 C3 | G2 D3 | C3 G2 | A2 E2 | G2 D3 | C3 C3"}}}},
      {"field",
       {126,
        {{LEAD,
          110,
          0,
          {24, 115, 80},
          "G4*2 B4*2 D5*2 B4*2 | C5*2 E5*2 D5*2 B4*2 | A4*2 C5*2 B4*2 G4*2 | A4*2 D4*2 F#4*2 A4*2 | "
          "G4*2 B4*2 D5*2 G5*2 | E5*2 C5*2 A4*2 C5*2 | B4*2 G4*2 A4 B4 A4 F#4 | G4*6 r*2"},
         {BELL, 70, 24, {48, 105, 60}, "r*3 D5 | r*3 G5 | r*3 D5 | r*3 C5 | r*3 D5 | r*3 E5 | r*3 D5 | r*4"},
         {BASS,
          100,
          -8,
          {48, 115, 70},
          "G2 D3 G2 D3 | C3 G2 C3 G2 | D3 A2 G2 B2 | D3 A2 D3 F#2 | G2 D3 G2 D3 | C3 G2 A2 E2 | D3 A2 D3 D2 | G2 D3 G2 "
          "r"},
         {DRUMS,
          90,
          0,
          {24, 115, 50},
          "C2 F#2 D2 F#2 C2 F#2 D2 F#2 | C2 F#2 D2 F#2 C2 F#2 D2 F#2 | C2 F#2 D2 F#2 C2 F#2 D2 F#2 | "
          "C2 F#2 D2 F#2 C2 F#2 D2 D2 | C2 F#2 D2 F#2 C2 F#2 D2 F#2 | C2 F#2 D2 F#2 C2 F#2 D2 F#2 | "
          "C2 F#2 D2 F#2 C2 F#2 D2 F#2 | C2 F#2 D2 F#2 C2 C2 D2 D2"}}}},
      {"battle",
       {168,
        {{SQUARE,
          100,
          0,
          {24, 115, 75},
          "A4 C5 E5 A5 G5 E5 C5 E5 | F4 A4 C5 F5 E5 C5 A4 C5 | D4 F4 A4 D5 C5 A4 F4 A4 | E4 G#4 B4 E5 D5 B4 G#4 B4 | "
          "A5*2 G5*2 E5*3 C5 | F5*2 E5*2 C5*3 A4 | D5*2 C5*2 A4*2 F4*2 | E5*4 G#4*4"},
         {BASS,
          105,
          0,
          {24, 125, 60},
          "A2 A2 A3 A2 A2 A3 A2 A3 | F2 F2 F3 F2 F2 F3 F2 F3 | D2 D2 D3 D2 D2 D3 D2 D3 | E2 E2 E3 E2 E2 E3 E2 E3 | "
          "A2 A2 A3 A2 A2 A3 A2 A3 | F2 F2 F3 F2 F2 F3 F2 F3 | D2 D2 D3 D2 D2 D3 D2 D3 | E2 E2 E3 E2 E2 E3 E2 E3"},
         {PAD,
          70,
          -20,
          {192, 85, 95},
          "A3+C4+E4 | F3+A3+C4 | D3+F3+A3 | E3+G#3+B3 | A3+C4+E4 | F3+A3+C4 | D3+F3+A3 | E3+G#3+B3"},
         {DRUMS,
          95,
          0,
          {24, 125, 50},
          "C2 F#2 D2 F#2 C2 C2 D2 F#2 | C2 F#2 D2 F#2 C2 C2 D2 F#2 | C2 F#2 D2 F#2 C2 C2 D2 F#2 | "
          "C2 F#2 D2 F#2 C2 C2 D2 D2 | C2 F#2 D2 F#2 C2 C2 D2 F#2 | C2 F#2 D2 F#2 C2 C2 D2 F#2 | "
          "C2 F#2 D2 F#2 C2 C2 D2 F#2 | C2 D2 C2 D2 D2 D2 D2 D2"}}}},
      {"victory",
       {132,
        {{SQUARE, 115, 0, {16, 127, 85}, "G4 C5 E5 G5*3 E5*3 G5*12"},
         {PAD, 90, -16, {16, 115, 95}, "r*3 E4+G4*6 C4+E4+G4*12"},
         {BASS, 100, 16, {16, 115, 90}, "r*3 C3*6 C3*12"}}}},
      {"level",
       {150, {{SQUARE, 110, 0, {16, 125, 85}, "C5 E5 G5 C6*6"}, {PAD, 85, 0, {16, 115, 95}, "r*3 C4+E4+G4*6"}}}},
      {"inn",
       {132,
        {{BELL, 110, 0, {48, 115, 80}, "C5 E5 G5 E5 | F5 D5 B4 G4 | C5*4"},
         {PAD, 75, 0, {48, 100, 95}, "C4+E4*4 | G3+B3+D4*4 | C4+E4+G4*4"}}}},
      {"defeat",
       {104,
        {{LEAD, 105, 0, {48, 115, 90}, "A4 G4 F4 E4 | A3*4"},
         {PAD, 80, 0, {48, 100, 95}, "A3+C4*2 F3+A3*2 | A3+C4+E4*4"}}}},
  };
  return all;
}

// The music bank over its wave archive: flute, reed (also the pad), the
// square wave, a bell, and a drum set of kick (36, 37), snare (38, 39) and
// hi-hat (40 to 42).
Blob music_bank() {
  const NoteDef hat = note_def(3, 0, 30, {127, 122, 0, 127});
  return SbnkWriter()
      .single(note_def(1, 0, kCycleKey, {127, 105, 100, 112}))
      .single(note_def(1, 1, kCycleKey, {127, 100, 90, 115}))
      .single(note_def(2, 3, kCycleKey, {127, 100, 95, 115}))
      .single(note_def(1, 2, kCycleKey, {127, 70, 30, 100}))
      .drums(36, 42,
             {note_def(1, 3, 36, {127, 127, 127, 100}), note_def(1, 3, 37, {127, 127, 127, 100}),
              note_def(1, 4, 38, {127, 127, 127, 100}), note_def(1, 4, 39, {127, 127, 127, 100}), hat, hat, hat})
      .single(note_def(1, 1, kCycleKey, {105, 90, 110, 105}))
      .build();
}

Blob music_waves() { return swar_file({cycle(flute), cycle(reed), cycle(sine), kick(), snare()}); }

// ---- The stream -----------------------------------------------------------------

constexpr std::array<int, 89> kSteps{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 8> kIndexSteps{-1, -1, -1, -1, 2, 4, 6, 8};

// IMA-ADPCM blocks of `per_block` samples, each reconstructing exactly as the
// decoder does so that the error never accumulates.
std::vector<Blob> adpcm_blocks(const std::vector<std::int16_t>& samples, std::size_t per_block) {
  std::vector<Blob> blocks;
  int predictor = 0;
  int index = 0;
  for (std::size_t start = 0; start < samples.size(); start += per_block) {
    const std::size_t n = std::min(per_block, samples.size() - start);
    std::vector<std::uint8_t> codes;
    codes.reserve(n);
    const auto header_predictor = static_cast<std::int16_t>(predictor);
    const auto header_index = static_cast<std::uint8_t>(index);
    for (std::size_t k = 0; k < n; ++k) {
      const int step = kSteps[static_cast<std::size_t>(index)];
      int diff = samples[start + k] - predictor;
      std::uint8_t code = 0;
      if (diff < 0) {
        code = 8;
        diff = -diff;
      }
      if (diff >= step) {
        code |= 4;
        diff -= step;
      }
      if (diff >= step >> 1) {
        code |= 2;
        diff -= step >> 1;
      }
      if (diff >= step >> 2) code |= 1;
      int delta = step >> 3;
      if ((code & 4) != 0) delta += step;
      if ((code & 2) != 0) delta += step >> 1;
      if ((code & 1) != 0) delta += step >> 2;
      predictor = (code & 8) != 0 ? std::max(predictor - delta, -32767) : std::min(predictor + delta, 32767);
      index = std::clamp(index + kIndexSteps[code & 7], 0, 88);
      codes.push_back(code);
    }
    blocks.push_back(adpcm_block(header_predictor, header_index, codes));
  }
  return blocks;
}

// The opening movie's music: a C major chord whose notes come in one after
// the other and ring out, 2.5 s of mono ADPCM at 22050 Hz.
Blob movie_stream() {
  constexpr std::uint16_t kRate = 22050;
  std::vector<std::int16_t> samples(kRate * 5 / 2);
  constexpr std::array<double, 4> kNotes{523.25, 659.26, 783.99, 1046.5};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (std::size_t n = 0; n < kNotes.size(); ++n) {
      const double u = t - 0.4 * static_cast<double>(n);
      if (u < 0) continue;
      v += std::sin(2.0 * std::numbers::pi * kNotes[n] * u) * std::exp(-u / 1.2) * std::min(u / 0.01, 1.0);
    }
    samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(0.22 * v, -1.0, 1.0) * 32767.0));
  }
  StrmWriter strm;
  strm.coding = 2;
  strm.rate = kRate;
  strm.blocks = {adpcm_blocks(samples, 1016)};
  return strm.build();
}

Blob music_archive() {
  SdatWriter sdat;
  std::map<std::string_view, std::uint16_t> files;
  const auto tune_number = [&](std::string_view name, bool loops) {
    if (const auto it = files.find(name); it != files.end()) return it->second;
    return files[name] = sdat.add_file(tune_file(tunes().at(name), loops));
  };
  // Every number the game may ask for plays: the tunes of SAMPLE_TUNES for
  // theirs, the field's music for the other maps (1 to 46), a short fanfare
  // for the other jingles.
  sdat.sequences.resize(SAMPLE_MUSIC_COUNT);
  const std::uint16_t bank = 0;
  for (std::uint32_t n = 1; n < SAMPLE_MUSIC_COUNT; ++n) {
    const auto own =
        std::find_if(SAMPLE_TUNES.begin(), SAMPLE_TUNES.end(), [&](const SampleTune& t) { return t.sequence == n; });
    const std::uint16_t file = own != SAMPLE_TUNES.end() ? tune_number(own->tune, own->loops)
                               : n <= 46                 ? tune_number("field", true)
                                                         : tune_number("level", false);
    sdat.sequences[n] = {SdatWriter::Sequence{.file = file, .bank = bank, .volume = 127}, fmt::format("BGM_{:03}", n)};
  }
  const std::uint16_t waves = sdat.add_file(music_waves());
  sdat.banks = {{SdatWriter::Bank{.file = sdat.add_file(music_bank()), .wave_archives = {0, 0xFFFF, 0xFFFF, 0xFFFF}},
                 "BANK_BGM"}};
  sdat.wave_archives = {{waves, "WAVE_BGM"}};
  sdat.streams.resize(SAMPLE_MOVIE_STREAM + 1);
  sdat.streams[SAMPLE_MOVIE_STREAM] = {SdatWriter::Stream{.file = sdat.add_file(movie_stream()), .volume = 110},
                                       "STRM_MOVIE"};
  return sdat.build();
}

// ---- Sound effects ------------------------------------------------------------

// Programs of the effects' bank, 0 to 4: a square blip, noise, a bell, a thin
// square and a low thud.
Blob effect_bank() {
  return SbnkWriter()
      .single(note_def(2, 3, kCycleKey, {127, 120, 60, 118}))
      .single(note_def(3, 0, 60, {127, 110, 40, 118}))
      .single(note_def(1, 0, kCycleKey, {127, 100, 40, 110}))
      .single(note_def(2, 1, kCycleKey, {127, 115, 50, 120}))
      .single(note_def(1, 1, 48, {127, 127, 127, 110}))
      .build();
}

Blob effect_waves() { return swar_file({cycle(sine), kick()}); }

// An effect's score, played at tempo 240 (a tick every 5.2 ms) in ticks of 8,
// starting on the program of its first "@".
struct Effect {
  std::uint32_t index;
  std::string_view score;
};

// A sequence archive in which every index from 0 to 255 plays: the listed
// effects their own scores, the others `fallback`.
Blob effect_archive(const std::vector<Effect>& effects, std::string_view fallback) {
  SeqAssembler a;
  const auto emit = [&](std::string_view score) {
    const auto at = static_cast<std::uint32_t>(a.size());
    a.op(0xE1).i16(240).set(0xC7, 0);
    play(a, score, {8, 125, 90});
    a.end();
    return at;
  };
  const std::uint32_t other = emit(fallback);
  std::vector<SsarRecord> records(256, SsarRecord{.offset = other});
  for (const Effect& e : effects) records.at(e.index).offset = emit(e.score);
  return ssar_file(records, a.build());
}

constexpr std::string_view kBlip = "@3 G6";
constexpr std::string_view kWhoosh = "@1 ~-2000 C6*16";
constexpr std::string_view kRise = "@2 ~-1536 G6*12";

Blob effects_sdat(const std::vector<std::pair<std::uint32_t, Blob>>& archives) {
  SdatWriter sdat;
  const std::uint16_t waves = sdat.add_file(effect_waves());
  sdat.banks = {{SdatWriter::Bank{.file = sdat.add_file(effect_bank()), .wave_archives = {0, 0xFFFF, 0xFFFF, 0xFFFF}},
                 "BANK_SE"}};
  sdat.wave_archives = {{waves, "WAVE_SE"}};
  for (const auto& [number, bytes] : archives) {
    if (sdat.sequence_archives.size() <= number) sdat.sequence_archives.resize(number + 1);
    sdat.sequence_archives[number] = {sdat.add_file(bytes), fmt::format("SE_{:03}", number), {}};
  }
  return sdat.build();
}

Blob field_effects() {
  std::vector<Effect> menu{
      {1, "@0 E6 B6*2"},                      // confirm
      {2, "@3 A6"},                           // change
      {5, "@0 C6 E6 G6 C7*2"},                // accept
      {6, "@0 E6*2 r B6*4"},                  // a foe has seen the hero
      {13, "@1 ~600 C4*6 ~0 @2 E6 G6 C7*3"},  // a chest opens
      {14, "@2 C6 E6 G6 C7 E7*3"},            // something found
      {16, "@1 ~-300 G4*4"},                  // a pot breaks
      {17, "@1 ~-300 C4*4"},                  // a barrel breaks
      {18, "@4 G3*2 r G3*2"},                 // furniture
      {100, "@2 ~-1536 C6*8"},                // a spell cast, a pit dug
      {120, "@3 ~400 C4*6"},                  // harm from the floor
  };
  for (std::uint32_t door = 200; door < 216; ++door) menu.push_back({door, "@1 ~700 D3*8 @4 C3*3"});
  return effects_sdat({{100, effect_archive(menu, kBlip)},
                       {111, effect_archive({{0, "@2 C6 G6 C7 E7 G7 C8*4"}, {1, kWhoosh}}, kBlip)},
                       // A grotto opens: a rumble, then a bell rising.
                       {131, effect_archive({{0, "@4 C3*3 C3*3 @1 ~-900 C4*8 @2 G5 C6 E6 G6*4"}}, kRise)},
                       {162, effect_archive({}, kBlip)},
                       {177, effect_archive({{0, kRise}}, kRise)},
                       {178, effect_archive({{0, kWhoosh}, {1, kRise}, {2, "@4 C3*3 @1 C3*4"}}, kWhoosh)}});
}

Blob battle_effects() {
  constexpr std::string_view kHit = "@4 E3*2 @1 ~200 C4*5";
  return effects_sdat({{101, effect_archive({{7, "@1 ~-1200 A5*5"},
                                             {8, "@1 ~-1200 E5*5"},
                                             {31, kHit},
                                             {39, "@4 E3*2 @1 C5*3 C4*6"},
                                             {50, "@3 E5*2 D5*2 B4*2 ~300 G4*8"},
                                             {100, "@2 E6 A6 C#7 E7*4"}},
                                            kHit)}});
}

}  // namespace

std::map<std::string, std::vector<std::uint8_t>> sample_sound_files() {
  return {{"data/sound/bgm.sdat", music_archive()},
          {"data/sound/se_norm.sdat", field_effects()},
          {"data/sound/se_btl.sdat", battle_effects()}};
}

}  // namespace lumo::test
