#include "runtime/audio/mixer.hpp"

#include <gtest/gtest.h>

#include "runtime/audio/streams.hpp"
#include "support/fake_sound_library.hpp"
#include "support/sound_writers.hpp"

namespace lumo::audio {
namespace {

using testing::ToneSource;

std::unique_ptr<Source> tone(float level, std::uint64_t frames = 1u << 30) {
  return std::make_unique<ToneSource>(level, frames, command_cell(), 48000);
}

TEST(Mixer, SumsSinksByVolumeClampsPausesAndEnds) {
  Mixer mixer(48000);
  const SinkId a = mixer.play(tone(0.5f), 0.5f);
  const SinkId b = mixer.play(tone(0.25f, 100), 1.0f);
  std::vector<float> out(2 * 480);
  mixer.pull(out);
  EXPECT_FLOAT_EQ(out[0], 0.5f);     // 0.25 + 0.25
  EXPECT_FLOAT_EQ(out[199], 0.5f);   // frame 99, right
  EXPECT_FLOAT_EQ(out[200], 0.25f);  // b has ended
  EXPECT_TRUE(mixer.has_sound(a));
  EXPECT_FALSE(mixer.has_sound(b));

  mixer.set_volume(a, 4.0f);
  mixer.pull(out);
  EXPECT_FLOAT_EQ(out[0], 1.0f);  // clamped
  mixer.set_paused(a, true);
  mixer.pull(out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_TRUE(mixer.has_sound(a));  // paused still has sound

  mixer.drop(a);
  mixer.drop(b);
  EXPECT_FALSE(mixer.has_sound(a));
  mixer.pull(out);  // the callback lets the dropped sink go
  const SinkId c = mixer.play(tone(0.1f), 1.0f);
  EXPECT_NE(c, a);  // a reused slot gets a new id
  EXPECT_EQ(mixer.sinks(), 1u);
}

TEST(Mixer, FullMixerGivesNoSinkAndNonFiniteVolumeIsSilence) {
  Mixer mixer(48000);
  for (std::size_t i = 0; i < Mixer::kSinks; ++i) ASSERT_NE(mixer.play(tone(0.0f), 1.0f), 0u);
  EXPECT_EQ(mixer.play(tone(0.0f), 1.0f), 0u);
  Mixer quiet(0);  // a rate of 0 is refused
  EXPECT_EQ(quiet.rate(), 1u);
  const SinkId s = quiet.play(tone(0.5f), std::nanf(""));
  std::vector<float> out(8);
  quiet.pull(out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_TRUE(quiet.has_sound(s));
}

TEST(PcmStream, ResamplesAppliesGainAndObeysCommands) {
  // Four stereo frames at half the output rate: every frame is played twice, interpolated.
  std::vector<std::int16_t> samples{0, 0, 16384, -16384, 16384, -16384, 0, 0};
  auto cell = command_cell();
  PcmStream s(samples, 24000, 48000, 0.5f, cell);
  std::array<float, 16> out{};
  EXPECT_EQ(s.render(out), 8u);     // two output frames for each of the four
  EXPECT_FLOAT_EQ(out[2], 0.125f);  // halfway to 0.5 × gain 0.5
  EXPECT_FLOAT_EQ(out[4], 0.25f);
  EXPECT_FLOAT_EQ(out[5], -0.25f);

  std::vector<std::int16_t> long_samples(2 * 48000, 16384);
  auto stop = command_cell();
  PcmStream stopped(long_samples, 48000, 48000, 1.0f, stop);
  std::vector<float> block(2 * 1000);
  EXPECT_EQ(stopped.render(block), 1000u);
  stop->store(0);
  // The command is read at the next 512-frame mark.
  EXPECT_EQ(stopped.render(block), 24u);

  auto fade = command_cell();
  PcmStream faded(long_samples, 48000, 48000, 1.0f, fade);
  fade->store(6);  // a tenth of a second
  std::vector<float> second(2 * 48000);
  const std::size_t n = faded.render(second);
  EXPECT_NEAR(static_cast<double>(n), 4800.0, 2.0);
  EXPECT_LT(second[2 * 2400], second[0]);
}

TEST(Stream, PlaysASequenceAndStopsOnCommand) {
  const auto kit = test::player_kit();
  const auto code = std::make_shared<const std::vector<std::uint8_t>>(test::busy_sequence());
  auto cell = command_cell();
  Stream s(formats::SeqPlayer::create(kit.instruments, kit.waves, code, 0, 48000, 127, 0), cell);
  std::vector<float> out(2 * 4800);
  ASSERT_EQ(s.render(out), 4800u);
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.0f);
  cell->store(0);
  EXPECT_LT(s.render(out), 4800u);
  EXPECT_EQ(s.render(out), 0u);
}

}  // namespace
}  // namespace lumo::audio
