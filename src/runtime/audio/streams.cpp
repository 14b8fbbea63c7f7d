/*
 * Feeds the mixer from two kinds of sound under one contract: frames are written until the request
 * is met, and a short count tells that the sound is over. ended_ stays set, so later calls give 0
 * frames. The place reached is kept between calls, so requests may be of any size. Commands are
 * taken by exchange, so each is acted on at most once.
 */
#include "runtime/audio/streams.hpp"

#include <algorithm>
#include <cmath>

namespace lumo::audio {

Stream::Stream(formats::SeqPlayer player, std::shared_ptr<CommandCell> cell)
    : player_(std::move(player)), cell_(std::move(cell)) {}

std::size_t Stream::render(std::span<float> out) {
  std::size_t frames = 0;
  const std::size_t wanted = out.size() / 2;
  while (frames < wanted && !ended_) {
    // used_ starts at the end of the block, so the first call polls and renders at once. Asked for
    // 700 frames, that call copies 512, renders again, copies 188 and leaves used_ at 376.
    if (used_ == block_.size()) {
      const std::uint32_t command = cell_->exchange(kNoCommand);
      if (command == 0) {
        player_.stop();
      } else if (command != kNoCommand) {
        player_.fade_out(static_cast<float>(command) / 60.0f);
      }
      if (player_.finished()) {
        ended_ = true;
        break;
      }
      player_.render(block_);
      used_ = 0;
    }
    const std::size_t n = std::min((block_.size() - used_) / 2, wanted - frames);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(used_), 2 * n,
                out.begin() + static_cast<std::ptrdiff_t>(2 * frames));
    used_ += 2 * n;
    frames += n;
  }
  return frames;
}

PcmStream::PcmStream(std::vector<std::int16_t> samples, std::uint32_t rate, std::uint32_t out_rate, float gain,
                     std::shared_ptr<CommandCell> cell)
    : samples_(std::move(samples)),
      rate_(std::max(rate, 1u)),
      step_(static_cast<double>(rate_) / static_cast<double>(std::max(out_rate, 1u))),
      gain_(gain),
      cell_(std::move(cell)) {}

std::size_t PcmStream::render(std::span<float> out) {
  const std::size_t total = samples_.size() / 2;
  const std::size_t wanted = out.size() / 2;
  std::size_t frames = 0;
  while (frames < wanted && !ended_) {
    if (position_ >= next_poll_) {
      const std::uint32_t command = cell_->exchange(kNoCommand);
      if (command == 0) {
        ended_ = true;
        break;
      }
      // A fade already running is not restarted. At rate 24000, command 60 gives 1/24000 per
      // source frame, so silence comes after one second.
      if (command != kNoCommand && fade_step_ == 0.0f)
        fade_step_ = 60.0f / (static_cast<float>(rate_) * static_cast<float>(command));
      next_poll_ += kPollFrames;
    }
    const auto i = static_cast<std::size_t>(position_);
    // Must come before total - 1 below, which would wrap around with no samples.
    if (i >= total || fade_ <= 0.0f) {
      ended_ = true;
      break;
    }
    const float t = static_cast<float>(position_ - static_cast<double>(i));
    // The last frame has no successor and is blended with itself.
    const std::size_t j = std::min(i + 1, total - 1);
    const float g = gain_ * fade_ / 32768.0f;
    for (std::size_t c = 0; c < 2; ++c) {
      const float a = samples_[2 * i + c];
      const float b = samples_[2 * j + c];
      out[2 * frames + c] = (a + (b - a) * t) * g;
    }
    ++frames;
    position_ += step_;
    if (fade_step_ > 0.0f) fade_ = std::max(fade_ - fade_step_ * static_cast<float>(step_), 0.0f);
  }
  return frames;
}

}  // namespace lumo::audio
