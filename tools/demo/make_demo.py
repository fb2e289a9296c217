#!/usr/bin/env python3
"""Builds the playable demo game into a folder: the script files converted to Shift_JIS from
their UTF-8 sources (games/demo/*.txt, in the order of SCRIPT_FILES, as 0.txt, 1.txt, ...),
every picture drawn here from shapes and every sound synthesised (tools/demo/sounds.py).

In script.txt, English lines (marked with a leading "`" in the source) are laid out for the
engine's cells: two half-width characters share a cell and a half-width space that would begin
a cell is not shown, so such a space becomes a full-width one, and lines are wrapped at word
boundaries. The other files are converted as they are: english.txt writes its English as
single-byte text, which the engine lays out itself."""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from art import Canvas, alpha_layout, clamp01, mix  # noqa: E402
from sounds import write_sounds  # noqa: E402
from media import make_media  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE_DIR = os.path.join(ROOT, "games", "demo")
# The game's script files in their order (the engine reads 0.txt, 1.txt, ... one after another),
# each with whether its "`" lines are laid out in cells here.
SCRIPT_FILES = [("script.txt", True), ("english.txt", False), ("minigame.txt", False)]
ENGLISH_CELLS = 27  # cells per English line (the window holds 29)
FULL_WIDTH = {"!": "！", "?": "？", "(": "（", ")": "）", "<": "＜", ">": "＞", "#": "＃", "&": "＆",
              "@": "＠", "/": "／", "\\": "＼", "_": "＿", "{": "｛", "}": "｝", "[": "［", "]": "］"}


def english_cells(text):
    """Lays a line of English out in cells; returns the text to write."""
    out, half = [], False  # half: a half-width character waits for its partner in the cell
    for ch in text:
        ch = FULL_WIDTH.get(ch, ch)
        if ch == " ":
            out.append(" " if half else "　")
            half = False
        elif ord(ch) < 0x80:
            out.append(ch)
            half = not half
        else:
            if half:
                out.append(" ")
            out.append(ch)
            half = False
    if half:
        out.append(" ")
    return "".join(out)


def cell_count(laid_out):
    return sum(1 if ord(c) >= 0x80 else 0.5 for c in laid_out)


def english_lines(text, wait):
    """Wraps an English paragraph at spaces; every line starts with a full-width space (a line
    that starts with a letter would be read as a command)."""
    words, lines, current = text.split(), [], ""
    for word in words:
        trial = (current + " " + word) if current else word
        if cell_count(english_cells("　" + trial)) > ENGLISH_CELLS and current:
            lines.append(current)
            current = word
        else:
            current = trial
    if current:
        lines.append(current)
    laid = ["　" + english_cells(line) for line in lines]
    laid[-1] += wait
    return laid


def convert_script(name, cells):
    lines = []
    with open(os.path.join(SOURCE_DIR, name), encoding="utf-8") as f:
        for raw in f.read().splitlines():
            if cells and raw.startswith("`"):
                body = raw[1:].rstrip()
                wait = ""
                if body.endswith("@") or body.endswith("\\"):
                    body, wait = body[:-1].rstrip(), body[-1]
                lines.extend(english_lines(body, wait))
            else:
                lines.append(raw)
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


# --- pictures ---

def sky_background(w=800, h=600):
    c = Canvas(w, h)
    c.vertical_gradient([(0.0, (24, 30, 78)), (0.45, (118, 86, 150)), (0.68, (246, 148, 96)), (1.0, (255, 214, 150))])
    rng = random.Random(7)
    for _ in range(90):
        x, y = rng.uniform(0, w), rng.uniform(0, h * 0.4)
        c.ellipse(x, y, 1.2, 1.2, (255, 250, 230), 0.4 + 0.6 * (1 - y / (h * 0.4)))
    c.ellipse(560, 352, 90, 90, (255, 236, 190), 0.25)
    c.ellipse(560, 352, 58, 58, (255, 240, 200))
    c.ellipse(150, 700, 420, 230, (72, 58, 96))
    c.ellipse(700, 720, 460, 250, (58, 50, 84))
    c.ellipse(400, 820, 620, 300, (40, 38, 64))
    return c


def room_background(w=800, h=600):
    c = Canvas(w, h)
    c.vertical_gradient([(0.0, (236, 222, 196)), (0.7, (214, 194, 160)), (0.7001, (150, 108, 76)), (1.0, (118, 82, 56))])
    # window with the evening outside
    c.rect(440, 70, 720, 330, (96, 70, 52))
    sky = Canvas(264, 244)
    sky.vertical_gradient([(0.0, (70, 90, 170)), (0.7, (240, 160, 120)), (1.0, (255, 210, 150))])
    for y in range(244):
        c.px[78 + y][448 * 3:(448 + 264) * 3] = sky.px[y]
    c.ellipse(520, 140, 40, 14, (255, 240, 230), 0.7)
    c.ellipse(640, 180, 56, 16, (255, 236, 220), 0.6)
    c.rect(576, 78, 584, 322, (96, 70, 52))
    c.rect(448, 196, 712, 204, (96, 70, 52))
    # bookshelf
    c.rect(60, 120, 300, 420, (120, 84, 56))
    rng = random.Random(3)
    for shelf in range(3):
        top = 132 + shelf * 96
        c.rect(68, top + 84, 292, top + 92, (92, 62, 40))
        x = 72
        while x < 280:
            bw = rng.randint(10, 22)
            bh = rng.randint(56, 80)
            colour = rng.choice([(170, 60, 60), (60, 110, 160), (80, 140, 90), (200, 170, 80), (120, 80, 150)])
            c.rect(x, top + 84 - bh, x + bw - 2, top + 84, colour)
            x += bw
    # a rug on the floor
    c.ellipse(400, 520, 230, 44, (150, 70, 70))
    c.ellipse(400, 520, 200, 34, (184, 104, 92))
    return c


def person(hair, dress, w=300, h=520):
    c = Canvas(w, h, (0, 0, 0), alpha=0.0)
    skin = (255, 226, 204)
    cx = w / 2
    c.ellipse(cx, 150, 102, 118, hair)                          # hair behind
    c.polygon([(cx - 40, 250), (cx + 40, 250), (cx + 118, h), (cx - 118, h)], dress)
    c.rect(cx - 18, 212, cx + 18, 262, skin)                    # neck
    c.polygon([(cx - 44, 262), (cx + 44, 262), (cx, 318)], (250, 250, 250))  # collar
    c.ellipse(cx, 150, 78, 90, skin)                            # face
    c.ellipse(cx - 44, 94, 60, 40, hair)                        # fringe
    c.ellipse(cx + 40, 90, 62, 38, hair)
    c.ellipse(cx, 76, 70, 30, hair)
    for side in (-1, 1):
        ex = cx + side * 30
        c.ellipse(ex, 160, 11, 15, (60, 40, 70))
        c.ellipse(ex + 3, 155, 4, 5, (255, 255, 255))
        c.ellipse(ex, 188, 12, 6, (255, 170, 170), 0.5)         # cheeks
    c.line(cx - 10, 200, cx + 10, 200, 3, (190, 90, 90))        # mouth
    c.ellipse(cx + 64, 64, 22, 16, (230, 80, 110))              # ribbon
    return c


def kestrel(w=260, h=300):
    c = Canvas(w, h, (0, 0, 0), alpha=0.0)
    body, wing, belly = (176, 96, 54), (136, 72, 40), (246, 226, 196)
    c.polygon([(40, 150), (130, 120), (110, 210)], wing)
    c.polygon([(220, 150), (130, 120), (150, 210)], wing)
    c.ellipse(130, 170, 62, 88, body)
    c.ellipse(130, 196, 40, 58, belly)
    c.ellipse(130, 92, 46, 44, body)
    c.polygon([(120, 100), (140, 100), (130, 122)], (250, 196, 70))  # beak
    for side in (-1, 1):
        c.ellipse(130 + side * 18, 86, 8, 9, (30, 26, 30))
        c.ellipse(130 + side * 18 + 2, 83, 3, 3, (255, 255, 255))
    c.polygon([(110, 250), (150, 250), (160, 296), (100, 296)], wing)   # tail
    return c


def emblem(w=200, h=140):
    c = Canvas(w, h, (0, 0, 0), alpha=0.0)
    gold, light = (240, 196, 96), (255, 236, 180)
    c.polygon([(100, 40), (10, 70), (100, 80)], gold)
    c.polygon([(100, 40), (190, 70), (100, 80)], gold)
    c.ellipse(100, 70, 22, 36, light)
    c.polygon([(92, 30), (108, 30), (100, 14)], light)
    c.line(30, 120, 170, 120, 3, gold)
    return c


def sparkle_cells(size=48, count=4):
    cells = []
    for n in range(count):
        c = Canvas(size, size, (255, 255, 255), alpha=0.0)
        angle = n * math.pi / 8
        mid = size / 2
        for k in range(4):
            a = angle + k * math.pi / 2
            tip = (mid + math.cos(a) * (size * 0.46), mid + math.sin(a) * (size * 0.46))
            left = (mid + math.cos(a + 0.5) * 5, mid + math.sin(a + 0.5) * 5)
            right = (mid + math.cos(a - 0.5) * 5, mid + math.sin(a - 0.5) * 5)
            c.polygon([left, tip, right, (mid, mid)], (255, 246, 200))
        c.ellipse(mid, mid, 7, 7, (255, 255, 255))
        cells.append(c)
    return alpha_layout(cells)


def cursor_cells(page, size=20, count=3):
    """Wait cursors: cells side by side on a magenta ground that the top-left pixel makes clear.
    Edges are kept hard (a pixel is either the shape's colour or the ground), since a blended
    edge would leave a pink halo around a colour-keyed picture."""
    shapes = Canvas(size * count, size, (0, 0, 0), alpha=0.0)
    for n in range(count):
        x0 = n * size
        glow = mix((170, 190, 255), (255, 255, 255), n / (count - 1))
        if page:
            shapes.rect(x0 + 4, 3 + n, x0 + 16, 17 - (count - 1 - n), glow)
            shapes.rect(x0 + 7, 7, x0 + 13, 9, (90, 90, 160))
        else:
            shapes.polygon([(x0 + 3, 5 + n), (x0 + 17, 5 + n), (x0 + 10, 16 + n)], glow)
    out = Canvas(size * count, size, (255, 0, 255))
    for y in range(size):
        for x in range(size * count):
            a = shapes.alpha[y][x]
            if a >= 0.5:
                out.px[y][x * 3:x * 3 + 3] = [min(255, int(round(v / a))) for v in shapes.px[y][x * 3:x * 3 + 3]]
    return out


def page_button(up, lit, w=28, h=18):
    """The backlog's page buttons: an arrow up (older page) or down (newer page) on the magenta
    ground the top-left pixel makes clear, with hard edges as for the cursors."""
    shape = Canvas(w, h, (0, 0, 0), alpha=0.0)
    colour = (255, 236, 150) if lit else (170, 182, 225)
    if up:
        shape.polygon([(4, 14), (w - 4, 14), (w / 2, 3)], colour)
    else:
        shape.polygon([(4, 4), (w - 4, 4), (w / 2, 15)], colour)
    out = Canvas(w, h, (255, 0, 255))
    for y in range(h):
        for x in range(w):
            a = shape.alpha[y][x]
            if a >= 0.5:
                out.px[y][x * 3:x * 3 + 3] = [min(255, int(round(v / a))) for v in shape.px[y][x * 3:x * 3 + 3]]
    return out


def wipe_mask(w=800, h=600):
    """A grey mask for the soft mask wipe: a spiral, so that the new scene opens from the centre
    and sweeps round (darker pixels change first)."""
    out = Canvas(w, h)
    cx, cy, reach = w / 2, h / 2, math.hypot(w / 2, h / 2)
    for y in range(h):
        row = out.px[y]
        for x in range(w):
            r = math.hypot(x - cx, y - cy) / reach
            turn = (math.atan2(y - cy, x - cx) / (2 * math.pi)) % 1.0
            grey = int(round(255 * clamp01(0.75 * r + 0.25 * turn)))
            row[x * 3:x * 3 + 3] = [grey] * 3
    return out


def main():
    if len(sys.argv) != 2:
        print("usage: make_demo.py OUTPUT_FOLDER", file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for number, (name, cells) in enumerate(SCRIPT_FILES):
        with open(os.path.join(out, "%d.txt" % number), "wb") as f:
            f.write(convert_script(name, cells))
    pictures = {
        "bg_sky.png": sky_background,
        "mina.png": lambda: person((92, 58, 48), (70, 110, 190)),
        "kes.png": kestrel, "emblem.png": emblem,
    }
    for name, draw in pictures.items():
        draw().write_png(os.path.join(out, name))
    # Decoded by the example picture plug-in (spi "ppm.dll|ppm" in the script).
    room_background().write_ppm(os.path.join(out, "bg_room.ppm"))
    sparkle_cells().write_bmp(os.path.join(out, "star.bmp"))
    wipe_mask().write_bmp(os.path.join(out, "wipe_mask.bmp"))
    cursor_cells(False).write_bmp(os.path.join(out, "cursor0.bmp"))
    cursor_cells(True).write_bmp(os.path.join(out, "cursor1.bmp"))
    for name, up, lit in (("uoncur.bmp", True, True), ("uoffcur.bmp", True, False),
                          ("doncur.bmp", False, True), ("doffcur.bmp", False, False)):
        page_button(up, lit).write_bmp(os.path.join(out, name))
    write_sounds(out)
    make_media(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
