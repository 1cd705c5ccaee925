#!/usr/bin/python3
"""Draws Vok's window icons: two docked spheres, a large blue receptor and a
small orange ligand against a dark ground, in the sizes the icon chooser
offers (data/vok<W>x<H>.xpm) and a 22x22 JPEG for the window's buttons.

Run once from the project root: /usr/bin/python3 tools/make_icons.py
"""
import math
from PIL import Image

SIZES = [(16, 16), (32, 32), (48, 48), (64, 64), (72, 72), (85, 67)]
GROUND = (24, 28, 40)


def shade(base, nx, ny, nz):
    # Lambert light from the upper left with a little ambient.
    lx, ly, lz = -0.45, -0.55, 0.70
    d = max(0.0, nx * lx + ny * ly + nz * lz)
    k = 0.25 + 0.75 * d
    return tuple(min(255, int(c * k + 0.5)) for c in base)


def draw(w, h):
    img = Image.new("RGB", (w, h), GROUND)
    px = img.load()
    s = min(w, h)
    spheres = [  # centre x, y, radius (fractions of the short side), colour
        (0.42, 0.55, 0.36, (70, 120, 230)),
        (0.74, 0.30, 0.22, (240, 150, 40)),
    ]
    ox, oy = (w - s) / 2.0, (h - s) / 2.0
    for y in range(h):
        for x in range(w):
            best = None
            for cx, cy, r, col in spheres:
                dx = (x + 0.5 - ox) / s - cx
                dy = (y + 0.5 - oy) / s - cy
                q = r * r - dx * dx - dy * dy
                if q <= 0:
                    continue
                z = math.sqrt(q)
                if best is None or z > best[0]:
                    best = (z, shade(col, dx / r, dy / r, z / r))
            if best:
                px[x, y] = best[1]
    return img


def write_xpm(img, path):
    w, h = img.size
    img = img.quantize(colors=48).convert("RGB")
    colours = sorted(set(img.getdata()))
    chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    code = {c: chars[i] for i, c in enumerate(colours)}
    name = path.split("/")[-1].replace(".", "_")
    with open(path, "w") as f:
        f.write("/* XPM */\nstatic char *%s[] = {\n" % name)
        f.write('"%d %d %d 1",\n' % (w, h, len(colours)))
        for c in colours:
            f.write('"%s c #%02X%02X%02X",\n' % (code[c], *c))
        px = img.load()
        rows = ['"%s"' % "".join(code[px[x, y]] for x in range(w)) for y in range(h)]
        f.write(",\n".join(rows) + "\n};\n")


for w, h in SIZES:
    write_xpm(draw(w, h), "data/vok%dx%d.xpm" % (w, h))
draw(22, 22).save("data/vok22x22.jpg", quality=92)
