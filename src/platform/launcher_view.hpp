// The launcher window drawn with Dear ImGui over the launcher's model. Call
// `add_launcher_fonts` once before the GUI back-end builds its font texture;
// then each frame, inside the GUI's frame, `draw_launcher` after the model's
// `update` and before its `take_result`.
#pragma once

#include "runtime/launcher/launcher.hpp"

struct ImFont;
struct ImGuiIO;

namespace lumo::platform {

// The font sizes the window uses, baked from DejaVu Sans (the GUI's default
// font when DejaVu is not installed).
struct LauncherFonts {
  ImFont* body = nullptr;     // 15 px
  ImFont* small = nullptr;    // 13 px
  ImFont* label = nullptr;    // 17 px
  ImFont* button = nullptr;   // 20 px
  ImFont* heading = nullptr;  // 24 px
  ImFont* title = nullptr;    // 30 px
  ImFont* huge = nullptr;     // 40 px
  ImFont* mono = nullptr;     // 15 px, DejaVu Sans Mono
};

LauncherFonts add_launcher_fonts(ImGuiIO& io);

// Draws one frame over the whole display and calls the model's actions.
void draw_launcher(launcher::Launcher& model, const LauncherFonts& fonts);

}  // namespace lumo::platform
