#!/usr/bin/env python3
"""Draws the map scene's pictures (assets/resources/map/): the prepared map
of the old town and harbour, the user's and the stories' markers, and the
tile grid's position marker, with the corners file beside the map.

Everything is drawn here from shapes of our own (coast, piers, streets,
squares, parks, the footprints of the seeded stories' places); no map
imagery of anyone else goes in. Standard library only; the output is the
same on every run.
"""
import json
import math
import os
import random
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources", "map")

# The area of the picture: its north-west and south-east corners (degrees).
TOP_LEFT = (44.39505, 8.97313)
BOTTOM_RIGHT = (44.3881, 8.98998)
# 1536 x 887 pixels: the area's width and height in metres have this ratio.
WIDTH, HEIGHT = 1536, 887
SS = 2  # supersampling factor


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + row for row in rgba_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


class Canvas:
    """An RGB picture with scan-line polygon filling."""

    def __init__(self, width, height, colour):
        self.w, self.h = width, height
        self.px = bytearray(bytes(colour) * (width * height))

    def polygon(self, points, colour):
        ys = [p[1] for p in points]
        row = bytes(colour)
        for y in range(max(0, int(min(ys))), min(self.h, int(math.ceil(max(ys))) + 1)):
            cy = y + 0.5
            xs = []
            n = len(points)
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    xs.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                a, b = max(0, int(round(a))), min(self.w, int(round(b)))
                if b > a:
                    start = (y * self.w + a) * 3
                    self.px[start:start + (b - a) * 3] = row * (b - a)

    def circle(self, cx, cy, r, colour, steps=48):
        self.polygon([(cx + r * math.cos(2 * math.pi * k / steps), cy + r * math.sin(2 * math.pi * k / steps))
                      for k in range(steps)], colour)

    def line(self, p0, p1, width, colour):
        (x0, y0), (x1, y1) = p0, p1
        length = math.hypot(x1 - x0, y1 - y0)
        if length == 0:
            return
        nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)
        self.circle(x0, y0, width / 2, colour, 16)
        self.circle(x1, y1, width / 2, colour, 16)

    def downsampled(self, factor):
        """RGBA rows, each output pixel the mean of factor x factor samples."""
        w = self.w // factor
        rows = []
        for oy in range(self.h // factor):
            acc = [0] * (w * 3)
            for sy in range(factor):
                base = (oy * factor + sy) * self.w * 3
                line = self.px[base:base + self.w * 3]
                for ox in range(w):
                    for sx in range(factor):
                        i = (ox * factor + sx) * 3
                        acc[ox * 3] += line[i]
                        acc[ox * 3 + 1] += line[i + 1]
                        acc[ox * 3 + 2] += line[i + 2]
            n = factor * factor
            out = bytearray()
            for ox in range(w):
                out += bytes((acc[ox * 3] // n, acc[ox * 3 + 1] // n, acc[ox * 3 + 2] // n, 255))
            rows.append(bytes(out))
        return rows


def to_px(lat, lon):
    x = (lon - TOP_LEFT[1]) / (BOTTOM_RIGHT[1] - TOP_LEFT[1]) * WIDTH * SS
    y = (TOP_LEFT[0] - lat) / (TOP_LEFT[0] - BOTTOM_RIGHT[0]) * HEIGHT * SS
    return x, y


LAND = (232, 224, 206)
BLOCK = (221, 208, 186)
STREET = (252, 251, 247)
AVENUE = (247, 222, 152)
SQUARE = (242, 236, 224)
PARK = (196, 222, 170)
SEA = (164, 201, 228)
PIER = (196, 190, 178)
LANDMARK = (196, 150, 118)
FRAME = (90, 96, 110)

# The seeded stories' places inside the area, with the size of their footprint in metres.
PLACES = {
    "Harbour Lighthouse": (44.393, 8.976, 0),
    "The Old Market Square": (44.3895, 8.9832, 60),
    "Gate of the Seven Winds": (44.3948, 8.9861, 24),
    "Palazzo of the Painted Ceilings": (44.3921, 8.9795, 50),
    "Cathedral Steps": (44.3887, 8.9778, 56),
    "Clock Tower": (44.3902, 8.985, 20),
    "Botanical Terraces": (44.3935, 8.9888, 0),
    "Lemon Garden Courtyard": (44.3879, 8.9741, 30),
    "Mural of the Fishermen": (44.3911, 8.9815, 28),
    "Roman Aqueduct Arches": (44.3899, 8.9769, 36),
    "Blue Tiles of the Spice Alley": (44.3928, 8.9838, 20),
}
METRES_PER_PX = (BOTTOM_RIGHT[1] - TOP_LEFT[1]) * 111320 * math.cos(math.radians(44.3916)) / (WIDTH * SS)


def draw_map():
    rnd = random.Random(7)
    c = Canvas(WIDTH * SS, HEIGHT * SS, BLOCK)

    # Streets: a slightly irregular grid, turned a little, a few avenues.
    def street(lat0, lon0, lat1, lon1, width, colour):
        c.line(to_px(lat0, lon0), to_px(lat1, lon1), width * SS, colour)

    lat = BOTTOM_RIGHT[0] - 0.0004
    while lat < TOP_LEFT[0] + 0.0004:
        tilt = rnd.uniform(-0.0003, 0.0003)
        street(lat, TOP_LEFT[1] - 0.001, lat + 0.0006 + tilt, BOTTOM_RIGHT[1] + 0.001, rnd.choice((9, 9, 12)), STREET)
        lat += rnd.uniform(0.00045, 0.0007)
    lon = TOP_LEFT[1] - 0.0006
    while lon < BOTTOM_RIGHT[1] + 0.0006:
        tilt = rnd.uniform(-0.0004, 0.0004)
        street(BOTTOM_RIGHT[0] - 0.001, lon, TOP_LEFT[0] + 0.001, lon - 0.0008 + tilt, rnd.choice((9, 9, 12)), STREET)
        lon += rnd.uniform(0.0006, 0.0009)
    # Avenues: along the shore, and across the old town to the gate.
    street(44.3884, 8.9731, 44.3952, 8.9833, 22, AVENUE)
    street(44.3882, 8.9790, 44.3951, 8.9872, 18, AVENUE)
    street(44.3912, 8.9731, 44.3906, 8.9900, 16, AVENUE)

    # Squares and parks.
    for name in ("The Old Market Square", "Cathedral Steps"):
        la, lo, _ = PLACES[name]
        x, y = to_px(la, lo)
        r = 70 * SS
        c.polygon([(x - r, y - r * 0.7), (x + r, y - r * 0.8), (x + r * 0.9, y + r * 0.75), (x - r * 0.95, y + r)],
                  SQUARE)
    la, lo, _ = PLACES["Botanical Terraces"]
    x, y = to_px(la, lo)
    c.polygon([(x - 150 * SS, y - 60 * SS), (x + 40 * SS, y - 120 * SS), (x + 170 * SS, y - 40 * SS),
               (x + 150 * SS, y + 90 * SS), (x - 40 * SS, y + 110 * SS), (x - 170 * SS, y + 40 * SS)], PARK)
    for k in range(4):  # the terraces, one above the other
        c.line((x - 120 * SS, y - 60 * SS + k * 40 * SS), (x + 130 * SS, y - 70 * SS + k * 40 * SS), 5 * SS,
               (170, 204, 146))
    la, lo, _ = PLACES["Lemon Garden Courtyard"]
    x, y = to_px(la, lo)
    c.polygon([(x - 45 * SS, y - 40 * SS), (x + 50 * SS, y - 45 * SS), (x + 45 * SS, y + 40 * SS),
               (x - 50 * SS, y + 45 * SS)], PARK)
    for dx, dy in ((-20, -15), (18, -18), (-15, 20), (22, 15)):
        c.circle(x + dx * SS, y + dy * SS, 9 * SS, (238, 206, 60), 20)

    # The footprints of the places with a building.
    for name, (la, lo, metres) in PLACES.items():
        if metres == 0 or name in ("The Old Market Square", "Lemon Garden Courtyard"):
            continue
        x, y = to_px(la, lo)
        half = metres / METRES_PER_PX / 2
        c.polygon([(x - half, y - half * 0.7), (x + half, y - half * 0.75), (x + half * 0.95, y + half * 0.7),
                   (x - half, y + half * 0.75)], LANDMARK)
    la, lo, _ = PLACES["Roman Aqueduct Arches"]
    street(la - 0.0002, lo - 0.0006, la + 0.0002, lo + 0.0006, 8, (176, 136, 110))

    # The sea in the north-west, behind a coast of our own drawing.
    coast = []
    steps = 40
    for k in range(steps + 1):
        t = k / steps
        la = 44.3900 + t * (TOP_LEFT[0] + 0.0003 - 44.3900)
        lo = TOP_LEFT[1] - 0.0003 + t * (8.9815 - TOP_LEFT[1] + 0.0003)
        wobble = 0.00012 * math.sin(t * 17) + 0.00006 * math.sin(t * 43)
        coast.append(to_px(la + wobble, lo - wobble))
    corner = to_px(TOP_LEFT[0] + 0.001, TOP_LEFT[1] - 0.001)
    c.polygon(coast + [(corner[0], corner[1])], SEA)
    # Piers: the long one out to the lighthouse, two short ones.
    light = to_px(44.393, 8.976)
    c.line(to_px(44.3921, 8.9783), light, 16 * SS, PIER)
    c.line(to_px(44.3910, 8.9765), to_px(44.3917, 8.9749), 12 * SS, PIER)
    c.line(to_px(44.3938, 8.9795), to_px(44.3944, 8.9781), 12 * SS, PIER)
    c.circle(light[0], light[1], 16 * SS, (250, 250, 250))
    c.circle(light[0], light[1], 9 * SS, (214, 70, 60))

    # A frame round the picture.
    w, h = WIDTH * SS, HEIGHT * SS
    for rect in ([(0, 0), (w, 0), (w, 4 * SS), (0, 4 * SS)], [(0, h - 4 * SS), (w, h - 4 * SS), (w, h), (0, h)],
                 [(0, 0), (4 * SS, 0), (4 * SS, h), (0, h)], [(w - 4 * SS, 0), (w, 0), (w, h), (w - 4 * SS, h)]):
        c.polygon(rect, FRAME)
    return c.downsampled(SS)


def marker(size, fill, ring, ring_width=0.18, dot=None):
    """A round marker with an outline (and an optional inner dot), antialiased, on transparency."""
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            x = (i + 0.5) / size * 2 - 1
            y = (j + 0.5) / size * 2 - 1
            d = math.hypot(x, y) - 0.9
            aa = 2.0 / size
            alpha = min(1.0, max(0.0, 0.5 - d / aa))
            inner = min(1.0, max(0.0, 0.5 - (d + ring_width) / aa))
            colour = [ring[k] * (1 - inner) + fill[k] * inner for k in range(3)]
            if dot:
                dd = math.hypot(x, y) - dot[1]
                t = min(1.0, max(0.0, 0.5 - dd / aa))
                colour = [colour[k] * (1 - t) + dot[0][k] * t for k in range(3)]
            row += bytes([int(round(v)) for v in colour] + [int(round(255 * alpha))])
        rows.append(bytes(row))
    return rows


def main():
    write_png(os.path.join(OUT, "interactive_map.png"), WIDTH, HEIGHT, draw_map())
    write_png(os.path.join(OUT, "player_marker.png"), 64, 64,
              marker(64, (40, 120, 235), (255, 255, 255), 0.22, dot=((255, 255, 255), 0.22)))
    write_png(os.path.join(OUT, "story_marker.png"), 64, 64, marker(64, (226, 72, 60), (255, 255, 255), 0.2))
    write_png(os.path.join(OUT, "grid_marker.png"), 64, 64, marker(64, (255, 140, 30), (40, 40, 40), 0.25))
    with open(os.path.join(OUT, "interactive_map.json"), "w") as f:
        json.dump({"picture": "map/interactive_map",
                   "top_left": {"latitude": TOP_LEFT[0], "longitude": TOP_LEFT[1]},
                   "bottom_right": {"latitude": BOTTOM_RIGHT[0], "longitude": BOTTOM_RIGHT[1]}}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
