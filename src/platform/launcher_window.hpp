// The launcher window inside the game's window: Dear ImGui on the renderer's
// GL context draws the launcher's model over each frame (import page, keys,
// settings, roadmap), fed by the window's events, and the model's outcome
// becomes the loop's launcher code.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/app_loop.hpp"
#include "runtime/launcher/launcher.hpp"

namespace lumo::platform {

// The loop's code for the model's outcome of a frame: playing (with the game
// files there) starts the game on the run's start scene (`scene`, the logos
// unless "--scene" was given with "--launcher"); a successful import hands
// over to the launcher screen on its welcome page, where the player picks a
// journal. Everything else stays.
std::uint8_t launcher_code(launcher::LauncherResult result, bool extracted, std::uint8_t scene);
// The code of the model's frame: its outcome is taken first, then the game
// files are looked for. In that order an import that ends between the two
// looks has written its files already; the other way round its success would
// be taken with a look from before, and the window would stay on the import
// page with the success gone.
std::uint8_t take_launcher_code(launcher::Launcher& model, std::uint8_t scene);

// Opens the launcher window of a request: the model over the request's assets
// folder with the movie converter of that folder, its fonts and the GUI's
// back-ends on the renderer's window. Back from the launcher (`import` set),
// it asks for a cartridge image at once.
OpenLauncher window_launcher();

// The movies of the folder's store converted, those converted already kept.
launcher::MovieConverter movie_converter(const std::filesystem::path& assets_dir);

}  // namespace lumo::platform
