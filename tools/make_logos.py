#!/usr/bin/python3
"""Draws Vok's two start-up pictures into data/:

  vok_logo1.jpg  the logo, centred in the view at start-up: a small cluster of
                 shaded atoms beside the letters VOK, on a deep blue ground;
  vok_logo2.jpg  the picture for views of at most 400 x 400 pixels: a ringed
                 planet on a starry sky, the letters VOK below it. Its top
                 right pixel is plain sky, the colour the program clears the
                 rest of the view with.

Everything is drawn from shapes (no fonts), with a fixed random seed, so the
script makes the same files on any machine with Pillow:

  /usr/bin/python3 tools/make_logos.py
"""
import math
import os
import random

from PIL import Image, ImageDraw

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")

# Block letters on a 5 x 7 grid: strokes as (x0, y0, x1, y1) in grid units,
# y down.
LETTERS = {
    "V": [(0, 0, 2.5, 7), (5, 0, 2.5, 7)],
    "O": [(0.5, 0, 4.5, 0), (4.5, 0, 5, 0.7), (5, 0.7, 5, 6.3), (5, 6.3, 4.5, 7),
          (4.5, 7, 0.5, 7), (0.5, 7, 0, 6.3), (0, 6.3, 0, 0.7), (0, 0.7, 0.5, 0)],
    "K": [(0, 0, 0, 7), (0, 4, 5, 0), (1.6, 2.7, 5, 7)],
}


def draw_word(draw, word, x, y, unit, width, colour):
    """The word's letters from (x, y), top left, each 5 x 7 units."""
    for ch in word:
        for x0, y0, x1, y1 in LETTERS[ch]:
            draw.line([(x + x0 * unit, y + y0 * unit), (x + x1 * unit, y + y1 * unit)],
                      fill=colour, width=width, joint="curve")
            for px, py in ((x0, y0), (x1, y1)):  # round the stroke ends
                r = width / 2
                draw.ellipse([x + px * unit - r, y + py * unit - r, x + px * unit + r, y + py * unit + r],
                             fill=colour)
        x += 7.5 * unit


def shaded_ball(img, cx, cy, r, rgb):
    """A sphere lit from the upper left: brightness from the surface normal."""
    px = img.load()
    lx, ly, lz = -0.45, -0.55, 0.70
    n = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / n, ly / n, lz / n
    for j in range(int(cy - r) - 1, int(cy + r) + 2):
        for i in range(int(cx - r) - 1, int(cx + r) + 2):
            dx, dy = (i + 0.5 - cx) / r, (j + 0.5 - cy) / r
            d2 = dx * dx + dy * dy
            if d2 > 1.0 or not (0 <= i < img.width and 0 <= j < img.height):
                continue
            dz = math.sqrt(1.0 - d2)
            diffuse = max(0.0, dx * lx + dy * ly + dz * lz)
            spec = diffuse ** 24
            shade = 0.25 + 0.75 * diffuse
            px[i, j] = tuple(min(255, int(c * shade + 255 * 0.6 * spec)) for c in rgb)


def vertical_ground(size, top, bottom):
    img = Image.new("RGB", size)
    draw = ImageDraw.Draw(img)
    for y in range(size[1]):
        t = y / (size[1] - 1)
        draw.line([(0, y), (size[0], y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return img


def logo1():
    img = vertical_ground((380, 160), (10, 24, 64), (4, 8, 28))
    draw = ImageDraw.Draw(img)
    # A small molecule: bonds first, atoms over them, the farthest first.
    atoms = [(58, 52, 17, (200, 200, 200)), (100, 70, 19, (220, 40, 40)), (62, 104, 16, (60, 90, 230)),
             (104, 118, 13, (230, 230, 230)), (138, 52, 14, (60, 200, 80))]
    for a in range(len(atoms)):
        for b in range(a + 1, len(atoms)):
            (xa, ya, _, _), (xb, yb, _, _) = atoms[a], atoms[b]
            if math.hypot(xa - xb, ya - yb) < 60:
                draw.line([(xa, ya), (xb, yb)], fill=(150, 150, 160), width=6)
    for x, y, r, rgb in sorted(atoms, key=lambda t: t[2]):
        shaded_ball(img, x, y, r, rgb)
    draw = ImageDraw.Draw(img)
    draw_word(draw, "VOK", 184, 48, 9, 10, (250, 210, 90))
    return img


def logo2():
    sky = (6, 10, 36)
    img = Image.new("RGB", (400, 400), sky)
    draw = ImageDraw.Draw(img)
    rng = random.Random(5)
    for _ in range(160):
        x, y = rng.randrange(400), rng.randrange(400)
        if x > 380 and y < 20:
            continue  # keep the top right corner plain sky
        b = rng.randrange(120, 256)
        draw.point((x, y), fill=(b, b, min(255, b + 20)))
    # The ring behind the planet, the planet, then the ring's near half.
    ring = [70, 150, 330, 230]
    draw.ellipse(ring, outline=(200, 170, 120), width=7)
    shaded_ball(img, 200, 190, 82, (70, 140, 220))
    draw = ImageDraw.Draw(img)
    draw.arc(ring, 10, 170, fill=(220, 190, 140), width=7)
    draw_word(draw, "VOK", 137, 310, 7, 7, (250, 210, 90))
    return img


if __name__ == "__main__":
    logo1().save(os.path.join(DATA, "vok_logo1.jpg"), quality=90)
    logo2().save(os.path.join(DATA, "vok_logo2.jpg"), quality=90)
