// The game's answer to SIGTERM and SIGINT. The first asks the frame loop to
// end once the frame under way is over, as closing the window does. A second
// one, or a frame (or the closing that follows) still running QUIT_GRACE
// seconds after the first, ends the process at once, as the signal's own
// default would: a program stuck in a frame still ends when it is told to.
// Nothing is lost by that: every file the game writes is written whole
// (temporary file, then rename) or not at all.
#pragma once

namespace lumo::platform {

inline constexpr unsigned QUIT_GRACE = 3;

class QuitSignals {
 public:
  // Takes SIGTERM and SIGINT (and SIGALRM for the grace time) for as long as
  // it lives; one at a time in a process. The earlier handlers come back after.
  QuitSignals();
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Whether a first signal has come.
  static bool requested();
};

}  // namespace lumo::platform
