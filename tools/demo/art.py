"""Drawing primitives for the demo game's pictures: an RGB canvas with an optional alpha plane,
shapes anti-aliased from their signed distance, and BMP/PNG writers (standard library only)."""

import math
import struct
import zlib


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0), alpha=None):
        self.w, self.h = width, height
        self.px = [list(colour) * width for _ in range(height)]
        # Opacity per pixel (0..1) when the picture has transparency.
        self.alpha = None if alpha is None else [[alpha] * width for _ in range(height)]

    def blend(self, x, y, colour, cover):
        if cover <= 0.0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        row = self.px[y]
        i = x * 3
        for c in range(3):
            row[i + c] = int(round(row[i + c] + (colour[c] - row[i + c]) * cover))
        if self.alpha is not None:
            a = self.alpha[y][x]
            self.alpha[y][x] = a + (1.0 - a) * cover

    def vertical_gradient(self, stops):
        """stops: [(t, colour)] with t from 0 (top) to 1 (bottom)."""
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            for k in range(len(stops) - 1):
                if stops[k][0] <= t <= stops[k + 1][0]:
                    span = stops[k + 1][0] - stops[k][0] or 1.0
                    c = mix(stops[k][1], stops[k + 1][1], (t - stops[k][0]) / span)
                    break
            self.px[y] = list(c) * self.w

    def shape(self, box, distance, colour, opacity=1.0):
        """Fills where distance(x, y) < 0 (pixel centres), anti-aliased over one pixel."""
        x0, y0, x1, y1 = (int(math.floor(box[0])) - 1, int(math.floor(box[1])) - 1,
                          int(math.ceil(box[2])) + 1, int(math.ceil(box[3])) + 1)
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                cover = clamp01(0.5 - distance(x + 0.5, y + 0.5))
                if cover > 0.0:
                    self.blend(x, y, colour, cover * opacity)

    def ellipse(self, cx, cy, rx, ry, colour, opacity=1.0):
        r = min(rx, ry)

        def d(x, y):
            return (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * r

        self.shape((cx - rx, cy - ry, cx + rx, cy + ry), d, colour, opacity)

    def polygon(self, points, colour, opacity=1.0):
        """A convex polygon, points in either winding."""
        n = len(points)
        area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1] for i in range(n))
        sign = 1.0 if area > 0 else -1.0
        edges = []
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            length = math.hypot(bx - ax, by - ay) or 1.0
            edges.append((ax, ay, (by - ay) / length * sign, -(bx - ax) / length * sign))

        def d(x, y):
            return max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)

        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.shape((min(xs), min(ys), max(xs), max(ys)), d, colour, opacity)

    def rect(self, x0, y0, x1, y1, colour, opacity=1.0):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, opacity)

    def line(self, ax, ay, bx, by, width, colour, opacity=1.0):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1.0

        def d(x, y):
            t = clamp01(((x - ax) * dx + (y - ay) * dy) / length2)
            return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2

        pad = width
        self.shape((min(ax, bx) - pad, min(ay, by) - pad, max(ax, bx) + pad, max(ay, by) + pad), d, colour, opacity)

    def rgb_bytes_bottom_up(self, pad_rows=True):
        out = bytearray()
        stride = (self.w * 3 + 3) & ~3
        for y in reversed(range(self.h)):
            row = self.px[y]
            for x in range(self.w):
                out += bytes((row[x * 3 + 2], row[x * 3 + 1], row[x * 3]))
            if pad_rows:
                out += bytes(stride - self.w * 3)
        return bytes(out)

    def write_bmp(self, path):
        data = self.rgb_bytes_bottom_up()
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)

    def write_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.w, self.h) + b"".join(bytes(row[:self.w * 3]) for row in self.px))

    def write_png(self, path):
        with_alpha = self.alpha is not None
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            row = self.px[y]
            for x in range(self.w):
                raw += bytes(row[x * 3:x * 3 + 3])
                if with_alpha:
                    raw.append(int(round(self.alpha[y][x] * 255)))

        def chunk(kind, payload):
            body = kind + payload
            return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if with_alpha else 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                    chunk(b"IEND", b""))


def alpha_layout(cells):
    """The engine's alpha layout: each cell's colour followed by its mask (black opaque, white clear)."""
    w, h = cells[0].w, cells[0].h
    out = Canvas(w * 2 * len(cells), h)
    for n, cell in enumerate(cells):
        left = n * 2 * w
        for y in range(h):
            for x in range(w):
                out.px[y][(left + x) * 3:(left + x) * 3 + 3] = cell.px[y][x * 3:x * 3 + 3]
                grey = int(round((1.0 - cell.alpha[y][x]) * 255))
                out.px[y][(left + w + x) * 3:(left + w + x) * 3 + 3] = [grey] * 3
    return out
