#!/usr/bin/python3
"""Writes the mesh fixtures of the bundle library's tests into a folder.

Binary STL unless the name says otherwise; cubes are 10 mm on integer coordinates.
Usage: gen_meshes.py OUTDIR [--big]
"""
import os
import struct
import sys

# Corners of the unit cube and its six sides as outward quads.
CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
SIDES = {
    "bottom": (0, 3, 2, 1),
    "top": (4, 5, 6, 7),
    "front": (0, 1, 5, 4),
    "back": (2, 3, 7, 6),
    "left": (3, 0, 4, 7),
    "right": (1, 2, 6, 5),
}


def normal(a, b, c):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = sum(x * x for x in n) ** 0.5
    return tuple(x / length for x in n) if length else (0.0, 0.0, 0.0)


def cube(size=10, offset=(0, 0, 0), skip=()):
    tris = []
    for name, (a, b, c, d) in SIDES.items():
        if name in skip:
            continue
        p = [tuple(offset[i] + size * CORNERS[k][i] for i in range(3)) for k in (a, b, c, d)]
        tris.append((p[0], p[1], p[2]))
        tris.append((p[0], p[2], p[3]))
    return tris


def box_grid(n, size, offset=(0, 0, 0)):
    """A closed box whose sides are n x n grids: 12 n^2 triangles."""
    tris = []
    step = size / n

    def side(origin, du, dv):
        for i in range(n):
            for j in range(n):
                def at(a, b):
                    return tuple(origin[k] + du[k] * a * step + dv[k] * b * step for k in range(3))
                p00, p10, p11, p01 = at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)
                tris.append((p00, p10, p11))
                tris.append((p00, p11, p01))

    x, y, z = offset
    s = size
    side((x, y, z), (0, 1, 0), (1, 0, 0))          # bottom, facing -z
    side((x, y, z + s), (1, 0, 0), (0, 1, 0))      # top
    side((x, y, z), (1, 0, 0), (0, 0, 1))          # front, -y
    side((x + s, y + s, z), (-1, 0, 0), (0, 0, 1))  # back, +y
    side((x, y + s, z), (0, -1, 0), (0, 0, 1))     # left, -x
    side((x + s, y, z), (0, 1, 0), (0, 0, 1))      # right, +x
    return tris


def write_binary(path, tris, header=b"gen_meshes fixture", normals=None):
    with open(path, "wb") as f:
        f.write(header.ljust(80, b"\0")[:80])
        f.write(struct.pack("<I", len(tris)))
        for i, t in enumerate(tris):
            n = normals[i] if normals else normal(*t)
            f.write(struct.pack("<3f", *n))
            for p in t:
                f.write(struct.pack("<3f", *p))
            f.write(b"\0\0")


def write_ascii(path, tris, name="cube"):
    with open(path, "w") as f:
        f.write("solid %s\n" % name)
        for t in tris:
            f.write(" facet normal %g %g %g\n  outer loop\n" % normal(*t))
            for p in t:
                f.write("    vertex %g %g %g\n" % p)
            f.write("  endloop\n endfacet\n")
        f.write("endsolid %s\n" % name)


def write_obj(path, tris):
    points = []
    index = {}
    faces = []
    for t in tris:
        face = []
        for p in t:
            if p not in index:
                index[p] = len(points) + 1
                points.append(p)
            face.append(index[p])
        faces.append(face)
    with open(path, "w") as f:
        f.write("# cube with normals and texture coordinates\n")
        for p in points:
            f.write("v %g %g %g\n" % p)
        f.write("vt 0 0\nvt 1 0\nvt 1 1\n")
        for t in tris:
            f.write("vn %g %g %g\n" % normal(*t))
        for i, face in enumerate(faces):
            f.write("f %d/1/%d %d/2/%d %d/3/%d\n" % (face[0], i + 1, face[1], i + 1, face[2], i + 1))


def next_float(value):
    """The float32 one unit in the last place above a positive float32 value."""
    (bits,) = struct.unpack("<I", struct.pack("<f", value))
    return struct.unpack("<f", struct.pack("<I", bits + 1))[0]


def sliver(x=5.0, y=5.0, z=1.0):
    """A facet whose corners lie one float apart: exact comparison calls it a triangle,
    joining near-equal points makes it a face with a repeated corner."""
    return ((x, y, z), (next_float(x), y, z), (x, next_float(y), z))


def many_cubes(count):
    tris = []
    per_row = 100
    for i in range(count):
        tris += cube(10, (20 * (i % per_row), 20 * (i // per_row), 0))
    return tris


def main():
    out = sys.argv[1]
    big = "--big" in sys.argv[2:]
    os.makedirs(out, exist_ok=True)

    def path(name):
        return os.path.join(out, name)

    c = cube()
    write_binary(path("cube.stl"), c)
    write_ascii(path("cube_ascii.stl"), c)
    write_binary(path("cube_shifted.stl"), cube(10, (20, 0, 0)))
    write_binary(path("twocubes.stl"), c + cube(10, (20, 0, 0)))
    write_binary(path("cube_open_top.stl"), cube(skip=("top",)))
    write_binary(path("cube_open_side.stl"), cube(skip=("front",)))
    # A 13th triangle on an existing edge of the cube: that edge gets three faces.
    write_binary(path("cube_fin.stl"), c + [((0, 0, 0), (10, 0, 0), (5, -5, 5))])
    # Two triangles meeting only at one corner.
    write_binary(path("bowtie.stl"), [((0, 0, 0), (10, 0, 0), (5, 5, 0)), ((5, 5, 0), (0, 10, 0), (10, 10, 0))])
    write_binary(path("quad.stl"), [((0, 0, 0), (10, 0, 0), (10, 10, 0)), ((0, 0, 0), (10, 10, 0), (0, 10, 0))])
    write_binary(path("tri.stl"), [((0, 0, 0), (10, 0, 0), (0, 10, 0))])
    write_binary(path("cube_degen.stl"), c + [((0, 0, 0), (0, 0, 0), (10, 10, 10))])
    write_binary(path("sliver.stl"), [sliver()])
    write_binary(path("cube_wrong_normals.stl"), c, normals=[(0.0, 0.0, 1.0)] * len(c))
    write_binary(path("solid_header.stl"), c, header=b"solid but binary")
    open(path("empty.stl"), "wb").close()
    write_binary(path("zero_facets.stl"), [])
    write_obj(path("cube.obj"), c)
    # Coordinates that are not finite numbers: each file is no mesh.
    nan, inf = float("nan"), float("inf")
    write_binary(path("nan_corner.stl"), c[:5] + [((0, 0, 0), (10, nan, 0), (0, 10, 0))] + c[6:])
    write_binary(path("inf_corner.stl"), c + [((0, 0, 0), (-inf, 0, 0), (0, 0, 10))])
    write_binary(path("nan_solid_header.stl"), [((0, 0, 0), (10, 0, 0), (0, 0, nan))] + c, header=b"solid but binary")
    # A degenerate facet (two equal corners), dropped on import, with a NaN corner.
    write_binary(path("nan_degenerate.stl"), c + [((nan, 0, 0), (10, 10, 10), (10, 10, 10))])
    with open(path("inf_ascii.stl"), "w") as f:
        f.write("solid inf\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1e39 0 0\n"
                "   vertex 0 1 0\n  endloop\n endfacet\nendsolid inf\n")
    with open(path("nan_ascii.stl"), "w") as f:
        f.write("solid nan\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                "   vertex 0 NaN 0\n  endloop\n endfacet\nendsolid nan\n")
    with open(path("nan_vertex.obj"), "w") as f:
        f.write("v 0 0 0\nv 1 0 0\nv 0 nan 0\nf 1 2 3\n")
    # The largest finite coordinates are numbers like any other.
    big = 3.4e38
    write_binary(path("huge_finite.stl"), [((-big, 0, 0), (big, 0, 0), (0, big, -big))])
    for n in (1000, 2000, 4000, 8000):
        write_binary(path("many_%d.stl" % n), many_cubes(n))
    if big:
        write_binary(path("big_box.stl"), box_grid(204, 100.0))  # 499,392 triangles


if __name__ == "__main__":
    main()
