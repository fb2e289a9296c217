#!/usr/bin/env bash
# Start-up of an empty game (`end` at once): CPU time of the whole process (user + system, from
# /usr/bin/time) and the number of shared libraries it loads (LD_DEBUG=files), windowed under
# Xvfb and headless.
# Usage: bench/startup.sh [KESTROVAN] [RUNS]   (default: build/dev/app/kestrovan, 5)
set -euo pipefail
kestrovan=$(realpath "${1:-build/dev/app/kestrovan}")
runs=${2:-5}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/game"
printf '*define\r\ngame\r\n*start\r\nend\r\n' > "$work/game/0.txt"

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

measure() {
  local label=$1
  shift
  local libs
  libs=$(LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true)
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1 || true
    awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$work/time"
  done | sort -n | awk -v label="$label" -v libs="$libs" \
    '{ v[NR] = $1 } END { printf "%-9s CPU ms min %d median %d max %d; %d shared libraries\n", label, v[1], v[int((NR + 1) / 2)], v[NR], libs }'
}

DISPLAY=$display SDL_AUDIODRIVER=dummy measure windowed "$kestrovan" "$work/game"
measure headless "$kestrovan" --headless "$work/game"
