#!/bin/sh
# Runs a GPU test binary with Mesa's software renderer and SDL's silent audio,
# under a virtual X server when there is no display.
export LIBGL_ALWAYS_SOFTWARE=1
# The GL driver keeps allocations of its own until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac
if [ -z "$DISPLAY" ] && [ "$SDL_VIDEODRIVER" != offscreen ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a "$@"
fi
exec "$@"
