#!/usr/bin/env python3
"""Draws the AR scenes' small pictures: the connection icons and the hotspot
markers (assets/resources/connection_icons/, assets/resources/hotspots/).
Standard library only; run from anywhere, the output is deterministic."""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources")


def write_png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def circle(x, y):
    return math.hypot(x, y) - 0.8


def square(x, y):
    return max(abs(x), abs(y)) - 0.7


def triangle(x, y):
    # Upright triangle (y up): the largest signed distance to its three edge lines.
    verts = [(0.0, 0.8), (-0.8, -0.6), (0.8, -0.6)]
    d = -1e9
    for k in range(3):
        (ax, ay), (bx, by) = verts[k], verts[(k + 1) % 3]
        nx, ny = by - ay, ax - bx  # outward for this winding
        n = math.hypot(nx, ny)
        d = max(d, ((x - ax) * nx + (y - ay) * ny) / n)
    return d


def render(shape, fill, outline, size=64, width=0.14, ring=False):
    px = []
    for j in range(size):
        for i in range(size):
            x = (i + 0.5) / size * 2 - 1
            y = 1 - (j + 0.5) / size * 2
            d = shape(x, y)
            aa = 2.0 / size
            inside = min(1.0, max(0.0, 0.5 - d / aa))
            band = min(1.0, max(0.0, 0.5 - (abs(d) - width / 2) / aa))
            core = 0.0 if ring else min(1.0, max(0.0, 0.5 - (d + width / 2) / aa))
            a = max(inside, band)
            c = [outline[k] * (1 - core) + fill[k] * core for k in range(3)]
            px += [int(round(v)) for v in c] + [int(round(255 * a))]
    return px


WHITE = (255, 255, 255)
icons = {
    "triangle_green_white_outline_s": (triangle, (46, 170, 80)),
    "square_red_white_outline_s": (square, (210, 55, 55)),
    "circle_blue_white_outline_s": (circle, (45, 110, 220)),
    "circle_yellow_white_outline_s": (circle, (240, 200, 40)),
}
for name, (shape, colour) in icons.items():
    write_png(os.path.join(ROOT, "connection_icons", name + ".png"), 64, render(shape, colour, WHITE))
write_png(os.path.join(ROOT, "connection_icons", "icon_empty.png"), 64,
          render(circle, WHITE, (200, 200, 200), ring=True))
write_png(os.path.join(ROOT, "hotspots", "story_hotspot.png"), 128,
          render(circle, (40, 150, 245), WHITE, size=128, width=0.2))
write_png(os.path.join(ROOT, "hotspots", "place_hotspot.png"), 128,
          render(circle, (245, 140, 40), WHITE, size=128, width=0.2))
