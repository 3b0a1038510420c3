#!/usr/bin/env python3
"""Draws assets/icons/desktop_logo.png: a blue rounded tile with a white K and a gold bar.

Plain Python (zlib only), so the logo can be redrawn on any machine. The tile is drawn at
4x the toolbar height (34 px) for sharp display at high pixel ratios.
"""
import struct
import sys
import zlib

SIZE = 136
SAMPLES = 4  # per axis, for anti-aliasing


def rounded_rect(x, y, r=30):
    cx = min(max(x, r), SIZE - r)
    cy = min(max(y, r), SIZE - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


STEM = [(34, 28), (56, 28), (56, 108), (34, 108)]
UPPER_ARM = [(56, 66), (88, 28), (114, 28), (74, 74), (56, 86)]
LOWER_ARM = [(66, 72), (80, 62), (116, 108), (90, 108)]
BAR = [(34, 114), (102, 114), (102, 120), (34, 120)]


def colour_at(x, y):
    if not rounded_rect(x, y):
        return None
    if any(in_polygon(x, y, p) for p in (STEM, UPPER_ARM, LOWER_ARM)):
        return (255, 255, 255)
    if in_polygon(x, y, BAR):
        return (246, 183, 60)
    t = (x + y) / (2 * SIZE)  # diagonal gradient from brand blue to a deeper blue
    return (int(11 + (6 - 11) * t), int(99 + (58 - 99) * t), int(206 + (140 - 206) * t))


def pixel(px, py):
    acc = [0, 0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if c:
                acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 1
    n = acc[3]
    if n == 0:
        return b"\0\0\0\0"
    return bytes([acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (SAMPLES * SAMPLES)])


def main(path):
    rows = b"".join(b"\0" + b"".join(pixel(x, y) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/icons/desktop_logo.png")
