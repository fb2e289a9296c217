#!/usr/bin/env bash
# CPU the engine spends at rest in a real window under Xvfb: a click wait with two small
# animated stars, and a click wait with nothing animated. The figure is the CPU time of all the
# engine's threads (from /proc/PID/task/*/schedstat, in nanoseconds) over SECONDS of the wait,
# as a share of one core.
# Usage: bench/idle_cpu.sh [KESTROVAN] [SECONDS]   (default: build/dev/app/kestrovan, 10)
set -euo pipefail
kestrovan=$(realpath "${1:-build/dev/app/kestrovan}")
seconds=${2:-10}
work=$(mktemp -d)
xvfb_pid=
engine_pid=
cleanup() {
  [ -n "$engine_pid" ] && kill "$engine_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Two games: the same page, with and without the animated stars (4 cells of 48x48).
python3 - "$work" <<'PY'
import os, struct, sys
root = sys.argv[1]
def bmp(path, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h):
        line = bytearray()
        for x in range(w):
            line += bytes(pixel(x, y))
        data += line + bytes(row - len(line))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, "wb").write(head + info + data)
def star(x, y):
    cell, cx = divmod(x, 48)
    inside = abs(cx - 24) + abs(y - 24) < 8 + 4 * cell
    return (0, 220, 255) if inside else (255, 0, 255)
for name, animated in (("stars", True), ("still", False)):
    game = os.path.join(root, name)
    os.makedirs(game)
    bmp(os.path.join(game, "star.bmp"), 192, 48, star)
    lines = ["*define", "game", "*start", "bg #203050,1"]
    if animated:
        lines += ['lsp 11,":a/4,120,0;star.bmp",500,96', 'lsp 12,":a/4,90,0;star.bmp",268,150']
    lines += ["print 1", "Click to end.@", "end"]
    open(os.path.join(game, "0.txt"), "wb").write(("\r\n".join(lines) + "\r\n").encode("cp932"))
PY

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

cpu_ns_of() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f", s }'; }

for name in stars still; do
  DISPLAY=$display SDL_AUDIODRIVER=dummy "$kestrovan" "$work/$name" >/dev/null 2>&1 &
  engine_pid=$!
  sleep 2  # start-up and the first frames are not the idle figure
  before=$(cpu_ns_of "$engine_pid")
  sleep "$seconds"
  after=$(cpu_ns_of "$engine_pid")
  kill "$engine_pid"
  wait "$engine_pid" 2>/dev/null || true
  engine_pid=
  awk -v n="$name" -v t=$((after - before)) -v s="$seconds" \
    'BEGIN { printf "%-6s %7.3f %% of a core (%.1f ms CPU in %d s)\n", n, 100 * t / 1e9 / s, t / 1e6, s }'
done
