// The two kinds of source the game's sounds play through: a sequence
// synthesised by the sequence player, and the decoded samples of a stream.
// Both poll their command cell once a block, so a stop or a fade asked by the
// game takes effect within a block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/seq_player.hpp"
#include "runtime/audio/mixer.hpp"

namespace lumo::audio {

// A sequence player rendered in blocks of 1024 values (512 frames).
class Stream final : public Source {
 public:
  static constexpr std::size_t kBlockValues = 1024;

  // The player must render at the output's rate.
  Stream(formats::SeqPlayer player, std::shared_ptr<CommandCell> cell);
  std::size_t render(std::span<float> out) override;

 private:
  formats::SeqPlayer player_;
  std::shared_ptr<CommandCell> cell_;
  std::array<float, kBlockValues> block_{};
  std::size_t used_ = kBlockValues;
  bool ended_ = false;
};

// 16-bit stereo samples played at `out_rate`, with linear interpolation from
// the stream's own rate, times `gain`.
class PcmStream final : public Source {
 public:
  static constexpr std::uint32_t kPollFrames = 512;

  // `rate` (the samples' rate) must not be 0.
  PcmStream(std::vector<std::int16_t> samples, std::uint32_t rate, std::uint32_t out_rate, float gain,
            std::shared_ptr<CommandCell> cell);
  std::size_t render(std::span<float> out) override;

 private:
  std::vector<std::int16_t> samples_;
  std::uint32_t rate_;
  double step_;  // source frames per output frame
  double position_ = 0;
  double next_poll_ = 0;
  float gain_;
  std::shared_ptr<CommandCell> cell_;
  float fade_ = 1.0f;       // 1 until a fade starts
  float fade_step_ = 0.0f;  // per source frame
  bool ended_ = false;
};

}  // namespace lumo::audio
