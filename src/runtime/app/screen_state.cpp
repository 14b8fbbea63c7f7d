/*
 * Keeps three process-wide values, each behind its own mutex, and hands out copies so that no
 * caller holds a reference past the lock.
 */
#include "runtime/app/screen_state.hpp"

#include <cstdio>
#include <mutex>

namespace lumo::app {
namespace {

template <typename T>
class Global {
 public:
  T get() {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(const T& value) {
    std::lock_guard lock(mutex_);
    value_ = value;
  }

 private:
  std::mutex mutex_;
  T value_{};
};

// Built on the first call, which the language makes thread-safe, so use during static
// initialization elsewhere does not depend on file order.
Global<TouchInsets>& insets_global() {
  static Global<TouchInsets> g;
  return g;
}
Global<config::MinimapCorner>& corner_global() {
  static Global<config::MinimapCorner> g;
  return g;
}
Global<config::Cheats>& cheats_global() {
  static Global<config::Cheats> g;
  return g;
}

}  // namespace

TouchInsets touch_insets() { return insets_global().get(); }
void set_touch_insets(const TouchInsets& insets) { insets_global().set(insets); }

config::MinimapCorner minimap_corner() { return corner_global().get(); }
void set_minimap_corner(config::MinimapCorner corner) { corner_global().set(corner); }

config::Cheats cheats() { return cheats_global().get(); }
void use_cheats(const config::Cheats& c) { cheats_global().set(c); }

void set_cheats(const config::Cheats& c) {
  use_cheats(c);
  // The settings are loaded afresh so that the other settings are saved as just read; the cheats
  // in memory are already set and stay if the save fails.
  config::Settings settings = config::Settings::load();
  settings.cheats = c;
  if (auto saved = settings.save(); !saved) std::fprintf(stderr, "réglages : %s\n", saved.error().to_string().c_str());
}

}  // namespace lumo::app
