#!/usr/bin/env bash
# Times whole games run headless with --auto, as authors and CI run them to check a game:
#   fades         100 one-second cross-fades between two full-screen colours (800x600)
#   fades-instant the same game with instant changes
#   long          10,000 text lines, a one-second cross-fade every 10 lines, 50 selections
#   long-instant  the same game with instant changes
# and prints the CPU time (user + system) of each, the best of RUNS, and the ratio of each game
# to its instant twin. CPU time rather than wall time: the figures stay put on a busy machine.
# Usage: bench/headless_games.sh [KESTROVAN] [RUNS]   (default: build/default/app/kestrovan, 3)
set -euo pipefail
kestrovan=${1:-build/default/app/kestrovan}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import os, sys
root = sys.argv[1]

def write(name, lines):
    os.makedirs(os.path.join(root, name))
    with open(os.path.join(root, name, "0.txt"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp932"))

def fades(effect):
    lines = [";mode800", "*define", "game", "*start"]
    for i in range(100):
        lines.append("bg %s,%s" % ("#203040" if i % 2 else "#e0c0a0", effect))
    return lines + ["end"]

def long_game(effect):
    sentence = "雨は夕方になっても止む気配がなかった。"
    lines = [";mode800", "*define", "game", "*start", "textspeed 10"]
    for n in range(10000):
        if n % 10 == 0:
            lines.append("bg %s,%s" % ("#203040" if n % 20 else "#e0c0a0", effect))
        if n % 200 == 199:
            k = n // 200
            lines.append('select "右へ行く",*right%d,"左へ行く",*left%d' % (k, k))
            lines += ["*right%d" % k, "右の道を選んだ。\\", "goto *join%d" % k,
                      "*left%d" % k, "左の道を選んだ。\\", "*join%d" % k]
        lines.append(sentence + ("\\" if n % 3 == 2 else "@"))
    return lines + ["end"]

write("fades", fades("10,1000"))
write("fades-instant", fades("1"))
write("long", long_game("10,1000"))
write("long-instant", long_game("1"))
PY
declare -A best
for game in fades fades-instant long long-instant; do
  best[$game]=
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time" -f "%U + %S" "$kestrovan" --headless --auto "$work/$game" >/dev/null
    t=$(bc <"$work/time")
    if [[ -z ${best[$game]} ]] || (($(echo "$t < ${best[$game]}" | bc))); then best[$game]=$t; fi
  done
  printf '%-14s %6.2f s\n' "$game" "${best[$game]}"
done
printf 'fades / fades-instant: %.2f\n' "$(echo "${best[fades]} / ${best[fades-instant]}" | bc -l)"
printf 'long / long-instant:   %.2f\n' "$(echo "${best[long]} / ${best[long-instant]}" | bc -l)"
