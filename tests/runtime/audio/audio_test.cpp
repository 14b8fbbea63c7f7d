#include "runtime/audio/audio.hpp"

#include <gtest/gtest.h>

#include "support/fake_sound_library.hpp"

namespace lumo::audio {
namespace {

using testing::FakeSoundLibrary;

constexpr std::uint32_t kRate = 48000;

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() : shared(std::make_shared<FakeSoundLibrary::Shared>()) { set_fanfare_busy(false); }
  ~AudioTest() override { set_fanfare_busy(false); }

  Audio& audio() {
    if (!audio_) audio_.emplace(mixer, std::make_unique<FakeSoundLibrary>(shared), 10);
    return *audio_;
  }
  // Steps the game by `seconds` in frames of 1/60 s, the mixer pulling a
  // frame's worth of sound after each; gives the level of the last block.
  float run(double seconds) {
    float level = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      audio().update(1.0 / 60);
      std::vector<float> block(2 * kRate / 60);
      mixer.pull(block);
      level = block.back();
    }
    return level;
  }

  Mixer mixer{kRate};
  std::shared_ptr<FakeSoundLibrary::Shared> shared;
  std::optional<Audio> audio_;
};

TEST_F(AudioTest, MusicAndAnEffectMixThroughTheOutput) {
  audio().play_music(3);
  ASSERT_TRUE(audio().play_sound(1, formats::SoundRef::sequence(7)));
  EXPECT_FLOAT_EQ(run(0.1), 1.0f);                                      // 0.5 + 0.5
  EXPECT_FALSE(audio().play_sound(0, formats::SoundRef::sequence(7)));  // absent bank: silence
  audio().apply_volume(5);
  EXPECT_FLOAT_EQ(run(0.05), 0.25f);  // both at (5 / 10)²
}

TEST_F(AudioTest, TheSameTrackIsNotRestartedAndLockedIgnoresChanges) {
  audio().play_music(3);
  const auto sink = audio().music_sink();
  audio().play_music(3);
  EXPECT_EQ(audio().music_sink(), sink);
  EXPECT_EQ(shared->music_started, (std::vector<std::uint32_t>{3}));
  audio().set_locked(true);
  audio().play_music(4);
  audio().stop_music(0);
  EXPECT_EQ(audio().music_track(), 3u);
  audio().set_locked(false);
  audio().play_music(4);
  EXPECT_EQ(audio().music_track(), 4u);
  EXPECT_EQ(audio().fading(), 1u);  // the old music fades over 8 / 60 s
  run(0.5);
  EXPECT_EQ(audio().fading(), 0u);
}

TEST_F(AudioTest, ThirteenthEffectStopsTheOldest) {
  std::vector<SinkId> sinks;
  for (std::uint32_t i = 0; i < 13; ++i) sinks.push_back(*audio().play_sound(1, formats::SoundRef::sequence(i)));
  EXPECT_EQ(audio().effects().size(), 12u);
  EXPECT_EQ(audio().effects().front(), sinks[1]);
  EXPECT_FALSE(mixer.has_sound(sinks[0]));
}

TEST_F(AudioTest, EncounterMusicSetsTheMapMusicAsideAndItComesBack) {
  audio().replace_tracks(20);
  const auto map_sink = audio().music_sink();
  audio().replace_tracks(23);
  EXPECT_EQ(audio().music_track(), 23u);
  EXPECT_EQ(audio().set_aside_track(), 20u);
  run(0.1);
  audio().play_second_track(1, 20, false);
  EXPECT_EQ(audio().music_sink(), map_sink);  // where it stopped
  EXPECT_FALSE(audio().set_aside_track());
  EXPECT_FLOAT_EQ(run(0.05), 0.5f);

  // With restart, the map music starts afresh.
  audio().replace_tracks(23);
  audio().play_second_track(1, 20, true);
  EXPECT_NE(audio().music_sink(), map_sink);
  EXPECT_EQ(shared->music_started, (std::vector<std::uint32_t>{20, 23, 23, 20}));
  // Music that is not map music is stopped by the encounter, not set aside;
  // the set-aside music it replaces is stopped too, not left playing unseen.
  audio().replace_tracks(21);
  audio().replace_tracks(23);
  EXPECT_EQ(audio().set_aside_track(), 21u);
  audio().replace_tracks(5);
  audio().replace_tracks(23);
  EXPECT_FALSE(audio().set_aside_track());
  run(0.05);
  EXPECT_EQ(mixer.sinks(), 1u);
}

TEST_F(AudioTest, AFadingSoundThatNeverEndsIsDroppedAfterATimeout) {
  shared->deaf = true;
  audio().play_music(3);
  audio().play_music(4);
  EXPECT_EQ(audio().fading(), 1u);
  run(4.0);
  EXPECT_EQ(audio().fading(), 1u);
  run(1.1);
  EXPECT_EQ(audio().fading(), 0u);
  EXPECT_EQ(mixer.sinks(), 1u);
}

TEST_F(AudioTest, FanfareTimeline) {
  shared->seconds[9] = 1.0;
  audio().play_music(3);
  run(0.1);
  audio().play_fanfare(9);
  EXPECT_TRUE(fanfare_busy());
  // The music ducks out at 3 a second: silent within a third of a second.
  EXPECT_NEAR(run(0.35), 0.0f, 0.01f);
  EXPECT_EQ(audio().fanfare_state(), Audio::FanfareState::kWaiting);
  run(0.45);  // 0.8 s after the request
  EXPECT_EQ(audio().fanfare_state(), Audio::FanfareState::kPlaying);
  EXPECT_EQ(shared->music_started.back(), 9u);
  EXPECT_FLOAT_EQ(run(0.5), 0.5f);  // the fanfare alone, not ducked
  run(0.55);                        // the fanfare has ended
  EXPECT_EQ(audio().fanfare_state(), Audio::FanfareState::kResuming);
  EXPECT_TRUE(fanfare_busy());
  run(0.5);
  EXPECT_EQ(audio().fanfare_state(), Audio::FanfareState::kNone);
  EXPECT_FALSE(fanfare_busy());
  EXPECT_FLOAT_EQ(run(0.55), 0.5f);  // the music faded back in over half a second
  EXPECT_EQ(shared->music_started, (std::vector<std::uint32_t>{3, 9}));
}

TEST_F(AudioTest, NewMusicCutsAFanfareAndPendingStartsWhenSilent) {
  audio().play_fanfare(9);
  run(0.2);
  audio().play_music(4);
  EXPECT_EQ(audio().fanfare_state(), Audio::FanfareState::kNone);
  EXPECT_FALSE(fanfare_busy());
  EXPECT_FLOAT_EQ(audio().duck(), 1.0f);
  audio().stop_music(0);
  audio().set_pending(6);
  run(0.05);
  EXPECT_EQ(audio().music_track(), 6u);
}

TEST(Volume, EnvironmentThenSettings) {
  const std::pair<std::optional<std::string_view>, std::uint32_t> cases[] = {
      {"25", 10},       {"abc", 4}, {"+7", 7}, {"", 4}, {"3x", 4}, {"-1", 4}, {"99999999999999999999999", 10},
      {std::nullopt, 4}};
  for (const auto& [env, want] : cases) EXPECT_EQ(volume_step(env, 4), want) << env.value_or("(none)");
  EXPECT_EQ(volume_step(std::nullopt, 30), 10u);
  EXPECT_FLOAT_EQ(gain_of(3), 0.09f);
  EXPECT_FLOAT_EQ(gain_of(12), 1.0f);
}

TEST(Fade, MovesAtItsRateAndLandsOnTheTarget) {
  Fade f{1.0f, 0.0f, 3.0f};
  f.step(0.1);
  EXPECT_NEAR(f.value, 0.7f, 1e-6f);
  f.step(1.0);
  EXPECT_EQ(f.value, 0.0f);
}

TEST(Describe, SoundRefs) {
  EXPECT_EQ(describe(formats::SoundRef::sequence(5)), "Sequence(5)");
  EXPECT_EQ(describe(formats::SoundRef::archived(1, 2)), "Archive { archive: 1, index: 2 }");
}

}  // namespace
}  // namespace lumo::audio
