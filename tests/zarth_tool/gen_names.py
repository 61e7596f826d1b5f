#!/usr/bin/python3
"""Writes the bundle tool's name fixtures into a folder: a cube under a file name that is not
UTF-8 ("m\\xfc.stl", as bytes) and a folder "adir".

Usage: gen_names.py OUTDIR
"""
import os
import struct
import sys

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
SIDES = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (2, 3, 7, 6), (3, 0, 4, 7), (1, 2, 6, 5)]


def cube_stl(size=10):
    tris = []
    for a, b, c, d in SIDES:
        p = [tuple(size * CORNERS[k][i] for i in range(3)) for k in (a, b, c, d)]
        tris += [(p[0], p[1], p[2]), (p[0], p[2], p[3])]
    out = b"gen_names fixture".ljust(80, b"\0") + struct.pack("<I", len(tris))
    for t in tris:
        out += struct.pack("<3f", 0, 0, 0)
        for p in t:
            out += struct.pack("<3f", *p)
        out += b"\0\0"
    return out


def main():
    out = os.fsencode(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, b"m\xfc.stl"), "wb") as f:
        f.write(cube_stl())
    os.makedirs(os.path.join(out, b"adir"), exist_ok=True)


if __name__ == "__main__":
    main()
