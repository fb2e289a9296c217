#!/usr/bin/env bash
# Drives the real SDL window under Xvfb. A small game's window appears with its caption at the
# size its header asks for plus the menu strip; clicks sent through the X server end its click
# waits (it changes its caption after three); then the game's own menu bar, worked with F10,
# the arrow keys and Enter, chooses "選択肢まで進む", and skip mode runs the game through its
# remaining waits to the end with status 0. Then the menu probe (a backend window with the
# game's menu bar that prints what the engine would receive) is worked by mouse and keys:
# game clicks arrive in game coordinates below the strip, pop-ups open and their items are
# chosen, a nested pop-up is entered, access letters and F10 work, the pointer can be warped,
# and a cursor file is taken. Last, under a window manager (openbox; that part is skipped
# without one, as full screen needs one to honour the request), full screen: the game is scaled
# between black bars, positions map back to the game's coordinates, the bar stays away until
# attached, and windowed mode comes back at the old size.
# Usage: sdl_window_test.sh KESTROVAN [MENU_PROBE]
# (exits 77, "skipped", without Xvfb or xdotool)
set -u
kestrovan=$1
probe=${2:-}
XVFB_SCREEN=1280x720x24
XVFB_TOOLS="python3"
. "$(dirname "$0")/xvfb_session.sh"
# Three click waits, a caption that says they passed, then forty page waits for skip mode.
python3 - "$game/0.txt" <<'PY'
import sys
script = """;mode800
*define
caption "Kestrovan ウィンドウ"
game
*start
textspeed 0
いち@
に@
さん@
caption "clicked"
mov %0,0
*more
まだまだ\\
add %0,1
if %0<40 goto *more
end
"""
open(sys.argv[1], "wb").write(script.encode("cp932"))
PY
log=$(mktemp)
stop() { echo "$1"; cat "$log"; kill "$pid" 2>/dev/null; exit 1; }
launch_window "$log" "Kestrovan" "$kestrovan" "$game"
[ -n "$wid" ] || stop "no window appeared"
name=$(xdotool getwindowname "$wid")
[ "$name" = "Kestrovan ウィンドウ" ] || stop "caption is '$name'"
geometry=$(xdotool getwindowgeometry "$wid" | grep Geometry)
case "$geometry" in *800x6[0-3][0-9]*) ;; *) stop "window is $geometry, not 800x600 plus the menu strip";; esac
xdotool windowfocus --sync "$wid" 2>/dev/null
# The first click after a window appears can be lost: move first, then click until the
# caption says the three waits passed.
xdotool mousemove --window "$wid" 200 300
sleep 0.3
for _ in $(seq 1 20); do
  [ "$(xdotool getwindowname "$wid")" = "clicked" ] && break
  xdotool click 1
  sleep 0.3
done
[ "$(xdotool getwindowname "$wid")" = "clicked" ] || stop "three clicks did not pass the waits"
# The menu bar by keyboard: F10, right to the sixth title "選択肢まで進む", Enter.
xdotool key F10
sleep 0.2
xdotool key Right Right Right Right Right Return
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && stop "skip mode from the menu did not run the game to its end"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || stop "exit status $status"
echo "game window: ok"

# --- a message box in Japanese, and a stop signal ---
# The box is drawn by the engine in the menu's font: compared with the reviewed screenshot
# (a few pixels may differ with the font's version). Enter closes it; SIGTERM then ends the
# game in its click wait at once, with status 128 + 15.
box=$(mktemp -d)
python3 - "$box/0.txt" <<'PY'
import sys
script = """*define
caption "Kestrovan box"
game
*start
mesbox "セーブデータを読み込めませんでした。ファイルが壊れているか、別のバージョンで作られています。","読み込みエラー"
caption "box closed"
menu_dwavvol
caption "volume closed"
いち@
end
"""
open(sys.argv[1], "wb").write(script.encode("cp932"))
PY
"$kestrovan" "$box" >"$log" 2>&1 &
pid=$!
wid=
for _ in $(seq 1 300); do
  wid=$(xdotool search --name "Kestrovan box" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || stop "no window appeared for the message box"
sleep 1.5
shot="$box/message-box.png"
import -window "$wid" "$shot" 2>/dev/null || stop "no screenshot of the message box"
golden="$(dirname "$0")/golden/message_box.png"
if [ -f "$golden" ]; then
  differ=$(compare -metric AE -fuzz 20% "$shot" "$golden" null: 2>&1 | cut -d' ' -f1)
  [ "${differ%.*}" -lt 600 ] 2>/dev/null || { cp "$shot" "${KV_SHOT_OUT:-/tmp}/message-box-actual.png"; stop "message box differs from the golden screenshot in $differ pixels"; }
else
  cp "$shot" "$golden"
  echo "wrote $golden: review it"
fi
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key Return
for _ in $(seq 1 50); do
  [ "$(xdotool getwindowname "$wid")" = "box closed" ] && break
  sleep 0.1
done
name=$(xdotool getwindowname "$wid")
[ "$name" = "box closed" ] || stop "Enter did not close the message box (caption '$name')"
# The volume dialog opens over the game; Down moves the focused (voice) slider, which shows on
# the screen, and Enter closes the dialog.
sleep 1
import -window "$wid" "$box/volume-before.png" 2>/dev/null
xdotool key Down Down Down
sleep 0.5
import -window "$wid" "$box/volume-after.png" 2>/dev/null
moved=$(compare -metric AE "$box/volume-before.png" "$box/volume-after.png" null: 2>&1 | cut -d' ' -f1)
[ "${moved%.*}" -gt 0 ] 2>/dev/null || stop "the volume slider did not move with the keyboard ($moved)"
xdotool key Return
for _ in $(seq 1 50); do
  [ "$(xdotool getwindowname "$wid")" = "volume closed" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowname "$wid")" = "volume closed" ] || stop "Enter did not close the volume dialog"
sleep 0.5
kill -TERM "$pid"
for _ in $(seq 1 30); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && stop "SIGTERM did not end the windowed game within 3 s"
wait "$pid"
status=$?
[ "$status" -eq 143 ] || stop "exit status $status after SIGTERM, not 143"
# A second copy is refused: its box says so (in its own window, as no game window exists yet),
# and stderr explains it in words a player understands.
lockfile="$KESTROVAN_LOCK_DIR/kestrovan-MutexDesu2-$(id -u).lock"
flock "$lockfile" "$kestrovan" "$box" >"$log" 2>&1 &
pid=$!
wid=
for _ in $(seq 1 300); do
  # Names are compared whole: xdotool's pattern match does not see UTF-8 in the C locale.
  for w in $(xdotool search --name . 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "起動エラー" ] && wid=$w && break
  done
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || stop "no refusal box appeared for a second copy"
xdotool windowfocus --sync "$wid" 2>/dev/null
sleep 0.3
xdotool key Return
wait "$pid"
grep -q "another copy of the engine is already running" "$log" || stop "the refusal did not explain itself"
rm -rf "$box"
echo "message box, signal and second copy: ok"
[ -n "$probe" ] || exit 0

# --- the menu bar ---
out=$(mktemp)
cur=$(mktemp)
# A 2x2 cursor (24-bit, hotspot 1,1) for the backend to turn into an X cursor.
python3 - "$cur" <<'PY'
import struct, sys
dib = struct.pack('<IiiHHIIiiII', 40, 2, 4, 1, 24, 0, 0, 0, 0, 0, 0)
dib += (b'\x00\x00\xff' * 2 + b'\0\0') * 2 + b'\0\0\0\0' * 2
cur = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 2, 2, 0, 0, 1, 1, len(dib), 22) + dib
open(sys.argv[1], 'wb').write(cur)
PY
"$probe" "$cur" >"$out" 2>&1 &
ppid=$!
fail() { echo "menu: $1"; echo "--- probe said:"; cat "$out"; kill "$ppid" 2>/dev/null; exit 1; }
# Waits until the probe has printed a line matching $1 (since line $2 of its output).
expect() {
  for _ in $(seq 1 300); do
    tail -n +"${2:-1}" "$out" | grep -qx "$1" && return 0
    sleep 0.1
  done
  fail "expected '$1'"
}
lines() { echo $(($(wc -l <"$out") + 1)); }  # the number of the next line
expect 'cursor-file shown'
expect 'title .*'
wid=
for _ in $(seq 1 300); do
  wid=$(xdotool search --name "Kestrovan menu probe" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y: the client area's top-left
bar=$(awk '/^bar/{print $2}' "$out")
item=$(awk '/^bar/{print $4}' "$out")
title_x() { awk -v n="$1" '/^title/{if (i++ == n) print $2 + int($3 / 2)}' "$out"; }
[ "$HEIGHT" -eq $((480 + bar)) ] || fail "window height $HEIGHT is not 480 + the bar's $bar"
xdotool windowfocus --sync "$wid" 2>/dev/null
click() {  # client x, y
  xdotool mousemove $((X + $1)) $((Y + $2))
  sleep 0.15
  xdotool click 1
  sleep 0.15
}
# A click in the game area reaches the game in its own coordinates (retried: the first click
# after a window appears can be lost).
for _ in $(seq 1 10); do
  click 100 $((bar + 100))
  grep -qx "up 100 100" "$out" && break
done
expect "up 100 100"
# Clicks on the bar are the menu's: none reaches the game.
n=$(lines)
click "$(title_x 0)" $((bar / 2))
click $(($(title_x 0) + 20)) $((bar + 2 + item / 2))
expect "command 40002" "$n"
tail -n +"$n" "$out" | grep -q '^\(down\|up\) ' && fail "a click on the menu reached the game"
# "CD-DA" → hover "CD-DA再生" → into it with Right, down to "オフ", Enter.
n=$(lines)
click "$(title_x 1)" $((bar / 2))
xdotool mousemove $((X + $(title_x 1) + 20)) $((Y + bar + 2 + item + item / 2))
sleep 0.3
xdotool key Right Down Return
expect "command 40022" "$n"
# Alt+C opens "CD-DA"; Enter chooses its first item.
n=$(lines)
xdotool key alt+c
sleep 0.2
xdotool key Return
expect "command 40020" "$n"
# Warping the pointer to game (100, 100) and reading it back.
n=$(lines)
xdotool mousemove $((X + 300)) $((Y + bar + 300))
xdotool type w
expect "cursor 100 100" "$n"
# F10, then to "終了" (the third title) and Enter: the probe ends.
xdotool key F10 Right Right Return
expect "command 40001"
for _ in $(seq 1 50); do kill -0 "$ppid" 2>/dev/null || break; sleep 0.1; done
wait "$ppid"
status=$?
[ "$status" -eq 0 ] || fail "probe exit status $status"
echo "menu: ok"

# --- full screen ---
command -v openbox >/dev/null || { echo "full screen: skipped (openbox is not installed)"; exit 0; }
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; rm -rf "$game"' EXIT
sleep 1
"$probe" >"$out" 2>&1 &
ppid=$!
expect 'title .*'
wid=
for _ in $(seq 1 300); do
  wid=$(xdotool search --name "Kestrovan menu probe" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no window appeared under the window manager"
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool type f
expect "fullscreen 1"
for _ in $(seq 1 50); do
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 720 ] && break
  sleep 0.1
done
[ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 720 ] || fail "full screen window is ${WIDTH}x$HEIGHT"
sleep 0.3
# 640x480 on 1280x720 is 960x720 at x = 160: 1.5 screen pixels per game pixel.
click() {  # screen x, y
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
  sleep 0.15
}
for _ in $(seq 1 5); do
  click 640 360
  grep -qx "up 320 240" "$out" && break
done
expect "up 320 240"
n=$(lines)
click 50 360  # the black bar on the left holds to the game's left edge
expect "up 0 240" "$n"
# Detached, the bar is not there: the top edge is the game's.
n=$(lines)
click 1279 5
expect "up 639 3" "$n"
xdotool type a
expect "attached 1"
n=$(lines)
click 1200 $((bar / 2))  # the bar's empty end is the bar's too
click 20 $((bar / 2))
click 40 $((bar + 2 + item / 2))
expect "command 40002" "$n"
tail -n +"$n" "$out" | grep -q '^\(down\|up\) ' && fail "a click on the attached bar reached the game"
xdotool type g
expect "fullscreen 0"
for _ in $(seq 1 50); do
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq $((480 + bar)) ] && break
  sleep 0.1
done
[ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq $((480 + bar)) ] || fail "windowed again at ${WIDTH}x$HEIGHT"
xdotool key F10 Right Right Return
expect "command 40001"
wait "$ppid"
echo "full screen: ok"
