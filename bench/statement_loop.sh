#!/usr/bin/env bash
# CPU time of the loop `for %0=1 to 3000000 / add %1,%0 / next` run headless, less the CPU time
# of an empty game (the start-up), next to the same loop in CPython and Lua (globals), each less
# its own empty run, when they are installed. Every figure is the least of several runs: the
# machine may be loaded.
# Usage: bench/statement_loop.sh [KESTROVAN] [RUNS]   (default: build/default/app/kestrovan, 5)
set -euo pipefail
kestrovan=${1:-build/default/app/kestrovan}
runs=${2:-5}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/loop" "$dir/empty"
printf '*define\ngame\n*start\nfor %%0=1 to 3000000\nadd %%1,%%0\nnext\nend\n' >"$dir/loop/0.txt"
printf '*define\ngame\n*start\nend\n' >"$dir/empty/0.txt"

# The least user + system CPU time of the command over the runs, in milliseconds.
least_cpu_ms() {
  local best=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%U %S" -o "$dir/time" "$@" >/dev/null 2>&1
    local ms
    ms=$(awk '{ printf "%d", ($1 + $2) * 1000 + 0.5 }' "$dir/time")
    if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
  done
  echo "$best"
}

report() {  # name, loop command ..., --, empty command ...
  local name=$1
  shift
  local loop=() empty=()
  while [[ $1 != -- ]]; do
    loop+=("$1")
    shift
  done
  shift
  empty=("$@")
  local with without
  with=$(least_cpu_ms "${loop[@]}")
  without=$(least_cpu_ms "${empty[@]}")
  printf '%-10s %5d ms CPU for the loop (%d ms with start-up, %d ms start-up)\n' "$name" $((with - without)) \
    "$with" "$without"
}

report kestrovan "$kestrovan" --headless --auto "$dir/loop" -- "$kestrovan" --headless --auto "$dir/empty"
if command -v python3 >/dev/null; then
  report python3 python3 -c $'a = 0\nfor i in range(1, 3000001):\n    a += i' -- python3 -c pass
fi
for lua in lua5.4 lua; do
  if command -v "$lua" >/dev/null; then
    report "$lua" "$lua" -e 'a = 0 for i = 1, 3000000 do a = a + i end' -- "$lua" -e ''
    break
  fi
done
