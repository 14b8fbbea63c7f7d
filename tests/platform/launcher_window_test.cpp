// The launcher window drawn for real (Mesa's software renderer under a virtual
// X server): the import page's header, page and step bar reach the screen.
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "config/language.hpp"
#include "core/png.hpp"
#include "platform/launcher_view.hpp"
#include "platform/window.hpp"
#include "support/fake_platform.hpp"
#include "support/temp_dir.hpp"

namespace lumo::platform {
namespace {

// Reads one pixel with y counted from the top, as ImGui lays out. OpenGL counts rows from the
// bottom, so with a height of 720, y = 12 reads row 707. The GL context must be current.
std::array<int, 3> pixel(int x, int y, int height) {
  std::array<std::uint8_t, 4> rgba{};
  glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return {rgba[0], rgba[1], rgba[2]};
}

TEST(LauncherWindow, WithNoDataTheImportPageIsDrawn) {
  ::setenv("LUMO_LANG", "fr", 1);
  config::forget_current_language();
  constexpr int W = 1024;
  constexpr int H = 720;
  auto window = Window::create("lumo launcher test", W, H, true);
  ASSERT_TRUE(window) << window.error().to_string();
  SDL_GLContext gl = SDL_GL_CreateContext(window->get());
  ASSERT_NE(gl, nullptr) << SDL_GetError();
  SDL_GL_MakeCurrent(window->get(), gl);

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // With no ini file, ImGui neither loads a saved layout nor writes one, so earlier runs cannot
  // move what the pixel checks look at.
  io.IniFilename = nullptr;
  const LauncherFonts fonts = add_launcher_fonts(io);
  ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(window->get(), gl));
  ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 130"));

  test::TempDir dir;
  launcher::Launcher model(
      launcher::LauncherContext{std::make_shared<test::FakePlatform>(), dir / "build/extracted/assets", {}, {}, {}},
      config::Settings{}, config::Controls::default_controls());
  EXPECT_FALSE(model.extracted());
  // Looks for the exact fill colour on every second row from 300 down and every fourth column, at
  // most 210 × 256 reads. A patch narrower than four pixels can slip between the samples.
  const auto lit_fill = [&] {
    for (int y = 300; y < H; y += 2)
      for (int x = 0; x < W; x += 4)
        if (pixel(x, y, H) == std::array<int, 3>{30, 40, 68}) return true;
    return false;
  };
  // LUMO_LAUNCHER_SHOT=file.png keeps the frame, to look at.
  const auto keep = [&](const char* variable) {
    const char* shot = std::getenv(variable);
    if (shot == nullptr) return;
    std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<std::uint8_t> flipped(rgba.size());
    for (int y = 0; y < H; ++y) {
      // PNG rows run from the top while GL's run from the bottom: row 0 lands on row 719.
      std::copy_n(rgba.begin() + std::ptrdiff_t{y} * W * 4, W * 4, flipped.begin() + std::ptrdiff_t{H - 1 - y} * W * 4);
    }
    EXPECT_TRUE(core::write_png(shot, W, H, flipped));
  };
  for (int frame = 0; frame < 6; ++frame) {
    launcher::LauncherInput input;
    input.window_height = static_cast<float>(H);
    // The last three frames with files dragged over the window.
    input.hovering = frame >= 3;
    // This runs before the frame is updated and drawn, so it still sees the picture of frame 2,
    // the last one without a drag.
    if (frame == 3) {
      glFinish();
      keep("LUMO_LAUNCHER_SHOT");
      EXPECT_FALSE(lit_fill()) << "the drop zone unlit while nothing is dragged";
    }
    model.update(input);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Set after the SDL back-end, which writes its own size, and before NewFrame reads it: the
    // layout then matches the viewport and the coordinates probed below.
    io.DisplaySize = ImVec2(W, H);
    ImGui::NewFrame();
    draw_launcher(model, fonts);
    ImGui::Render();
    glViewport(0, 0, W, H);
    // Magenta is none of the colours expected below, so a spot the launcher leaves undrawn cannot
    // pass for a drawn one.
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    EXPECT_EQ(model.take_result(), launcher::LauncherResult::Stay);
  }
  glFinish();
  keep("LUMO_LAUNCHER_HOVER_SHOT");
  EXPECT_TRUE(lit_fill()) << "the drop zone lit while files are dragged over";
  EXPECT_EQ(pixel(W / 2, 12, H), (std::array<int, 3>{20, 28, 50}));  // the header
  EXPECT_EQ(pixel(4, H / 2, H), (std::array<int, 3>{12, 17, 32}));   // the page
  // The "ROM" entry of the step bar: the accent, as no image was chosen yet.
  bool accent = false;
  for (int y = 90; y < 200 && !accent; ++y) {
    for (int x = 0; x < W / 5 && !accent; ++x) accent = pixel(x, y, H) == std::array<int, 3>{232, 182, 76};
  }
  EXPECT_TRUE(accent);

  // The back-ends go first: they release GL objects, which needs the GL context, and detach from
  // the ImGui context, which must still exist.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
}

}  // namespace
}  // namespace lumo::platform
