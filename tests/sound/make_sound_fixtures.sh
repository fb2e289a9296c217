#!/bin/sh
# Makes the decoder test fixtures into folder $1: the same quarter second of a 1 kHz sine at
# half amplitude, stored in each kind of file the decoders read.
set -eu
out="$1"
mkdir -p "$out"
tone="synth 0.25 sine 1000 vol 0.5"
sox -q -D -n -r 22050 -c 1 -b 16 "$out/pcm16_22k_mono.wav" $tone
sox -q -D -n -r 11025 -c 2 -b 8 -e unsigned-integer "$out/pcm8_11k_stereo.wav" $tone
sox -q -D -n -r 44100 -c 2 -b 24 "$out/pcm24_44k_stereo.wav" $tone
sox -q -D -n -r 22050 -c 1 -e ima-adpcm "$out/ima_adpcm.wav" $tone
sox -q -D -n -r 22050 -c 1 -e ms-adpcm "$out/ms_adpcm.wav" $tone
sox -q -D -n -r 8000 -c 1 -e u-law "$out/ulaw.wav" $tone
sox -q -D -n -r 8000 -c 1 -e a-law "$out/alaw.wav" $tone
sox -q -D -n -r 48000 -c 2 "$out/tone.flac" $tone
sox -q -D -n -r 44100 -c 2 "$out/tone.ogg" $tone
# lavfi's sine has an amplitude of 1/8: four times that is a half.
lavfi="sine=frequency=1000:sample_rate=44100:duration=0.25"
ffmpeg -loglevel error -y -f lavfi -i "$lavfi" -af volume=4 -c:a libmp3lame -b:a 128k "$out/tone.mp3"
ffmpeg -loglevel error -y -f lavfi -i "$lavfi" -af volume=4 -c:a libmp3lame -b:a 128k -f wav "$out/mp3_in_wave.wav"
