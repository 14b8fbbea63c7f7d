/*
 * Keeps a fixed table of slots, each with one source and its controls, and sums the live ones into
 * the output buffer. A slot goes from free to live in play, from live to ended or dead in pull,
 * and back to free in collect, which the game thread runs from play and drop. The state is the
 * hand-over: the callback touches a source only while its slot is live, and collect destroys it
 * only afterwards. A sink id joins slot number and generation, which tells an old id from the
 * slot's next use.
 */
#include "runtime/audio/mixer.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::audio {

std::shared_ptr<CommandCell> command_cell() { return std::make_shared<CommandCell>(kNoCommand); }

Mixer::Mixer(std::uint32_t rate) : rate_(std::max(rate, 1u)) {}

Mixer::~Mixer() = default;

Mixer::Slot* Mixer::find(SinkId sink) const {
  const std::size_t index = sink & 0xFF;
  if (sink == 0 || index >= kSinks) return nullptr;
  Slot& s = slots_[index];
  if (s.generation != static_cast<std::uint32_t>(sink >> 8) || s.dropped) return nullptr;
  if (s.state.load(std::memory_order_acquire) == kFree) return nullptr;
  return &s;
}

void Mixer::collect() {
  for (Slot& s : slots_) {
    const std::uint8_t state = s.state.load(std::memory_order_acquire);
    // The callback no longer touches a dead slot, nor an ended one.
    if (state == kDead || (state == kEnded && s.dropped)) {
      s.source.reset();
      s.state.store(kFree, std::memory_order_release);
    }
  }
}

SinkId Mixer::play(std::unique_ptr<Source> source, float volume, bool paused) {
  collect();
  if (!source) return 0;
  for (std::size_t i = 0; i < kSinks; ++i) {
    Slot& s = slots_[i];
    if (s.state.load(std::memory_order_acquire) != kFree) continue;
    s.source = std::move(source);
    s.volume.store(std::isfinite(volume) ? volume : 0.0f, std::memory_order_relaxed);
    s.paused.store(paused, std::memory_order_relaxed);
    s.stop.store(false, std::memory_order_relaxed);
    s.dropped = false;
    s.generation = (s.generation + 1) & 0xFFFFFF;
    // Generation 0 is skipped, or slot 0 would give the id 0, which means none.
    if (s.generation == 0) s.generation = 1;
    // Stored last, with release: a callback that sees the slot live also sees the source and
    // settings written above.
    s.state.store(kLive, std::memory_order_release);
    // Slot 3 at generation 2 gives 0x203, which find splits into 3 and 2 again.
    return SinkId{s.generation} << 8 | i;
  }
  return 0;
}

void Mixer::set_volume(SinkId sink, float volume) {
  if (Slot* s = find(sink)) s->volume.store(std::isfinite(volume) ? volume : 0.0f, std::memory_order_relaxed);
}

void Mixer::set_paused(SinkId sink, bool paused) {
  if (Slot* s = find(sink)) s->paused.store(paused, std::memory_order_relaxed);
}

bool Mixer::has_sound(SinkId sink) const {
  const Slot* s = find(sink);
  return s != nullptr && s->state.load(std::memory_order_acquire) == kLive && !s->stop.load(std::memory_order_relaxed);
}

void Mixer::drop(SinkId sink) {
  if (Slot* s = find(sink)) {
    // A live slot keeps its source until the callback has seen this flag; a later play or drop
    // then frees it.
    s->stop.store(true, std::memory_order_release);
    s->dropped = true;
  }
  collect();
}

std::size_t Mixer::sinks() const {
  std::size_t n = 0;
  for (const Slot& s : slots_)
    if (s.state.load(std::memory_order_acquire) != kFree && !s.dropped) ++n;
  return n;
}

void Mixer::pull(std::span<float> out) noexcept {
  std::fill(out.begin(), out.end(), 0.0f);
  for (std::size_t done = 0; done + 1 < out.size(); done += 2 * kBlock) {
    const std::size_t frames = std::min(kBlock, (out.size() - done) / 2);
    float* mix = out.data() + done;
    for (Slot& s : slots_) {
      if (s.state.load(std::memory_order_acquire) != kLive) continue;
      // Tested before the pause, or a paused sink that was dropped would hold its slot for good.
      if (s.stop.load(std::memory_order_acquire)) {
        s.state.store(kDead, std::memory_order_release);
        continue;
      }
      if (s.paused.load(std::memory_order_relaxed)) continue;
      const float volume = s.volume.load(std::memory_order_relaxed);
      const std::size_t got = s.source->render(std::span(scratch_).first(2 * frames));
      // Only the first 2 * got values belong to this source; the rest of scratch_ may be left from
      // another.
      for (std::size_t k = 0; k < 2 * got; ++k) mix[k] += scratch_[k] * volume;
      if (got < frames) s.state.store(kEnded, std::memory_order_release);
    }
    for (std::size_t k = 0; k < 2 * frames; ++k) mix[k] = std::clamp(mix[k], -1.0f, 1.0f);
  }
}

}  // namespace lumo::audio
