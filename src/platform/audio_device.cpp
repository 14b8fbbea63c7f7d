/*
 * Opens SDL's default output as stereo floats and feeds it from the mixer: SDL calls `callback` on
 * an audio thread of its own, and the mixer fills the buffer it is handed.
 */
#include "platform/audio_device.hpp"

#include <span>

#include <SDL.h>

namespace lumo::platform {

core::Result<std::unique_ptr<AudioDevice>> AudioDevice::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return std::unexpected(core::Error::format("audio : pas de sortie ({})", SDL_GetError()));
  std::unique_ptr<AudioDevice> device(new AudioDevice());
  device->mixer_ = std::make_unique<audio::Mixer>(kRate);
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kRate);
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &AudioDevice::callback;
  // The raw pointer stays good: the object is on the heap, and moving its unique_ptr does not move
  // it.
  want.userdata = device.get();
  SDL_AudioSpec have{};
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->device_ == 0) {
    auto error = core::Error::format("audio : pas de sortie ({})", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::unexpected(std::move(error));
  }
  // SDL opens a device paused; the callback starts here, with the mixer already made.
  SDL_PauseAudioDevice(device->device_, 0);
  return device;
}

AudioDevice::~AudioDevice() {
  // Zero after a failed open, which has already given the subsystem back.
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioDevice::callback(void* self, std::uint8_t* stream, int len) {
  auto* device = static_cast<AudioDevice*>(self);
  // `len` counts bytes: 4096 bytes are 1024 floats, or 512 stereo frames.
  const std::size_t floats = static_cast<std::size_t>(len) / sizeof(float);
  device->mixer_->pull(std::span(reinterpret_cast<float*>(stream), floats));
}

}  // namespace lumo::platform
