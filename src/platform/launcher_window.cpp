#include "platform/launcher_window.hpp"

#include <memory>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "core/try.hpp"
#include "platform/launcher_input.hpp"
#include "platform/launcher_view.hpp"
#include "runtime/assets.hpp"
#include "runtime/movie/convert.hpp"

namespace lumo::platform {
namespace {

// The GLSL of the renderer's context (OpenGL 3.3 core).
constexpr const char* GLSL_VERSION = "#version 330 core";
// The clear colour under the GUI, linear (the GUI's page covers it).
constexpr std::array<double, 3> CLEAR{0.08, 0.08, 0.1};

class WindowLauncher final : public LauncherView {
 public:
  WindowLauncher(SDL_Window* window, std::unique_ptr<launcher::Launcher> model, SdlGamepads* pads, std::uint8_t scene)
      : window_(window), model_(std::move(model)), pads_(pads), scene_(scene) {}
  ~WindowLauncher() override {
    if (opengl_) ImGui_ImplOpenGL3_Shutdown();
    if (sdl_) ImGui_ImplSDL2_Shutdown();
    if (context_ != nullptr) ImGui::DestroyContext(context_);
  }
  WindowLauncher(const WindowLauncher&) = delete;
  WindowLauncher& operator=(const WindowLauncher&) = delete;

  core::Result<void> init(void* gl) {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the window's layout is fixed: nothing to remember
    io.LogFilename = nullptr;
    // The arrows move between the controls, Space and Enter press them: the
    // window works from the keyboard alone.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    fonts_ = add_launcher_fonts(io);
    sdl_ = ImGui_ImplSDL2_InitForOpenGL(window_, gl);
    if (!sdl_) return std::unexpected(core::Error("lanceur : interface graphique indisponible (SDL)"));
    opengl_ = ImGui_ImplOpenGL3_Init(GLSL_VERSION);
    if (!opengl_) return std::unexpected(core::Error("lanceur : interface graphique indisponible (OpenGL)"));
    return {};
  }

  launcher::Launcher& model() { return *model_; }

  void handle_event(const void* sdl_event) override {
    const auto& e = *static_cast<const SDL_Event*>(sdl_event);
    ImGui_ImplSDL2_ProcessEvent(&e);
    collector_.handle_event(e);  // last: it frees a dropped file's name
  }

  core::Result<std::uint8_t> frame(Gfx& gfx, float dt, std::span<const input::Action>) override {
    if (fonts_reset_) reset_fonts();
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    model_->update(collector_.take(pads_, static_cast<float>(wh)));

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The loop's own step, so that a screenshot run lays out the same on every machine.
    ImGui::GetIO().DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
    ImGui::NewFrame();
    draw_launcher(*model_, fonts_);
    ImGui::Render();
    gfx::Frame f;
    f.clear = CLEAR;
    LUMO_TRY(gfx.render(f, [] { ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData()); }));

    // The atlas is rebuilt between frames, never inside one.
    if (model_->take_fonts_reset()) fonts_reset_ = true;
    return take_launcher_code(*model_, scene_);
  }

 private:
  // A new language may bring a translation pack with its own font.
  void reset_fonts() {
    fonts_reset_ = false;
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts->Clear();
    fonts_ = add_launcher_fonts(io);
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }

  SDL_Window* window_;
  std::unique_ptr<launcher::Launcher> model_;
  SdlGamepads* pads_;
  std::uint8_t scene_;
  ImGuiContext* context_ = nullptr;
  bool sdl_ = false;
  bool opengl_ = false;
  LauncherFonts fonts_;
  LauncherInputCollector collector_;
  bool fonts_reset_ = false;
};

}  // namespace

launcher::MovieConverter movie_converter(const std::filesystem::path& assets_dir) {
  return [assets_dir](extract::Reporter& report) -> core::Result<void> {
    LUMO_TRY_ASSIGN(const Assets assets, Assets::create(assets_dir));
    return movie::convert_movies(assets, false, report);
  };
}

std::uint8_t launcher_code(launcher::LauncherResult result, bool extracted, std::uint8_t scene) {
  switch (result) {
    case launcher::LauncherResult::Play: return extracted ? scene : LAUNCHER_STAY;
    case launcher::LauncherResult::Imported: return extracted ? LAUNCHER_WELCOME : LAUNCHER_STAY;
    case launcher::LauncherResult::Stay: break;
  }
  return LAUNCHER_STAY;
}

std::uint8_t take_launcher_code(launcher::Launcher& model, std::uint8_t scene) {
  const launcher::LauncherResult result = model.take_result();
  const bool extracted = model.extracted();
  return launcher_code(result, extracted, scene);
}

OpenLauncher window_launcher() {
  return [](Gfx& gfx, const LauncherRequest& request,
            std::shared_ptr<app::PlatformServices> platform) -> core::Result<std::unique_ptr<LauncherView>> {
    auto model =
        launcher::Launcher::open({std::move(platform), request.folder, movie_converter(request.folder), {}, {}});
    // Back from the launcher to import again: the file dialog opens at once.
    if (request.import) model->request_pick();
    if (!request.notice.empty()) model->set_error(request.notice);
    auto view = std::make_unique<WindowLauncher>(gfx.window(), std::move(model), request.pads, request.scene);
    LUMO_TRY(view->init(gfx.context()));
    return view;
  };
}

}  // namespace lumo::platform
