#!/usr/bin/env python3
"""Draws the mode panels' icons into resources/resource (run once, results committed)."""
import math
import os
import struct
import sys
import zlib


def write_png(path, size, pixel):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            row += bytes(pixel(x + 0.5, y + 0.5))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


AXIS = {"X": (220, 60, 50), "Y": (60, 180, 70), "Z": (50, 110, 220)}
CLEAR = (0, 0, 0, 0)


def disc(cx, cy, r, colour, inner=None):
    def pixel(x, y):
        d = math.hypot(x - cx, y - cy)
        if inner is not None and d < inner:
            return CLEAR
        return colour + (255,) if d <= r else CLEAR
    return pixel


def layered(*layers):
    def pixel(x, y):
        for layer in layers:
            p = layer(x, y)
            if p[3]:
                return p
        return CLEAR
    return pixel


def bar(x0, y0, x1, y1, colour):
    return lambda x, y: colour + (255,) if x0 <= x <= x1 and y0 <= y <= y1 else CLEAR


def arrow(size, colour):
    s = size
    def pixel(x, y):
        if s * 0.2 <= x <= s * 0.7 and abs(y - s / 2) <= s * 0.08:
            return colour + (255,)
        if s * 0.6 <= x <= s * 0.85 and abs(y - s / 2) <= (s * 0.85 - x) * 0.9:
            return colour + (255,)
        return CLEAR
    return pixel


def frame(size, colour):
    s = size
    return lambda x, y: colour + (255,) if (min(x, y, s - x, s - y) < s * 0.08) else CLEAR


def main(folder):
    os.makedirs(folder, exist_ok=True)
    white = (235, 235, 235)
    views = {"Home": (0.5, 0.5), "Top": (0.5, 0.2), "Front": (0.5, 0.8), "Slide": (0.8, 0.5)}
    for name, (fx, fy) in views.items():
        write_png(os.path.join(folder, "View%s_Clicked.png" % name), 50,
                  layered(disc(50 * fx, 50 * fy, 7, (250, 170, 40)), frame(50, white),
                          bar(12, 12, 38, 38, (90, 90, 90))))
    for axis, colour in AXIS.items():
        write_png(os.path.join(folder, "Scale%s_Clicked.png" % axis), 50,
                  layered(bar(8, 30, 20, 42, colour), bar(8, 8, 42, 42, (200, 200, 200))))
        write_png(os.path.join(folder, "Move%s_Clicked.png" % axis), 40, arrow(40, colour))
        write_png(os.path.join(folder, "Turn%s_Clicked.png" % axis), 40, disc(20, 20, 16, colour, inner=10))
    write_png(os.path.join(folder, "leftExtruder.png"), 60,
              layered(bar(10, 10, 28, 45, (250, 170, 40)), bar(32, 10, 50, 45, (120, 120, 120))))
    write_png(os.path.join(folder, "rightExtruder.png"), 60,
              layered(bar(10, 10, 28, 45, (120, 120, 120)), bar(32, 10, 50, 45, (250, 170, 40))))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "resource"))
