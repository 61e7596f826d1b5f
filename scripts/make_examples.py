#!/usr/bin/env python3
"""Writes the example models (binary STL, millimetres, outward normals) into a folder.

cube.stl      20 mm cube standing on z = 0, centred in X and Y (also the calibration cube)
cylinder.stl  diameter 20 mm, height 30 mm, 64 segments
sphere.stl    diameter 40 mm, more facets than Irrlicht's STL reader can index (21,845)
"""
import math
import os
import struct
import sys


def normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return [x / length for x in n]


def write_stl(path, name, triangles):
    header = ("Tolvex example " + name).encode("ascii").ljust(80, b" ")
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(header)
        f.write(struct.pack("<I", len(triangles)))
        for a, b, c in triangles:
            f.write(struct.pack("<12fH", *normal(a, b, c), *a, *b, *c, 0))
    os.replace(tmp, path)


def quad(p0, p1, p2, p3):
    # Counter-clockwise seen from outside.
    return [(p0, p1, p2), (p0, p2, p3)]


def cube(size=20.0):
    h = size / 2
    v = [(x, y, z) for z in (0.0, size) for y in (-h, h) for x in (-h, h)]
    # v index: bit0 x, bit1 y, bit2 z
    faces = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    tris = []
    for a, b, c, d in faces:
        tris += quad(v[a], v[b], v[c], v[d])
    return tris


def cylinder(diameter=20.0, height=30.0, segments=64):
    r = diameter / 2
    ring = [(r * math.cos(2 * math.pi * i / segments), r * math.sin(2 * math.pi * i / segments))
            for i in range(segments)]
    tris = []
    for i in range(segments):
        (x0, y0), (x1, y1) = ring[i], ring[(i + 1) % segments]
        tris += quad((x0, y0, 0.0), (x1, y1, 0.0), (x1, y1, height), (x0, y0, height))
        tris.append(((0.0, 0.0, 0.0), (x1, y1, 0.0), (x0, y0, 0.0)))
        tris.append(((0.0, 0.0, height), (x0, y0, height), (x1, y1, height)))
    return tris


def sphere(diameter=40.0, slices=128, stacks=120):
    r = diameter / 2

    def point(i, j):
        theta = math.pi * j / stacks          # from the top pole
        phi = 2 * math.pi * i / slices
        return (r * math.sin(theta) * math.cos(phi), r * math.sin(theta) * math.sin(phi),
                r + r * math.cos(theta))

    tris = []
    for j in range(stacks):
        for i in range(slices):
            a, b = point(i, j), point(i + 1, j)
            c, d = point(i + 1, j + 1), point(i, j + 1)
            if j > 0:
                tris.append((a, d, b))
            if j < stacks - 1:
                tris.append((b, d, c))
    return tris


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_examples.py OUTPUT_FOLDER\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_stl(os.path.join(out, "cube.stl"), "cube", cube())
    write_stl(os.path.join(out, "cylinder.stl"), "cylinder", cylinder())
    write_stl(os.path.join(out, "sphere.stl"), "sphere", sphere())
    return 0


if __name__ == "__main__":
    sys.exit(main())
