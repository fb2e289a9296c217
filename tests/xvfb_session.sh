# The start shared by the tests that drive real windows under Xvfb, sourced by them with their
# arguments in place. Set XVFB_SCREEN (e.g. 1280x720x24) and XVFB_TOOLS (the commands the test
# needs besides xvfb-run and xdotool) first. It skips the test (status 77) when a tool is
# missing, re-runs the script inside an X server of its own, waits until that server answers,
# and leaves `game`, a temporary folder removed at exit that holds the engine's lock folder.
for tool in xvfb-run xdotool $XVFB_TOOLS; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 $XVFB_SCREEN" "$0" "$@"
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
# launch_window LOG PATTERN COMMAND...: starts COMMAND in the background with its output in LOG
# and waits for a window whose name matches PATTERN, leaving `pid` and `wid` set (`wid` empty
# when none appeared). A program that could not reach the X server at all (a server still
# settling on a loaded machine) is started again, up to three times.
launch_window() {
  local log=$1 pattern=$2 attempt
  shift 2
  for attempt in 1 2 3; do
    "$@" >"$log" 2>&1 &
    pid=$!
    wid=
    for _ in $(seq 1 300); do
      wid=$(xdotool search --name "$pattern" 2>/dev/null | head -1)
      [ -n "$wid" ] && return 0
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "cannot open a window" "$log" || return 0
    echo "attempt $attempt could not open a window: $(cat "$log")"
    sleep 2
  done
}
game=$(mktemp -d)
# A lock folder of its own: a copy of the engine the player has open does not refuse this one.
export KESTROVAN_LOCK_DIR="$game/lock"
trap 'rm -rf "$game"' EXIT
