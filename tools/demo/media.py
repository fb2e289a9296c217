"""The demo game's music and movie, made here: a MIDI tune written note by note, and a short
movie made by FFmpeg's command-line tool from its own test sources."""

import os
import shutil
import struct
import subprocess

TICKS = 480  # per quarter note


def _varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def _track(events):
    """events: (tick, bytes) in any order; returns an MTrk chunk."""
    data, now = b"", 0
    for tick, msg in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        data += _varlen(tick - now) + msg
        now = tick
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def tune():
    """A gentle tune in C major: a flute melody over piano chords, 8 bars at 96 bpm."""
    melody = [(72, 1), (74, 1), (76, 2), (79, 1), (76, 1), (74, 2),
              (72, 1), (71, 1), (69, 2), (71, 1), (72, 1), (74, 2),
              (76, 1), (77, 1), (79, 2), (81, 1), (79, 1), (76, 2),
              (74, 1), (76, 1), (72, 4)]
    chords = [(48, 52, 55), (53, 57, 60), (45, 48, 52), (55, 59, 62),
              (48, 52, 55), (53, 57, 60), (55, 59, 62), (48, 52, 55)]
    tempo = 60_000_000 // 96
    events = [(0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")), (0, b"\xc0\x49"), (0, b"\xc1\x00")]
    t = 0
    for note, beats in melody:
        events += [(t, bytes([0x90, note, 96])), (t + beats * TICKS - 20, bytes([0x80, note, 0]))]
        t += beats * TICKS
    for bar, chord in enumerate(chords):
        start = bar * 4 * TICKS
        for note in chord:
            events += [(start, bytes([0x91, note, 64])), (start + 4 * TICKS - 10, bytes([0x81, note, 0]))]
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS)
    return header + _track(events)


def make_movie(path):
    """Three seconds of moving colours with a rising tone, as MPEG-1 with MP2 sound."""
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        raise SystemExit("make_demo.py: the demo's movie needs ffmpeg's command-line tool")
    subprocess.run([ffmpeg, "-nostdin", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "gradients=s=320x240:d=3:r=25:speed=0.05:c0=0x304080:c1=0xf0a060",
                    "-f", "lavfi", "-i", "sine=frequency=392:duration=3:beep_factor=2",
                    "-c:v", "mpeg1video", "-q:v", "4", "-c:a", "mp2", "-b:a", "128k", "-shortest", path],
                   check=True)


def make_media(out):
    with open(os.path.join(out, "tune.mid"), "wb") as f:
        f.write(tune())
    make_movie(os.path.join(out, "clip.mpg"))
