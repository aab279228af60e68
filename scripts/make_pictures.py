#!/usr/bin/env python3
"""Draws the client's built-in pictures and writes them as PNG data into hud/pictures_data.{h,cpp}.

The pictures are drawn from simple shapes given as signed distance functions (negative inside),
so every edge is smoothed by the exact pixel coverage and the output is the same on every run.
Only the standard library is used; the build does not run this script, so run it again and keep
its output whenever a picture changes:

    python3 scripts/make_pictures.py [--png-dir DIR]

--png-dir also writes each picture as a .png file into DIR, for looking at them.
"""

import argparse
import math
import os
import struct
import sys
import zlib

# --- Shapes -------------------------------------------------------------------------------------
# A shape is a function (x, y) -> signed distance in pixels from its edge, negative inside.
# Pixel (i, j) is sampled at its centre (i + 0.5, j + 0.5).


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def stroke(points, radius):
    """A polyline drawn with a round pen of the given radius."""
    segs = list(zip(points, points[1:])) or [(points[0], points[0])]

    def f(x, y):
        return min(seg_dist(x, y, a[0], a[1], b[0], b[1]) for a, b in segs) - radius

    return f


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def round_box(cx, cy, half_w, half_h, corner):
    def f(x, y):
        qx = abs(x - cx) - half_w + corner
        qy = abs(y - cy) - half_h + corner
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - corner

    return f


def convex_polygon(points):
    """Corners in clockwise order on screen. Away from the corners the distance is exact, which is
    all the edge smoothing needs."""
    edges = []
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        length = math.hypot(bx - ax, by - ay)
        edges.append((ax, ay, (by - ay) / length, -(bx - ax) / length))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def grown(shape, by):
    return lambda x, y: shape(x, y) - by


def arc(cx, cy, r, deg_from, deg_to, steps=24):
    """Points of a circular arc; angles in degrees, counter-clockwise on screen (y grows down)."""
    pts = []
    for k in range(steps + 1):
        a = math.radians(deg_from + (deg_to - deg_from) * k / steps)
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return pts


# --- Canvas -------------------------------------------------------------------------------------


class Canvas:
    """Straight (not premultiplied) RGBA in floats 0..1, composited with 'over'."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, color, alpha=1.0):
        """color is (r, g, b) in 0..255, or a function (x, y) -> (r, g, b) for shading."""
        for j in range(self.height):
            for i in range(self.width):
                x, y = i + 0.5, j + 0.5
                d = shape(x, y)
                cover = max(0.0, min(1.0, 0.5 - d)) * alpha
                if cover <= 0.0:
                    continue
                c = color(x, y) if callable(color) else color
                self._over(j * self.width + i, [v / 255.0 for v in c], cover)

    def _over(self, k, rgb, a):
        p = self.px[k]
        out_a = a + p[3] * (1.0 - a)
        for n in range(3):
            p[n] = (rgb[n] * a + p[n] * p[3] * (1.0 - a)) / out_a
        p[3] = out_a

    def rgba_bytes(self):
        rows = []
        for j in range(self.height):
            row = bytearray()
            for i in range(self.width):
                p = self.px[j * self.width + i]
                if p[3] < 0.5 / 255.0:
                    row += b"\0\0\0\0"  # fully transparent pixels carry no colour
                    continue
                row += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in p)
            rows.append(bytes(row))
        return rows


def png_bytes(canvas):
    """An RGBA, 8 bits per channel, non-interlaced PNG with no filtering."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in canvas.rgba_bytes())
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def shade(top, bottom, y0, y1):
    """A vertical gradient from colour top at y0 to colour bottom at y1."""

    def f(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))

    return f


def darker(color, factor):
    return tuple(v * factor for v in color)


# --- Logo: the game's name in stroked lettering ---------------------------------------------------

BASELINE = 36.0  # lettering sits on this line
X_TOP = 18.0  # top of the lower-case letters
CAP_TOP = 8.0  # top of the capitals and of the ascender of l
MID = (BASELINE + X_TOP) / 2
BOWL = (BASELINE - X_TOP) / 2  # radius of the round letters
PEN = 2.4  # half the stroke width of the lettering
OUTLINE = 2.2  # width of the dark edge around the strokes
LETTER_GAP = 7.5  # from one letter's last stroke centre to the next one's first
WORD_GAP = 17.0


def glyph_m(x):
    w = 24.0
    return [[(x, BASELINE), (x, CAP_TOP), (x + w / 2, BASELINE - 8), (x + w, CAP_TOP), (x + w, BASELINE)]], w


def glyph_i(x):
    return [[(x, X_TOP), (x, BASELINE)], [(x, X_TOP - 5.5)]], 0.0


def glyph_r(x):
    bend = arc(x + 7.5, X_TOP + 7.5, 7.5, 180, 45, 16)
    return [[(x, X_TOP), (x, BASELINE)], bend], 12.8


def glyph_e(x):
    cx = x + BOWL
    return [[(x, MID), (x + 2 * BOWL, MID)] + arc(cx, MID, BOWL, 0, 318, 40)], 2 * BOWL


def glyph_v(x):
    w = 23.0
    return [[(x, CAP_TOP), (x + w / 2, BASELINE), (x + w, CAP_TOP)]], w


def glyph_a(x):
    cx = x + BOWL
    bowl = arc(cx, MID, BOWL, 0, 360, 48)
    return [bowl, [(x + 2 * BOWL, X_TOP), (x + 2 * BOWL, BASELINE)]], 2 * BOWL


def glyph_l(x):
    return [[(x, CAP_TOP), (x, BASELINE)]], 0.0


GLYPHS = {"M": glyph_m, "i": glyph_i, "r": glyph_r, "e": glyph_e, "V": glyph_v, "a": glyph_a,
          "l": glyph_l}


def lettering(text, x):
    strokes = []
    for ch in text:
        if ch == " ":
            x += WORD_GAP - LETTER_GAP
            continue
        lines, width = GLYPHS[ch](x)
        strokes += lines
        x += width + LETTER_GAP
    return strokes, x - LETTER_GAP


def draw_logo():
    width, height = 192, 43
    text = "Mire Vale"
    _, end = lettering(text, 0.0)
    strokes, _ = lettering(text, (width - end) / 2)
    shapes = []
    for line in strokes:
        # A single point is a dot: the pen is a little wider there so it reads at this size.
        shapes.append(stroke(line, PEN + 0.6) if len(line) == 1 else stroke(line, PEN))
    letters = union(*shapes)
    c = Canvas(width, height)
    c.fill(grown(letters, OUTLINE), (16, 18, 34))
    c.fill(letters, (255, 255, 255))
    return c


# --- Padlock --------------------------------------------------------------------------------------


def draw_padlock():
    c = Canvas(21, 21)
    shackle = stroke([(6.5, 11.0), (6.5, 7.0)] + arc(10.5, 7.0, 4.0, 180, 0, 16) + [(14.5, 11.0)],
                     1.25)
    body = round_box(10.5, 14.5, 7.0, 5.0, 1.6)
    keyhole = union(disc(10.5, 12.9, 1.6),
                    convex_polygon([(9.9, 13.0), (11.1, 13.0), (11.7, 17.0), (9.3, 17.0)]))
    c.fill(grown(union(shackle, body), 0.8), (40, 40, 44))
    c.fill(shackle, shade((200, 200, 205), (130, 130, 135), 2.0, 10.0))
    c.fill(body, shade((205, 205, 210), (120, 120, 126), 9.5, 19.5))
    c.fill(keyhole, (34, 34, 38))
    return c


# --- Condition icons ------------------------------------------------------------------------------


def draw_unarmed():
    c = Canvas(17, 17)
    blade = stroke([(5.4, 11.6), (13.6, 3.4)], 1.05)
    guard = stroke([(3.4, 9.6), (7.4, 13.6)], 0.8)
    grip = stroke([(2.2, 14.8), (4.8, 12.2)], 0.75)
    sword = union(blade, guard, grip)
    # The sword lies across the ring and under the bar that strikes it out.
    red = (225, 30, 30)
    c.fill(ring(8.5, 8.5, 6.6, 0.95), red)
    c.fill(grown(sword, 0.7), (20, 20, 24))
    c.fill(blade, (215, 220, 230))
    c.fill(grip, (120, 72, 36))
    c.fill(guard, (210, 170, 60))
    c.fill(stroke([(3.9, 3.9), (13.1, 13.1)], 0.95), red)
    return c


def draw_asleep():
    c = Canvas(17, 17)
    # Bars lie on pixel edges (2-pixel pens) or pixel centres (1-pixel pens) so that they stay crisp.
    letters = union(
        stroke([(1.0, 11.0), (7.0, 11.0), (1.0, 16.0), (7.0, 16.0)], 1.0),
        stroke([(9.5, 6.5), (13.5, 6.5), (9.5, 10.5), (13.5, 10.5)], 0.6),
        stroke([(13.5, 1.5), (16.5, 1.5), (13.5, 4.5), (16.5, 4.5)], 0.5),
    )
    c.fill(letters, (235, 235, 255))
    return c


def hand(color):
    c = Canvas(17, 17)
    palm = round_box(8.9, 11.2, 3.6, 3.3, 1.6)
    wrist = round_box(8.9, 15.4, 2.6, 1.8, 0.6)
    fingers = [stroke([(x, 10.0), (x, top)], 0.85)
               for x, top in ((6.0, 4.6), (8.1, 2.6), (10.2, 3.0), (12.2, 5.0))]
    thumb = stroke([(6.2, 12.4), (3.0, 9.0)], 1.0)
    shape = union(palm, wrist, thumb, *fingers)
    c.fill(grown(shape, 0.7), darker(color, 0.3))
    c.fill(shape, shade(color, darker(color, 0.7), 2.0, 17.0))
    # The clefts between the fingers, down to the palm.
    for x in (7.05, 9.15, 11.2):
        c.fill(stroke([(x, 4.8), (x, 8.6)], 0.28), darker(color, 0.35))
    return c


PICTURES = [
    # (C name, enum name, what it shows, drawing)
    ("logo", "picture_logo", "the game's name, white with a dark edge, on transparency", draw_logo),
    ("padlock", "picture_padlock", "a grey padlock: scrolling is locked", draw_padlock),
    ("unarmed", "picture_icon_unarmed", "condition 0: a sword crossed out, wielding nothing",
     draw_unarmed),
    ("asleep", "picture_icon_asleep", "condition 1: Z, z, z of a sleeper", draw_asleep),
    ("burning_hands", "picture_icon_burning_hands", "condition 2: a red hand",
     lambda: hand((230, 40, 28))),
    ("shocking_grasp", "picture_icon_shocking_grasp", "condition 3: a pale blue hand",
     lambda: hand((150, 205, 255))),
    ("sickening_touch", "picture_icon_sickening_touch", "condition 4: a green hand",
     lambda: hand((70, 200, 60))),
]

HEADER = """// The built-in pictures: PNG files stored in the program. Written by scripts/make_pictures.py.
#pragma once

struct embedded_picture {
    const char* name;
    const unsigned char* png; // a complete PNG file, RGBA with 8 bits per channel
    unsigned size;            // bytes of png
    int width, height;
};

enum builtin_picture {
{enums}    builtin_picture_count
};

// The status bar's five condition icons are consecutive, in the order of its condition flags.
constexpr int condition_icon_count = 5;
constexpr int condition_icon_picture(int flag) {{
    return picture_icon_unarmed + flag;
}}

extern const embedded_picture embedded_pictures[builtin_picture_count];
"""


def c_array(name, data):
    lines = ["const unsigned char %s_png[%d] = {" % (name, len(data))]
    for k in range(0, len(data), 16):
        lines.append("    " + " ".join("0x%02x," % b for b in data[k:k + 16]))
    lines.append("};")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--png-dir", help="also write each picture as a .png file here")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    enums = ""
    arrays = []
    table = []
    for name, enum, what, draw in PICTURES:
        canvas = draw()
        data = png_bytes(canvas)
        enums += "    %-29s // %s\n" % (enum + ",", what)
        arrays.append(c_array(name, data))
        table.append('    {"%s", %s_png, sizeof %s_png, %d, %d},' % (name, name, name, canvas.width,
                                                                     canvas.height))
        if args.png_dir:
            os.makedirs(args.png_dir, exist_ok=True)
            with open(os.path.join(args.png_dir, name + ".png"), "wb") as f:
                f.write(data)

    header = HEADER.replace("{enums}", enums).replace("{{", "{").replace("}}", "}")
    source = ("// The built-in pictures as PNG data. Written by scripts/make_pictures.py: change that, "
              "not this.\n#include \"hud/pictures_data.h\"\n\nnamespace {\n\n"
              + "\n\n".join(arrays) + "\n\n} // namespace\n\n"
              "const embedded_picture embedded_pictures[builtin_picture_count] = {\n"
              + "\n".join(table) + "\n};\n")
    for path, text in (("hud/pictures_data.h", header), ("hud/pictures_data.cpp", source)):
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
