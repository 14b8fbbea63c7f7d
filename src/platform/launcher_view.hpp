// The launcher window drawn with Dear ImGui over the launcher's model. Call
// `add_launcher_fonts` once before the GUI back-end builds its font texture;
// then each frame, inside the GUI's frame, `draw_launcher` after the model's
// `update` and before its `take_result`.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/launcher/launcher.hpp"

struct ImFont;
struct ImGuiIO;

namespace lumo::platform {

// The font sizes the window uses, baked from DejaVu Sans (the GUI's default
// font when DejaVu is not installed); the strong ones from its bold face.
struct LauncherFonts {
  ImFont* body = nullptr;     // 15 px
  ImFont* small = nullptr;    // 13 px
  ImFont* label = nullptr;    // 17 px
  ImFont* strong = nullptr;   // 15 px, bold: step names, table heads, roadmap sections
  ImFont* button = nullptr;   // 20 px, bold
  ImFont* heading = nullptr;  // 24 px, bold
  ImFont* lead = nullptr;     // 26 px, bold, the idle import card's heading
  ImFont* title = nullptr;    // 30 px, bold
  ImFont* huge = nullptr;     // 40 px, bold
  ImFont* mono = nullptr;     // 15 px, DejaVu Sans Mono
  // The active translation pack's font file, merged as the last fallback of
  // every proportional size: the atlas reads it until it is cleared, so it
  // lives as long as these fonts.
  std::shared_ptr<const std::vector<std::uint8_t>> pack;
};

LauncherFonts add_launcher_fonts(ImGuiIO& io);

// The roadmap tab's sections are keyed by their domain's French name (pushed
// as an ID) and this fixed part, never by the shown header, which changes with
// the language and the share.
inline constexpr const char* ROADMAP_SECTION_ID = "###section";

// Draws one frame over the whole display and calls the model's actions.
void draw_launcher(launcher::Launcher& model, const LauncherFonts& fonts);

}  // namespace lumo::platform
