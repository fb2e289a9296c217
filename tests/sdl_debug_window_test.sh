#!/usr/bin/env bash
# The debug window of the SDL backend under Xvfb. A small game opens it with
# createdebugwindow and then counts in a loop, showing the count in its caption. The test finds
# a second window named "デバッグウィンドウ" beside the game's, sees text in its trace box that
# changes as the script runs while the game goes on counting, ticks "step execution" with the
# space key, sees the count stop, answers the step boxes with Enter in the game window and sees
# the count go on again one command at a time.
# Usage: sdl_debug_window_test.sh KESTROVAN   (exits 77, "skipped", without Xvfb or xdotool)
set -u
kestrovan=$1
XVFB_SCREEN=1280x1024x24
XVFB_TOOLS="python3 import convert"
. "$(dirname "$0")/xvfb_session.sh"
python3 - "$game/0.txt" <<'PY'
import sys
script = """;mode320
*define
caption "Kestrovan debug"
game
*start
createdebugwindow
mov %0,0
*loop
add %0,1
itoa $1,%0
caption "n"+$1
wait %0-%0+40
if %0<100000 goto *loop
end
"""
open(sys.argv[1], "wb").write(script.encode("cp932"))
PY
log="$game/log"
stop() { echo "$1"; cat "$log"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1; }
count() { xdotool getwindowname "$main" | sed -n 's/^n\([0-9]*\)$/\1/p'; }

launch_window "$log" "^n[0-9]+$" "$kestrovan" "$game"
main=$wid
[ -n "$main" ] || stop "the game window did not appear or did not count"
debug=
for _ in $(seq 1 100); do
  # Names are compared whole: xdotool's pattern match does not see UTF-8 in the C locale.
  for w in $(xdotool search --name . 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "デバッグウィンドウ" ] && debug=$w && break
  done
  [ -n "$debug" ] && break
  sleep 0.1
done
[ -n "$debug" ] || stop "no window named デバッグウィンドウ"
eval "$(xdotool getwindowgeometry --shell "$main" | sed 's/^/MAIN_/')"
eval "$(xdotool getwindowgeometry --shell "$debug" | sed 's/^/DEBUG_/')"
[ "$DEBUG_Y" -gt "$MAIN_Y" ] || stop "the debug window is not below the game's ($DEBUG_Y, $MAIN_Y)"

# The trace box (370 x 92 at 10, 10) holds text: dark pixels, different a moment later (the
# script spends its time in the wait, whose line shows the count it reads).
sleep 0.5
import -window "$debug" "$game/trace1.png" 2>/dev/null || stop "no screenshot of the debug window"
sleep 0.25
import -window "$debug" "$game/trace2.png" 2>/dev/null
dark() { convert "$1" -crop 370x92+10+10 +repage -colorspace gray -threshold 50% -negate -format "%[fx:int(w*h*mean+0.5)]" info:; }
ink=$(dark "$game/trace1.png")
[ "$ink" -gt 100 ] 2>/dev/null || stop "the trace box shows no text ($ink dark pixels)"
changed=$(compare -metric AE "$game/trace1.png" "$game/trace2.png" null: 2>&1 | cut -d' ' -f1)
[ "${changed%.*}" -gt 0 ] 2>/dev/null || stop "the trace box did not follow the script"
c1=$(count)
sleep 0.5
c2=$(count)
[ "$c2" -gt "$c1" ] || stop "the script did not go on with the debug window open ($c1, $c2)"

# Space in the debug window ticks the step box: the script stops after its next command.
xdotool windowfocus --sync "$debug" 2>/dev/null
xdotool key space
sleep 0.8
held=$(count)
sleep 1
[ "$(count)" = "$held" ] || stop "the script ran on with step execution ticked ($held, $(count))"
# Each Enter in the game window closes one step box: the count moves again, a command a time.
xdotool windowfocus --sync "$main" 2>/dev/null
for _ in $(seq 1 16); do
  xdotool key Return
  sleep 0.15
done
sleep 0.5
moved=$(count)
[ "$moved" -gt "$held" ] || stop "answering the step boxes did not let the script go on ($held, $moved)"
[ "$moved" -le $((held + 5)) ] || stop "the script ran freely under step execution ($held, $moved)"
sleep 1
[ "$(count)" = "$moved" ] || stop "the script did not stop again after the answered steps"
kill -TERM "$pid"
wait "$pid"
echo "debug window: ok (trace ink $ink, steps $held -> $moved)"
