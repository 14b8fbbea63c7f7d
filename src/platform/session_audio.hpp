// The game session's audio output on the sound device: the mixer of SDL's
// output under the game's music and effect rules.
#pragma once

#include <memory>

#include "runtime/assets.hpp"
#include "runtime/session/audio_out.hpp"

namespace lumo::platform {

// The device's output with the cartridge's sound archives, at the run's
// volume; none when no output can be opened (one line on the error output).
std::unique_ptr<session::AudioOut> open_session_audio(const Assets& assets);

}  // namespace lumo::platform
