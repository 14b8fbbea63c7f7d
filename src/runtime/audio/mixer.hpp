// The sound sources the game plays and the mixer that sums them. The mixer is
// driven by a pull callback (the audio device's thread, or a test): it never
// allocates, never frees and takes no lock; the game thread and the callback
// meet only through atomic values. Every source renders at the mixer's rate.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace lumo::audio {

// The command a game thread leaves for a source: kNoCommand, 0 (stop at the
// next block) or n > 0 (fade out over n / 60 seconds). The source swaps it
// back to kNoCommand when it reads it.
inline constexpr std::uint32_t kNoCommand = 0xFFFFFFFFu;
using CommandCell = std::atomic<std::uint32_t>;
std::shared_ptr<CommandCell> command_cell();

// A stereo source at the mixer's rate.
class Source {
 public:
  virtual ~Source() = default;
  // Writes up to out.size() / 2 frames (left, right) and gives their number;
  // fewer than asked means the source has ended.
  virtual std::size_t render(std::span<float> out) = 0;
};

// Identifies a sink of an output; 0 is none.
using SinkId = std::uint64_t;

// Where the game's sounds play: each sink has its own volume and pause.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual std::uint32_t rate() const = 0;
  // A new sink playing `source`; 0 when no sink is free.
  virtual SinkId play(std::unique_ptr<Source> source, float volume, bool paused = false) = 0;
  virtual void set_volume(SinkId sink, float volume) = 0;
  virtual void set_paused(SinkId sink, bool paused) = 0;
  // Whether the sink's source is still playing (paused counts).
  virtual bool has_sound(SinkId sink) const = 0;
  // Stops the sink and forgets it.
  virtual void drop(SinkId sink) = 0;
};

class Mixer final : public AudioOutput {
 public:
  static constexpr std::size_t kSinks = 64;
  static constexpr std::size_t kBlock = 1024;  // frames mixed per pass

  // `rate` must not be 0 (1 is used then).
  explicit Mixer(std::uint32_t rate);
  ~Mixer() override;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  std::uint32_t rate() const override { return rate_; }
  SinkId play(std::unique_ptr<Source> source, float volume, bool paused = false) override;
  void set_volume(SinkId sink, float volume) override;
  void set_paused(SinkId sink, bool paused) override;
  bool has_sound(SinkId sink) const override;
  void drop(SinkId sink) override;
  // Sinks in use (playing, paused or ended but not yet dropped).
  std::size_t sinks() const;

  // The audio thread's side: fills `out` (interleaved stereo) with the sum of
  // the playing sinks, each times its volume, clamped to ±1.
  void pull(std::span<float> out) noexcept;

 private:
  enum State : std::uint8_t { kFree, kLive, kEnded, kDead };
  struct Slot {
    std::atomic<std::uint8_t> state{kFree};
    std::atomic<float> volume{1.0f};
    std::atomic<bool> paused{false};
    std::atomic<bool> stop{false};
    std::unique_ptr<Source> source;  // set and reset by the game thread while the mixer leaves the slot alone
    std::uint32_t generation = 0;    // game thread only
    bool dropped = false;            // game thread only
  };

  Slot* find(SinkId sink) const;
  void collect();

  std::uint32_t rate_;
  mutable std::array<Slot, kSinks> slots_;
  std::array<float, 2 * kBlock> scratch_{};
};

}  // namespace lumo::audio
