// The game session's audio output on the sound device: the mixer of SDL's
// output under the game's music and effect rules.
#pragma once

#include <memory>

#include "runtime/assets.hpp"
#include "runtime/audio/mixer.hpp"
#include "runtime/movie/player.hpp"
#include "runtime/session/audio_out.hpp"

namespace lumo::platform {

// What the session's movies need of its sound device: the mixer of the
// output the session opened (none while there is none) and the volume step
// the session applies now. The output keeps it up to date while it lives.
struct SoundShare {
  audio::Mixer* mixer = nullptr;
  std::uint32_t step = 10;
  movie::MovieSound movie_sound() const { return {mixer, step}; }
};

// The device's output with the cartridge's sound archives, at the run's
// volume; none when no output can be opened (one line on the error output).
// With `share`, the output's mixer and volume are published there.
std::unique_ptr<session::AudioOut> open_session_audio(const Assets& assets, SoundShare* share = nullptr);

}  // namespace lumo::platform
