#!/usr/bin/env bash
# Starting inputs for the movie, MIDI, input-file and profile targets, written into OUT/<target>/:
# two short movies made by ffmpeg (MPEG-1 with MP2 sound, AVI with MJPEG and PCM), the demo's
# song, the demo's menu input and a profile. Usage: tests/fuzz/make_seeds.sh OUT
set -euo pipefail
out=${1:?usage: make_seeds.sh OUT}
here=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"/movie_fuzz "$out"/midi_fuzz "$out"/input_script_fuzz "$out"/profile_fuzz
ff=(ffmpeg -loglevel error -y -f lavfi -i testsrc=size=32x24:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050 -t 0.4)
"${ff[@]}" -c:v mpeg1video -c:a mp2 -f mpeg "$out/movie_fuzz/clip.mpg"
"${ff[@]}" -c:v mjpeg -c:a pcm_s16le -f avi "$out/movie_fuzz/clip.avi"
python3 - "$out/midi_fuzz/song.mid" <<'PY'
import struct, sys
# One track: a program change, two notes, a tempo change and the end of the track.
events = bytes([0x00, 0xC0, 0x05, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0x90, 64, 90,
                0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x60, 0x80, 64, 0, 0x00, 0xFF, 0x2F, 0x00])
data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events
open(sys.argv[1], "wb").write(data)
PY
cp "$here/tests/demo_menu_input.txt" "$out/input_script_fuzz/menu.txt"
printf 'click 10 20\nwait 500\nkey enter\nmenu 40028\nanswer yes\nchar \xe3\x81\x82\nwheel -2\nshot x.png\n' \
  > "$out/input_script_fuzz/mixed.txt"
# The profile example of README.md.
sed -n '/^```toml$/,/^```$/p' "$here/README.md" | sed '1d;$d' > "$out/profile_fuzz/profile.toml"
