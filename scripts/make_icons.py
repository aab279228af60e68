#!/usr/bin/env python3
"""Draws the program's icon in the desktop's usual sizes from the logo's lettering.

    python3 scripts/make_icons.py OUT_DIR NAME [SIZE ...]

Writes OUT_DIR/SIZExSIZE/apps/NAME.png for every size (default 16 24 32 48 64 128 256): the
initials of the game's name in the logo's stroked lettering, white with its dark edge, on a
rounded square. The same sizes give the same bytes on every run.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures as mp  # noqa: E402

DESIGN = 64.0  # the icon is designed on a 64-unit square and scaled
LETTERS = 0.72  # the lettering's size on the square, against the logo's
BACKGROUND = (26, 34, 72)
EDGE = (70, 90, 160)


def scaled(shape, s):
    return lambda x, y: shape(x / s, y / s) * s


def scaled_about_centre(shape, s, size):
    """shape drawn s times its size, its design centre on the picture's centre."""
    c = size / 2.0
    return lambda x, y: shape((x - c) / s + DESIGN / 2, (y - c) / s + DESIGN / 2) * s


def draw_icon(size):
    s = size / DESIGN
    c = mp.Canvas(size, size)
    c.fill(scaled(mp.round_box(32, 32, 31, 31, 12), s), EDGE)
    c.fill(scaled(mp.round_box(32, 32, 29, 29, 11), s), BACKGROUND)
    _, width = mp.lettering("MV", 0.0)
    dx = (DESIGN - width) / 2
    dy = DESIGN / 2 - (mp.CAP_TOP + mp.BASELINE) / 2
    strokes, _ = mp.lettering("MV", dx)
    moved = [[(x, y + dy) for x, y in line] for line in strokes]
    letters = mp.union(*[mp.stroke(line, mp.PEN) for line in moved])
    t = s * LETTERS
    c.fill(scaled_about_centre(mp.grown(letters, mp.OUTLINE), t, size), (16, 18, 34))
    c.fill(scaled_about_centre(letters, t, size), (255, 255, 255))
    return c


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out, name = sys.argv[1], sys.argv[2]
    sizes = [int(v) for v in sys.argv[3:]] or [16, 24, 32, 48, 64, 128, 256]
    for size in sizes:
        folder = os.path.join(out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(mp.png_bytes(draw_icon(size)))


if __name__ == "__main__":
    main()
