// Sounds for tests of the audio state: every track and effect is a steady
// tone of a known level, for a given length or without end, that obeys the
// command cell (0 stops it, n > 0 ends it after n / 60 seconds).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/audio/audio.hpp"

namespace lumo::testing {

class ToneSource final : public audio::Source {
 public:
  // A deaf tone ignores its commands and plays on.
  ToneSource(float level, std::uint64_t frames, std::shared_ptr<audio::CommandCell> cell, std::uint32_t rate,
             bool deaf = false)
      : level_(level), left_(frames), cell_(std::move(cell)), rate_(rate), deaf_(deaf) {}
  std::size_t render(std::span<float> out) override {
    const std::uint32_t c = deaf_ ? audio::kNoCommand : cell_->exchange(audio::kNoCommand);
    if (c == 0) left_ = 0;
    if (c != audio::kNoCommand && c != 0) left_ = std::min<std::uint64_t>(left_, std::uint64_t{rate_} * c / 60);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, out.size() / 2));
    for (std::size_t i = 0; i < 2 * n; ++i) out[i] = level_;
    left_ -= n;
    return n;
  }

 private:
  float level_;
  std::uint64_t left_;
  std::shared_ptr<audio::CommandCell> cell_;
  std::uint32_t rate_;
  bool deaf_;
};

class FakeSoundLibrary final : public audio::SoundLibrary {
 public:
  static constexpr std::uint64_t kEndless = ~std::uint64_t{0};
  struct Shared {
    std::vector<std::uint32_t> music_started;  // tracks, in order
    std::vector<std::uint32_t> effects_started;
    std::map<std::uint32_t, double> seconds;  // track → length; others are endless
    float level = 0.5f;
    bool deaf = false;  // sources ignore their commands
  };
  explicit FakeSoundLibrary(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  core::Result<std::unique_ptr<audio::Source>> music(std::uint32_t track, std::shared_ptr<audio::CommandCell> cell,
                                                     std::uint32_t rate) const override {
    shared_->music_started.push_back(track);
    return tone(track, std::move(cell), rate);
  }
  core::Result<std::unique_ptr<audio::Source>> effect(std::uint32_t bank, const formats::SoundRef& sound,
                                                      std::shared_ptr<audio::CommandCell> cell,
                                                      std::uint32_t rate) const override {
    if (bank == 0 || bank > 2) return nullptr;  // absent bank
    const auto* seq = std::get_if<formats::SoundRef::Sequence>(&sound.target);
    const std::uint32_t n = seq != nullptr ? seq->number : 0;
    shared_->effects_started.push_back(n);
    return tone(1000 + n, std::move(cell), rate);
  }

 private:
  std::unique_ptr<audio::Source> tone(std::uint32_t key, std::shared_ptr<audio::CommandCell> cell,
                                      std::uint32_t rate) const {
    const auto it = shared_->seconds.find(key);
    const std::uint64_t frames =
        it == shared_->seconds.end() ? kEndless : static_cast<std::uint64_t>(it->second * rate);
    return std::make_unique<ToneSource>(shared_->level, frames, std::move(cell), rate, shared_->deaf);
  }
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumo::testing
