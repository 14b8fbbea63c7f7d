// An SDL window that can hold an OpenGL context, with SDL's video started
// for as long as it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "runtime/app/options.hpp"

struct SDL_Window;

namespace lumo::platform {

class Window {
 public:
  // A resizable window of `width` × `height` pixels, hidden when `hidden`.
  static core::Result<Window> create(const std::string& title, std::uint32_t width, std::uint32_t height, bool hidden);
  // Whether the video system starts: "fenêtre : vidéo indisponible ({})" when not.
  static core::Result<void> check_video();
  // The usable area of the first display (without the desktop's panels), in
  // window units; none when the video system cannot say.
  static std::optional<app::WindowSize> display_area();
  Window(Window&& other) noexcept : window_(other.window_) { other.window_ = nullptr; }
  Window& operator=(Window&&) = delete;
  Window(const Window&) = delete;
  ~Window();

  SDL_Window* get() const { return window_; }

 private:
  explicit Window(SDL_Window* window) : window_(window) {}
  SDL_Window* window_ = nullptr;
};

}  // namespace lumo::platform
