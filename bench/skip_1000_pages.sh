#!/usr/bin/env bash
# Times a headless run through 1,000 pages of text in skip mode (three lines of 34 characters
# and a page wait each), as a player holding the skip key would read them.
# Usage: bench/skip_1000_pages.sh [KESTROVAN]   (default: build/default/app/kestrovan)
set -euo pipefail
kestrovan=${1:-build/default/app/kestrovan}
game=$(mktemp -d)
trap 'rm -rf "$game"' EXIT
python3 - "$game/0.txt" <<'PY'
import sys
line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
lines = ["*define", "game", "*start"] + [line, line, line + "\\"] * 1000 + ["end"]
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n").encode("cp932"))
PY
echo "menu 40006" > "$game/input.txt"
for _ in 1 2 3; do
  /usr/bin/time -f "%e s wall, %U s user" "$kestrovan" --headless --auto --input "$game/input.txt" "$game"
done
