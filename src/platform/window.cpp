/*
 * Creates and destroys SDL windows meant for OpenGL 3.3 core, and probes the display without one.
 * SDL counts the users of its video subsystem: the probes give their reference back before
 * returning, while a created window keeps its own until its destructor.
 */
#include "platform/window.hpp"

#include <SDL.h>

namespace lumo::platform {

core::Result<Window> Window::create(const std::string& title, std::uint32_t width, std::uint32_t height, bool hidden) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return std::unexpected(core::Error::format("fenêtre : vidéo indisponible ({})", SDL_GetError()));
  // Set before the window is created, since SDL reads these attributes when it picks the window's
  // pixel format.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   static_cast<int>(width), static_cast<int>(height), flags);
  if (w == nullptr) {
    // Copied first, because shutting the subsystem down may change SDL's error text.
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::unexpected(core::Error::format("fenêtre : création impossible ({})", why));
  }
  return Window(w);
}

core::Result<void> Window::check_video() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return std::unexpected(core::Error::format("fenêtre : vidéo indisponible ({})", SDL_GetError()));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return {};
}

std::optional<app::WindowSize> Window::display_area() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::nullopt;
  SDL_Rect area{};
  std::optional<app::WindowSize> out;
  if (SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0)
    out = app::WindowSize{static_cast<std::uint32_t>(area.w), static_cast<std::uint32_t>(area.h)};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return out;
}

Window::~Window() {
  // A Window without a handle holds no subsystem reference, so releasing one here would upset the
  // count.
  if (window_ == nullptr) return;
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace lumo::platform
