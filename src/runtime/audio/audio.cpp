/*
 * Turns track and sound numbers into playable sources, keeps hold of the sinks they play on, and
 * works out the volume step with its gain. `SdatLibrary` builds a source from a loaded bank;
 * `Audio` hands it to the output and keeps the sink with the `CommandCell` that can later stop it.
 * Music, fanfare and set-aside music each have one slot, and a sound told to fade moves from its
 * slot to `fading_`. `update` has to run regularly: it drives the fanfare states, starts pending
 * music, steps the fades and drops finished sinks.
 */
#include "runtime/audio/audio.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "runtime/assets.hpp"
#include "runtime/audio/streams.hpp"

namespace lumo::audio {

namespace {

// One flag for the whole process, not one per `Audio`: constructing or destroying an `Audio`
// clears it.
std::atomic<bool> g_fanfare_busy{false};

// Map music that the encounter music sets aside rather than stops.
bool set_aside_on_encounter(std::uint32_t track) {
  switch (track) {
    case 14:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22: return true;
    default: return false;
  }
}

void report(const core::Error& error) { std::fputs((error.to_string() + "\n").c_str(), stderr); }

}  // namespace

bool fanfare_busy() { return g_fanfare_busy.load(); }
void set_fanfare_busy(bool busy) { g_fanfare_busy.store(busy); }

std::string describe(const formats::SoundRef& ref) {
  if (const auto* s = std::get_if<formats::SoundRef::Sequence>(&ref.target))
    return fmt::format("Sequence({})", s->number);
  const auto& a = std::get<formats::SoundRef::Archive>(ref.target);
  return fmt::format("Archive {{ archive: {}, index: {} }}", a.archive, a.index);
}

// ---- sound archives -----------------------------------------------------------

SdatLibrary SdatLibrary::load(const Assets& assets) {
  // Positions match `kBanks`, so a bank that fails to load leaves an empty place and the numbers
  // of the others do not shift.
  std::array<std::optional<formats::Sdat>, 3> banks;
  for (std::size_t i = 0; i < kBanks.size(); ++i) {
    auto bytes = assets.read(kBanks[i]);
    if (!bytes) {
      report(core::Error::format("audio : {} illisible ({})", kBanks[i], bytes.error()));
      continue;
    }
    auto sdat = formats::Sdat::parse(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (!sdat) {
      report(core::Error::format("audio : {} illisible ({})", kBanks[i], sdat.error().message()));
      continue;
    }
    banks[i] = std::move(*sdat);
  }
  return SdatLibrary(std::move(banks));
}

core::Result<std::unique_ptr<Source>> SdatLibrary::music(std::uint32_t track, std::shared_ptr<CommandCell> cell,
                                                         std::uint32_t rate) const {
  if (!banks_[0]) return nullptr;
  const formats::Sdat& bank = *banks_[0];
  const bool sequence = track < bank.sequences.size() && bank.sequences[track].has_value();
  const bool stream = track < bank.streams.size() && bank.streams[track].has_value();
  // A sequence wins when the number names both kinds. A number that names neither also goes this
  // way, so the outcome is whatever `load_sequence` makes of it.
  if (sequence || !stream) {
    return effect(0, formats::SoundRef::sequence(track), std::move(cell), rate);
  }
  auto strm = bank.stream(track);
  if (!strm) return std::unexpected(core::Error::format("\raudio : flux {}", strm.error().message()));
  if (strm->rate == 0) return std::unexpected(core::Error::format("\raudio : flux {} de fréquence nulle", track));
  // The stream's own volume byte, as the handheld's stream player applies it.
  const float v = static_cast<float>(std::min<std::uint8_t>(bank.streams[track]->volume, 127)) / 127.0f;
  // The gain is the square of the volume fraction, halved: byte 127 gives 0.5, byte 64 about
  // 0.127.
  return std::make_unique<PcmStream>(strm->samples(), strm->rate, rate, v * v * 0.5f, std::move(cell));
}

core::Result<std::unique_ptr<Source>> SdatLibrary::effect(std::uint32_t bank, const formats::SoundRef& sound,
                                                          std::shared_ptr<CommandCell> cell, std::uint32_t rate) const {
  // An absent bank and a bank number out of range both give a null source, which callers treat as
  // silence rather than an error.
  if (bank >= banks_.size() || !banks_[bank]) return nullptr;
  auto player = banks_[bank]->load_sequence(sound, std::max(rate, 1u));
  if (!player)
    return std::unexpected(core::Error::format("audio : {} injouable ({})", describe(sound), player.error().message()));
  return std::make_unique<Stream>(std::move(*player), std::move(cell));
}

// ---- volume -------------------------------------------------------------------

void Fade::step(double dt) {
  const double move = static_cast<double>(rate) * std::max(dt, 0.0);
  const double distance = static_cast<double>(target) - static_cast<double>(value);
  // Landing exactly on the target prevents overshoot. From 1 to 0 at rate 3, a step of 0.1 s gives
  // 0.7, and a step of 0.4 s could move 1.2, so it lands on 0. With rate 0 the value stays where
  // it is.
  if (std::abs(distance) <= move) {
    value = target;
  } else if (move > 0) {
    value = static_cast<float>(static_cast<double>(value) + (distance > 0 ? move : -move));
  }
}

std::uint32_t volume_step(std::optional<std::string_view> env, std::uint32_t settings_volume) {
  if (env) {
    std::string_view s = *env;
    // `from_chars` takes no leading plus, so one is removed here.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::uint64_t v = 0;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits. "+7" gives 7, "15" gives 10, and a number too large for 64
    // bits also gives 10; "7x", "-3", "+" and an empty text fall through to the settings' step.
    if (!s.empty() && end == s.data() + s.size() && (err == std::errc{} || err == std::errc::result_out_of_range))
      return err == std::errc{} ? static_cast<std::uint32_t>(std::min<std::uint64_t>(v, kMaxVolume)) : kMaxVolume;
  }
  return std::min(settings_volume, kMaxVolume);
}

namespace {
std::mutex g_volume_lock;
std::optional<std::uint32_t> g_volume;
}  // namespace

std::uint32_t volume() {
  // Held through the first load, so threads that arrive together get one and the same step.
  const std::lock_guard lock(g_volume_lock);
  if (!g_volume) {
    const char* env = std::getenv("LUMO_VOLUME");
    g_volume = volume_step(env != nullptr ? std::optional<std::string_view>(env) : std::nullopt,
                           config::Settings::load().volume);
  }
  return *g_volume;
}

void set_volume(std::uint32_t step) {
  step = std::min(step, kMaxVolume);
  {
    const std::lock_guard lock(g_volume_lock);
    // Once this is set, `volume` no longer looks at the environment, even if it had not been
    // called before.
    g_volume = step;
  }
  // Loaded afresh so that saving changes the volume and keeps the other stored settings.
  config::Settings settings = config::Settings::load();
  settings.volume = step;
  (void)settings.save();
}

// Squared, so step 5 gives 0.25 rather than 0.5; steps above the maximum count as the maximum.
float gain_of(std::uint32_t step) {
  const float s = static_cast<float>(std::min(step, kMaxVolume)) / 10.0f;
  return s * s;
}

// ---- the music and effects -------------------------------------------------------

Audio::Audio(AudioOutput& output, std::unique_ptr<SoundLibrary> library, std::uint32_t step)
    : output_(output), library_(std::move(library)) {
  music_gain_ = effect_gain_ = gain_of(step);
  set_fanfare_busy(false);
}

// The output outlives this object and would go on holding its sinks, so every one still held is
// dropped.
Audio::~Audio() {
  for (const auto* p : {&music_, &set_aside_, &fanfare_.playing})
    if (*p) output_.drop((*p)->sink);
  for (const Fading& f : fading_) output_.drop(f.sink);
  for (SinkId e : effects_) output_.drop(e);
  set_fanfare_busy(false);
}

// Empty when the source fails (reported), is absent (silent) or gets no sink (0). Callers assign
// the result straight to a slot, so a failure leaves that slot empty. The cell is shared with the
// source, which is how a later `fade_out` reaches it.
std::optional<Audio::Playing> Audio::start(std::uint32_t track, float volume) {
  auto cell = command_cell();
  auto source = library_->music(track, cell, output_.rate());
  if (!source) {
    report(source.error());
    return std::nullopt;
  }
  if (!*source) return std::nullopt;
  const SinkId sink = output_.play(std::move(*source), volume);
  if (sink == 0) return std::nullopt;
  return Playing{sink, track, std::move(cell), false};
}

// The slot is empty on return whichever way the sound ends, so the caller can fill it at once.
void Audio::fade_out(std::optional<Playing>& slot, std::uint32_t command) {
  if (!slot) return;
  // A cut sound stops at once: dropping the sink silences it within the
  // mixer's next pass and leaves nothing to wait for.
  if (command == 0) {
    output_.drop(slot->sink);
    slot.reset();
    return;
  }
  slot->cell->store(command);
  // A paused sink would never reach its next block: it plays out its stop.
  if (slot->paused) output_.set_paused(slot->sink, false);
  fading_.push_back({slot->sink, 0});
  slot.reset();
}

void Audio::pause(Playing& p, bool paused) {
  p.paused = paused;
  output_.set_paused(p.sink, paused);
}

// Ends a fanfare in any state and undoes its effects: music resumes and the duck factor returns to
// 1 without a fade.
void Audio::cut_fanfare() {
  fade_out(fanfare_.playing, 0);
  fanfare_.state = FanfareState::kNone;
  if (music_ && music_->paused) pause(*music_, false);
  duck_ = Fade{};
  set_fanfare_busy(false);
}

void Audio::drop_ended() {
  // The age limit frees a sink whose source never reports its end.
  std::erase_if(fading_, [&](const Fading& f) {
    if (output_.has_sound(f.sink) && f.age < kFadeTimeout) return false;
    output_.drop(f.sink);
    return true;
  });
  std::erase_if(effects_, [&](SinkId e) {
    if (output_.has_sound(e)) return false;
    output_.drop(e);
    return true;
  });
}

void Audio::play_music(std::uint32_t track) {
  if (locked_) return;
  drop_ended();
  // Asking for the track already sounding changes nothing: it does not restart, and a running
  // fanfare and the pending track are kept.
  if (music_ && music_->track == track && output_.has_sound(music_->sink)) return;
  cut_fanfare();
  // A nonzero command, so the old track plays out its fade from `fading_` while the new one
  // starts.
  fade_out(music_, 8);
  music_ = start(track, music_volume());
  pending_.reset();
}

void Audio::stop_music(std::uint32_t fade) {
  if (locked_) return;
  // The pending track is kept, so the next `update` starts it in the emptied slot.
  fade_out(music_, fade);
}

// Unlike `play_music`, this ignores the lock, cuts without a fade and restarts a track that is
// already playing.
void Audio::replace_music(std::uint32_t track) {
  cut_fanfare();
  pending_.reset();
  fade_out(music_, 0);
  music_ = start(track, music_volume());
}

void Audio::replace_tracks(std::uint32_t track) {
  // Must come before the pause test below: music paused by a fanfare is resumed here, and would
  // otherwise be cut instead of set aside.
  cut_fanfare();
  // A replaced set-aside music is stopped, never left to play unseen.
  fade_out(set_aside_, 0);
  if (track == kEncounterTrack && music_ && set_aside_on_encounter(music_->track) && !music_->paused) {
    pause(*music_, true);
    set_aside_ = std::move(music_);
    // Moving from an optional leaves it engaged, so the slot has to be emptied explicitly.
    music_.reset();
  } else {
    fade_out(music_, 0);
  }
  music_ = start(track, music_volume());
}

void Audio::play_second_track(std::uint32_t kind, std::uint32_t track, bool restart) {
  fade_out(music_, 0);
  // Set-aside music continues from where it was paused, provided it is the requested track and
  // still has sound; otherwise it is cut and the track starts anew.
  if (kind == 1 && !restart && set_aside_ && set_aside_->track == track && output_.has_sound(set_aside_->sink)) {
    music_ = std::move(set_aside_);
    set_aside_.reset();
    pause(*music_, false);
    // `update` sets the volume of `music_` alone, so fades that moved while this track was aside
    // are applied now.
    output_.set_volume(music_->sink, duck_.value * music_volume());
    return;
  }
  fade_out(set_aside_, 0);
  music_ = start(track, music_volume());
}

void Audio::play_fanfare(std::uint32_t track) {
  fade_out(fanfare_.playing, 0);
  if (music_ && music_->paused) pause(*music_, false);
  // At 3 per second the music is silent after about 0.33 s, well within the 0.8 s wait before the
  // fanfare starts.
  duck_ = Fade{1.0f, 0.0f, 3.0f};
  fanfare_.state = FanfareState::kWaiting;
  fanfare_.track = track;
  fanfare_.timer = 0.8;
  set_fanfare_busy(true);
}

void Audio::update(double dt) {
  // A negative or non-finite step would corrupt the timers and ages, so it counts as no time.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  for (Fading& f : fading_) f.age += dt;
  switch (fanfare_.state) {
    case FanfareState::kWaiting:
      fanfare_.timer -= dt;
      if (fanfare_.timer <= 0) {
        if (music_) pause(*music_, true);
        fanfare_.playing = start(fanfare_.track, music_volume());
        if (fanfare_.playing) {
          fanfare_.state = FanfareState::kPlaying;
        } else {
          // A fanfare that cannot start still passes through the resuming state, which brings the
          // music back and clears the busy flag.
          fanfare_.state = FanfareState::kResuming;
          fanfare_.timer = 0.5;
        }
      }
      break;
    case FanfareState::kPlaying:
      if (!fanfare_.playing || !output_.has_sound(fanfare_.playing->sink)) {
        if (fanfare_.playing) output_.drop(fanfare_.playing->sink);
        fanfare_.playing.reset();
        fanfare_.state = FanfareState::kResuming;
        fanfare_.timer = 0.5;
      }
      break;
    case FanfareState::kResuming:
      fanfare_.timer -= dt;
      if (fanfare_.timer <= 0) {
        if (music_) pause(*music_, false);
        duck_.target = 1.0f;
        // The rate is twice the remaining distance, so the return takes half a second from any
        // level: from 0 the rate is 2, from 0.5 it is 1.
        duck_.rate = std::abs(1.0f - duck_.value) * 2.0f;
        set_fanfare_busy(false);
        fanfare_.state = FanfareState::kNone;
      }
      break;
    case FanfareState::kNone: break;
  }
  // Pending music waits until the current track has ended or its slot is empty.
  if ((!music_ || !output_.has_sound(music_->sink)) && pending_) {
    if (music_) {
      output_.drop(music_->sink);
      music_.reset();
    }
    music_ = start(*pending_, music_volume());
    pending_.reset();
  }
  // Stepped before the volume is sent, so the sink gets this frame's factors; music started just
  // above gets its duck factor here too.
  duck_.step(dt);
  session_.step(dt);
  scene_.step(dt);
  if (music_) output_.set_volume(music_->sink, duck_.value * music_volume());
  drop_ended();
}

std::optional<SinkId> Audio::play_sound(std::uint32_t bank, const formats::SoundRef& sound) {
  // Finished effects go first, so they do not count towards the limit below.
  drop_ended();
  auto source = library_->effect(bank, sound, command_cell(), output_.rate());
  if (!source) {
    report(source.error());
    return std::nullopt;
  }
  if (!*source) return std::nullopt;
  // New effects are appended, so the front is the oldest; at 12 held, it gives way to the new one.
  if (effects_.size() >= kMaxEffects) {
    output_.drop(effects_.front());
    effects_.erase(effects_.begin());
  }
  // Effects play at their own gain: ducking and the session and scene fades leave them alone.
  const SinkId sink = output_.play(std::move(*source), effect_gain_);
  if (sink == 0) return std::nullopt;
  effects_.push_back(sink);
  return sink;
}

void Audio::apply_volume(std::uint32_t step) {
  music_gain_ = effect_gain_ = gain_of(step);
  if (music_) output_.set_volume(music_->sink, duck_.value * music_volume());
  // The fanfare takes no duck factor, since ducking is what silences the music beneath it.
  if (fanfare_.playing) output_.set_volume(fanfare_.playing->sink, music_volume());
  if (set_aside_) output_.set_volume(set_aside_->sink, music_volume());
  for (SinkId e : effects_) output_.set_volume(e, effect_gain_);
}

}  // namespace lumo::audio
