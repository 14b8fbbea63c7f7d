// The audio device: one stereo 32-bit float output at 48 kHz through SDL,
// whose callback pulls the mixer. SDL converts when the hardware wants another
// format or rate.
#pragma once

#include <cstdint>
#include <memory>

#include "core/error.hpp"
#include "runtime/audio/mixer.hpp"

namespace lumo::platform {

class AudioDevice {
 public:
  static constexpr std::uint32_t kRate = 48000;

  // Opens the default output; an error "audio : pas de sortie ({})" when
  // there is none (the game then runs without sound).
  static core::Result<std::unique_ptr<AudioDevice>> open();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // The mixer the sounds play through; it lives as long as the device.
  audio::Mixer& mixer() { return *mixer_; }

 private:
  AudioDevice() = default;
  static void callback(void* self, std::uint8_t* stream, int len);

  std::unique_ptr<audio::Mixer> mixer_;
  std::uint32_t device_ = 0;
};

}  // namespace lumo::platform
