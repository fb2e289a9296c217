#!/usr/bin/env bash
# Installs what is needed, builds, and runs the bundled demo game: in a window when a display
# exists, otherwise headless (reading along by itself) with a screenshot in build/demo.png. The
# demo draws with two plug-ins it builds itself, so its runs give them consent.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kestrovan demo_game
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/default/app/kestrovan --allow-plugins build/default/games/demo
fi
echo "No display: running the demo headless."
build/default/app/kestrovan --headless --auto --allow-plugins --events build/demo-events.jsonl --screenshot build/demo.png build/default/games/demo
echo "Transcript: build/demo-events.jsonl  Last frame: build/demo.png"
