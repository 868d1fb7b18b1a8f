#!/bin/sh
# Makes the README's pictures (docs/screenshots/*.png, all but
# serve_phone.png, which bench/serve-phone makes) from the program as it is
# now: the three modes, the find boxes, every dialog and the help viewer on
# the sample collection, taken on an X server of their own (Xvfb, as the
# end-to-end tests start one), 800 x 560 pixels of window.
#
#   scripts/screenshots.sh [BUILD_DIR]    (default build-screenshots)
#
# Builds the picture taker (tests/ui/screenshots.cpp) there first; run it
# after a change of what the windows show and commit the pictures with it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-screenshots}
command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is missing (scripts/install-deps.sh --tests)" >&2; exit 2; }
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DKARUNO_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target karuno_screenshots >/dev/null

work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server"; rm -rf "$work"' EXIT
# A free display number, told by the server itself.
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "screenshots: Xvfb did not start" >&2; exit 1; }

# Nothing of the caller's desktop: no settings, theme or collection of theirs.
env -u KARUNO_DIR -u QT_STYLE_OVERRIDE -u QT_SCALE_FACTOR -u WAYLAND_DISPLAY \
  DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb \
  HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
  "$build/tests/ui/karuno_screenshots" "$root/docs/screenshots"
echo "screenshots: made in docs/screenshots (git status docs/screenshots shows which changed)"
