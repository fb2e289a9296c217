#!/usr/bin/env python3
"""Builds the corpus games of tests/games into playable folders: each script converted to
Shift_JIS (0.txt, or scrambled into kvscript.dat), its pictures drawn and its sounds made here,
and for the archive game the resources packed into arc.kva with kvtool (some of the files the
script names are left out on purpose).

usage: make_corpus.py GAMES_SOURCE_FOLDER OUTPUT_FOLDER KVTOOL"""

import math
import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "demo"))
from art import Canvas  # noqa: E402
from sounds import RATE, add_note, note_freq, write_wav  # noqa: E402

W, H = 640, 480
CLEAR = (255, 0, 255)  # the ground a leftup picture's top-left pixel makes clear


# --- pictures ---

def scene(sky, ground, horizon=0.62, seed=1, stars=0, blobs=()):
    c = Canvas(W, H)
    c.vertical_gradient([(0.0, sky[0]), (horizon, sky[1]), (horizon + 0.001, ground[0]), (1.0, ground[1])])
    rng = random.Random(seed)
    for _ in range(stars):
        c.rect(*(lambda x, y: (x, y, x + 1, y + 1))(rng.randrange(W), rng.randrange(int(H * horizon))),
               (255, 250, 220))
    for cx, cy, rx, ry, colour in blobs:
        c.ellipse(cx, cy, rx, ry, colour)
    return c


def windows(c, x0, y0, cols, rows, colour, lit):
    rng = random.Random(x0 * 7 + y0)
    for r in range(rows):
        for k in range(cols):
            x, y = x0 + k * 22, y0 + r * 30
            c.rect(x, y, x + 12, y + 18, lit if rng.random() < 0.5 else colour)


def street():
    c = scene([(40, 44, 60), (90, 96, 110)], [(60, 60, 66), (30, 30, 36)], seed=2)
    c.rect(40, 120, 250, 300, (70, 64, 70))
    c.rect(380, 80, 600, 300, (80, 70, 64))
    windows(c, 60, 140, 8, 5, (50, 50, 60), (230, 200, 120))
    windows(c, 400, 100, 9, 6, (60, 52, 50), (240, 210, 140))
    for k in range(40):  # rain
        x = (k * 53) % W
        c.line(x, (k * 37) % H, x - 6, (k * 37) % H + 24, 1, (170, 180, 210), 0.6)
    return c


def office():
    c = scene([(200, 186, 160), (184, 168, 140)], [(120, 84, 60), (96, 64, 44)], seed=3)
    c.rect(60, 110, 220, 260, (70, 80, 110))  # window
    c.rect(380, 230, 600, 290, (110, 70, 46))  # desk
    c.ellipse(480, 224, 26, 8, (240, 240, 240))
    return c


def person(hair, dress, w=200, h=300):
    c = Canvas(w, h, CLEAR)
    cx = w / 2
    c.ellipse(cx, 80, 62, 70, hair)
    c.polygon([(cx - 30, 140), (cx + 30, 140), (cx + 80, h), (cx - 80, h)], dress)
    c.ellipse(cx, 84, 46, 54, (255, 226, 204))
    c.ellipse(cx, 44, 50, 22, hair)
    for side in (-1, 1):
        c.ellipse(cx + side * 18, 90, 6, 9, (60, 40, 70))
    return c


def button(colour, w=160, h=36):
    """Two cells side by side: normal and hovered."""
    c = Canvas(w * 2, h, (0, 0, 0))
    for cell, tone in enumerate((colour, tuple(min(255, v + 70) for v in colour))):
        c.rect(cell * w + 2, 2, cell * w + w - 3, h - 3, tone)
        c.rect(cell * w + 20, h // 2 - 2, cell * w + w - 21, h // 2 + 2, (255, 255, 255))
    return c


def logo(w=300, h=120):
    c = Canvas(w, h, CLEAR)
    for k in range(5):
        c.polygon([(40 + k * 55, 90), (60 + k * 55, 20 + (k % 2) * 20), (80 + k * 55, 90)], (250, 220, 120))
    c.line(20, 104, 280, 104, 4, (250, 220, 120))
    return c


def cursor(cells=3, size=20):
    c = Canvas(size * cells, size, CLEAR)
    for n in range(cells):
        c.polygon([(n * size + 3, 5 + n), (n * size + 17, 5 + n), (n * size + 10, 16 + n)], (200, 210, 255))
    return c


def mask():
    c = Canvas(W, H)
    for y in range(H):
        row = c.px[y]
        for x in range(W):
            row[x * 3:x * 3 + 3] = [int(255 * ((x / W) * 0.7 + (y / H) * 0.3))] * 3
    return c


# --- sounds ---

def tone(notes, length, gain=0.3, total=None):
    n = int((total or length * len(notes)) * RATE)
    buf = ([0.0] * n, [0.0] * n)
    for k, note in enumerate(notes):
        add_note(buf, int(k * length * RATE), note_freq(note), length * 1.5, gain)
    return buf


def noise(seconds, gain, seed):
    rng = random.Random(seed)
    out, low = [], 0.0
    for i in range(int(seconds * RATE)):
        low += (rng.uniform(-1, 1) - low) * 0.2
        out.append(low * gain * math.sin(math.pi * i / (seconds * RATE)))
    return (out,)


GAMES = {
    "title": {
        "pictures": {"title.bmp": lambda: scene([(10, 14, 50), (60, 50, 110)], [(30, 40, 40), (10, 20, 20)], stars=80),
                     "hill.bmp": lambda: scene([(8, 10, 40), (40, 40, 90)], [(20, 50, 30), (10, 30, 20)],
                                               horizon=0.7, stars=120, blobs=[(320, 520, 420, 160, (16, 40, 24))]),
                     "logo.bmp": logo, "btn_start.bmp": lambda: button((60, 90, 160)),
                     "btn_load.bmp": lambda: button((60, 130, 110)), "btn_quit.bmp": lambda: button((140, 70, 80))},
        "sounds": {},
    },
    "chapter": {
        "pictures": {"street.bmp": street, "office.bmp": office, "mask.bmp": mask,
                     "girl.bmp": lambda: person((60, 40, 30), (200, 200, 210))},
        "sounds": {"rain.wav": lambda: noise(1.0, 0.3, 4), "theme.wav": lambda: tone([60, 64, 67, 72], 0.25),
                   "door.wav": lambda: tone([48, 43], 0.12), "kettle.wav": lambda: tone([84, 86], 0.2, 0.15),
                   "click.wav": lambda: tone([96], 0.03, 0.2)},
    },
    "saveload": {
        "pictures": {"tower.bmp": lambda: scene([(120, 160, 220), (200, 220, 240)], [(150, 140, 120), (110, 100, 90)],
                                                blobs=[(320, 200, 40, 150, (140, 110, 90))]),
                     "square.bmp": lambda: scene([(130, 170, 230), (210, 230, 245)], [(170, 160, 140), (120, 110, 100)],
                                                 seed=5)},
        "sounds": {"bell.wav": lambda: tone([72, 67, 64, 60], 0.3)},
    },
    "archive": {
        "pictures": {"bg/library.bmp": lambda: scene([(60, 50, 40), (90, 80, 70)], [(70, 50, 36), (50, 36, 26)]),
                     "bg/stacks.bmp": lambda: scene([(70, 70, 80), (120, 120, 130)], [(70, 60, 50), (40, 34, 30)],
                                                    seed=6),
                     "ch/keeper.bmp": lambda: person((40, 40, 44), (90, 60, 110)),
                     "cursor1.bmp": cursor},
        "sounds": {"se/page.wav": lambda: noise(0.2, 0.4, 7)},
        # Everything goes into arc.kva; cursor0.bmp, ch/extra.png, voice/v001.wav and movie/op.mpg
        # are named by the script (or the engine) but were never shipped.
        "archive": ["bg", "ch", "se", "cursor1.bmp"],
    },
    "scrambled": {
        "pictures": {"court.bmp": lambda: scene([(90, 70, 60), (130, 100, 80)], [(110, 80, 60), (80, 56, 40)], seed=8)},
        "sounds": {"objection.wav": lambda: tone([76, 79, 84], 0.1)},
        "scrambled": True,
    },
}


def build(name, source, out, kvtool):
    game = GAMES[name]
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    # Text files are written the Windows way; a scrambled script is read without line-ending
    # translation, so it is made with LF line ends as the scrambling tools make it.
    newline = "\n" if game.get("scrambled") else "\r\n"
    with open(os.path.join(source, name, "script.txt"), encoding="utf-8") as f:
        script = (newline.join(f.read().splitlines()) + newline).encode("cp932")
    if game.get("scrambled"):
        with open(os.path.join(out, "kvscript.dat"), "wb") as f:
            f.write(bytes(b ^ 0x84 for b in script))
    else:
        with open(os.path.join(out, "0.txt"), "wb") as f:
            f.write(script)
    for file, draw in game["pictures"].items():
        os.makedirs(os.path.dirname(os.path.join(out, file)), exist_ok=True)
        draw().write_bmp(os.path.join(out, file))
    for file, make in game["sounds"].items():
        write_wav(os.path.join(out, file), *make())
    packed = game.get("archive")
    if packed:
        subprocess.run([kvtool, "archive", "create", "arc.kva"] + packed, cwd=out, check=True,
                       stdout=subprocess.DEVNULL)
        for item in packed:
            path = os.path.join(out, item)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, out, kvtool = sys.argv[1:]
    for name in GAMES:
        build(name, source, os.path.join(out, name), kvtool)
    with open(os.path.join(out, "corpus.stamp"), "w") as f:
        f.write("built\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
