#include "platform/launcher_screen_view.hpp"

#include <algorithm>
#include <chrono>

#include <SDL.h>

#include "config/settings.hpp"
#include "core/try.hpp"
#include "platform/gamepads.hpp"
#include "platform/keyboard.hpp"
#include "platform/launcher_window.hpp"
#include "platform/session_audio.hpp"
#include "platform/window.hpp"
#include "runtime/language_pack.hpp"
#include "runtime/launcher/key_bindings.hpp"
#include "runtime/launcher_screen/launcher_screen.hpp"

namespace lumo::platform {
namespace {

namespace ls = launcher_screen;

// The window's gamepads, lent to the screen's input while the screen shows
// (the game's input does not poll them meanwhile).
class BorrowedPads final : public input::GamepadSource {
 public:
  explicit BorrowedPads(SdlGamepads& pads) : pads_(pads) {}
  void take_presses(std::vector<input::Button>& out) override { pads_.take_presses(out); }
  std::span<const input::GamepadState> pads() override { return pads_.pads(); }

 private:
  SdlGamepads& pads_;
};

input::Input screen_input(SdlGamepads* pads) {
  return input::Input::create(pads != nullptr ? std::make_unique<BorrowedPads>(*pads) : nullptr);
}

class ScreenView final : public LauncherView {
 public:
  ScreenView(SDL_Window* window, std::unique_ptr<ls::LauncherScreen> screen, SdlGamepads* pads)
      : window_(window),
        screen_(std::move(screen)),
        pads_(pads),
        input_(screen_input(pads)),
        controls_(screen_->controls) {}

  void handle_event(const void* sdl_event) override {
    const auto& e = *static_cast<const SDL_Event*>(sdl_event);
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (const auto key = key_from_scancode(e.key.keysym.scancode)) input_.key_event(*key, e.type == SDL_KEYDOWN);
        break;
      case SDL_TEXTINPUT: input_.add_text(e.text.text); break;  // a path typed for the DS save import
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        pointer_.pos = to_surface(e.motion.x, e.motion.y);
        pointer_.moved = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        pointer_.click = true;
        pointer_.click_pos = pointer_.pos = to_surface(e.button.x, e.button.y);
        pointer_.held = true;
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) pointer_.held = false;
        break;
      case SDL_MOUSEWHEEL: pointer_.wheel += static_cast<float>(e.wheel.y); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_ENTER) pointer_.inside = true;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.inside = false;
        break;
      default: break;
    }
  }

  core::Result<std::uint8_t> frame(Gfx& gfx, float dt, std::span<const input::Action> presses) override {
    input_.poll_gamepads();
    for (const input::Action a : presses) input_.press(a);
    ls::CaptureInput keys;
    for (const input::Key k : input_.frame_keys())
      if (const auto name = launcher::capture_name(k)) keys.keys.emplace_back(*name);
    for (const input::Button b : input_.frame_buttons()) keys.buttons.emplace_back(input::button_name(b));
    const std::uint8_t code = screen_->events(gfx, input_, keys, pointer_, dt);
    input_.end_frame();
    LUMO_TRY(gfx.render(screen_->frame()));
    // The bindings the screen saved take effect at once.
    if (screen_->controls != controls_) {
      controls_ = screen_->controls;
      input_ = screen_input(pads_);
    }
    return code;
  }

 private:
  glm::vec2 to_surface(int x, int y) const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    const float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
  }

  SDL_Window* window_;
  std::unique_ptr<ls::LauncherScreen> screen_;
  SdlGamepads* pads_;
  input::Input input_;
  config::Controls controls_;
  ls::PointerState pointer_;
};

ls::ScreenServices screen_services(SDL_Window* window, std::shared_ptr<app::PlatformServices> platform,
                                   launcher::MovieConverter convert_movies) {
  ls::ScreenServices s;
  const auto session = session::SessionServices::defaults();
  s.load_font = game_services().session_services().load_font;  // the game's own font
  s.open_audio = [](const Assets& assets) { return open_session_audio(assets); };
  s.platform = std::move(platform);
  s.volume = session.volume;
  s.clean = session.clean;
  s.resize_window = [window](std::uint32_t w, std::uint32_t h) {
    const auto size = app::window_size(w, h, Window::display_area(), false);
    SDL_SetWindowSize(window, static_cast<int>(size.width), static_cast<int>(size.height));
  };
  s.set_fullscreen = [window](bool on) { SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); };
  s.count_pads = [] {
    std::size_t n = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_IsGameController(i) == SDL_TRUE) ++n;
    return n;
  };
  s.new_language_pack = [](const Assets& assets) { return new_language_pack(assets); };
  s.convert_movies = std::move(convert_movies);
  return s;
}

}  // namespace

OpenLauncher screen_launcher(OpenLauncher window) {
  return [window](Gfx& gfx, const LauncherRequest& request,
                  std::shared_ptr<app::PlatformServices> platform) -> core::Result<std::unique_ptr<LauncherView>> {
    if (request.import || !config::has_extracted_data(request.folder)) return window(gfx, request, platform);
    LUMO_TRY_ASSIGN(auto screen,
                    ls::LauncherScreen::create(gfx, request.folder,
                                               screen_services(gfx.window(), platform, movie_converter(request.folder)),
                                               request.welcome));
    if (!request.notice.empty()) screen->set_status(request.notice);
    return std::make_unique<ScreenView>(gfx.window(), std::move(screen), request.pads);
  };
}

}  // namespace lumo::platform
