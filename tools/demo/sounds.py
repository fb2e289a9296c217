"""Makes the demo game's sounds: music as an intro and a seamless loop, a few sound effects, a
click voice and a spoken line (espeak-ng). Everything is synthesised here; nothing is copied."""

import math
import os
import shutil
import struct
import subprocess
import sys
import wave

RATE = 44100


def write_wav(path, left, right=None, rate=RATE):
    right = left if right is None else right
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = bytearray()
        for l, r in zip(left, right):
            frames += struct.pack("<hh", max(-32767, min(32767, int(l * 32767))),
                                  max(-32767, min(32767, int(r * 32767))))
        w.writeframes(bytes(frames))


def note_freq(n):
    """MIDI note number to hertz."""
    return 440.0 * 2 ** ((n - 69) / 12)


def add_note(buf, start, freq, length, gain, wrap=False, pan=0.5):
    """A soft plucked tone (a few harmonics under an exponential decay) added into a stereo
    buffer; with `wrap` the tail that runs past the end continues at the start (for loops)."""
    left, right = buf
    n = len(left)
    decay = 3.2 / length
    two_pi_f = 2 * math.pi * freq / RATE
    for i in range(int(length * RATE)):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j -= n
        t = i / RATE
        env = math.exp(-decay * t) * min(1.0, t * 200)
        ph = two_pi_f * i
        v = gain * env * (math.sin(ph) + 0.35 * math.sin(2 * ph) + 0.12 * math.sin(3 * ph))
        left[j] += v * (1 - pan) * 2 * 0.5
        right[j] += v * pan * 2 * 0.5


def music(beats, beat_s, chords, wrap):
    """Arpeggiated chords, one chord per four beats, with a bass note on each chord."""
    n = int(beats * beat_s * RATE)
    buf = ([0.0] * n, [0.0] * n)
    for b in range(beats):
        chord = chords[(b // 4) % len(chords)]
        start = int(b * beat_s * RATE)
        add_note(buf, start, note_freq(chord[b % len(chord)] + 12), beat_s * 3, 0.11, wrap, 0.35 + 0.1 * (b % 3))
        if b % 4 == 0:
            add_note(buf, start, note_freq(chord[0] - 12), beat_s * 4, 0.16, wrap, 0.5)
    return buf


def chime():
    buf = ([0.0] * RATE, [0.0] * RATE)
    for k, n in enumerate((84, 88, 91, 96)):
        add_note(buf, int(k * 0.07 * RATE), note_freq(n), 0.8, 0.18, pan=0.3 + 0.15 * k)
    return buf


def click():
    n = int(0.04 * RATE)
    return ([math.sin(2 * math.pi * 2200 * i / RATE) * math.exp(-i / (0.004 * RATE)) * 0.5 for i in range(n)],)


def whoosh():
    import random
    rng = random.Random(5)
    n = int(0.6 * RATE)
    out, low = [], 0.0
    for i in range(n):
        t = i / n
        low += (rng.uniform(-1, 1) - low) * (0.05 + 0.3 * t)
        out.append(low * math.sin(math.pi * t) * 0.6)
    return (out,)


def spoken_line(path, text):
    """A line spoken by espeak-ng, or a soft chirp in its place when espeak-ng is missing."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if shutil.which("espeak-ng"):
        subprocess.run(["espeak-ng", "-v", "en-us+f3", "-s", "150", "-w", path, text], check=True)
        return
    print("make_demo: espeak-ng not found; the spoken line is a tone instead", file=sys.stderr)
    buf = ([0.0] * RATE, [0.0] * RATE)
    add_note(buf, 0, 660, 0.9, 0.3)
    write_wav(path, *buf)


def write_sounds(out):
    chords = [(60, 64, 67, 72), (57, 60, 64, 69), (53, 57, 60, 65), (55, 59, 62, 67)]
    intro = music(8, 0.5, [(53, 57, 60, 65), (55, 59, 62, 67)], wrap=False)
    loop = music(32, 0.5, chords, wrap=True)
    write_wav(os.path.join(out, "bgm_intro.wav"), *intro)
    write_wav(os.path.join(out, "bgm_loop.wav"), *loop)
    write_wav(os.path.join(out, "se_chime.wav"), *chime())
    write_wav(os.path.join(out, "se_whoosh.wav"), *whoosh())
    write_wav(os.path.join(out, "se_click.wav"), *click())
    spoken_line(os.path.join(out, "voice", "mina1.wav"), "Hello! I am Mina. Welcome to the story.")
