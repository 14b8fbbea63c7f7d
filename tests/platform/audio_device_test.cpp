// The SDL audio device pulling the mixer for real, through SDL's drivers that
// need no sound card.
#include "platform/audio_device.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "core/file.hpp"
#include "support/fake_sound_library.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

class AudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    saved_ = driver != nullptr ? std::optional<std::string>(driver) : std::nullopt;
  }
  void TearDown() override {
    if (saved_) {
      setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
    unsetenv("SDL_DISKAUDIOFILE");
  }
  std::optional<std::string> saved_;
};

TEST_F(AudioDeviceTest, DiskDriverWritesTheMixedSound) {
  test::TempDir dir;
  const auto file = dir / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    auto device = AudioDevice::open();
    ASSERT_TRUE(device) << device.error().to_string();
    audio::Mixer& mixer = (*device)->mixer();
    mixer.play(std::make_unique<testing::ToneSource>(0.25f, 1u << 30, audio::command_cell(), mixer.rate()), 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  auto bytes = core::read_file(file);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  ASSERT_GE(bytes->size(), 4096u);
  // Past the first buffer (which may have been mixed before the tone), the tone.
  float sample = 0;
  std::memcpy(&sample, bytes->data() + bytes->size() - 8, sizeof sample);
  EXPECT_FLOAT_EQ(sample, 0.25f);
}

TEST_F(AudioDeviceTest, DummyDriverRunsAndAMissingDriverIsNoOutput) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    auto device = AudioDevice::open();
    ASSERT_TRUE(device) << device.error().to_string();
    audio::Mixer& mixer = (*device)->mixer();
    EXPECT_EQ(mixer.rate(), 48000u);
    // A tenth of a second of sound: the device's thread pulls it to its end.
    const audio::SinkId sink = mixer.play(
        std::make_unique<testing::ToneSource>(0.25f, mixer.rate() / 10, audio::command_cell(), mixer.rate()), 1.0f);
    for (int i = 0; i < 100 && mixer.has_sound(sink); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(mixer.has_sound(sink));
  }
  setenv("SDL_AUDIODRIVER", "pas-un-pilote", 1);
  auto none = AudioDevice::open();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string().rfind("audio : pas de sortie (", 0), 0u) << none.error().to_string();
}

}  // namespace
}  // namespace lumo::platform
