#!/usr/bin/env bash
# Drives the real SDL window under Xvfb: the demo's window appears with its caption at the size
# its header asks for, clicks sent through the X server advance its waits, and it ends with 0.
# Usage: sdl_window_test.sh KESTROVAN GAME_DIR   (exits 77, "skipped", without Xvfb or xdotool)
set -u
kestrovan=$1
game=$2
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# In sanitizer builds the desktop libraries SDL loads (D-Bus, X11) keep memory to the end;
# the engine's own leaks are checked by the in-process tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# A loaded machine can take a while to bring the X server up: wait until it answers.
for _ in $(seq 1 100); do
  xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.2
done
log=$(mktemp)
"$kestrovan" "$game" >"$log" 2>&1 &
pid=$!
wid=
for _ in $(seq 1 100); do
  wid=$(xdotool search --name "Kestrovan" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window appeared"; cat "$log"; kill "$pid" 2>/dev/null; exit 1; }
name=$(xdotool getwindowname "$wid")
[ "$name" = "Kestrovan デモ" ] || { echo "caption is '$name'"; kill "$pid"; exit 1; }
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
case "$geometry" in *800x600*) ;; *) echo "window is $geometry, not 800x600"; kill "$pid"; exit 1;; esac
# The first click after a window appears can be lost: move first, then click until it ends.
xdotool mousemove --window "$wid" 200 200
sleep 0.3
for _ in $(seq 1 20); do
  kill -0 "$pid" 2>/dev/null || break
  xdotool click 1
  sleep 0.3
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the game did not end after 20 clicks"; cat "$log"; kill "$pid"; exit 1
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$log"; exit 1; }
echo "ok"
