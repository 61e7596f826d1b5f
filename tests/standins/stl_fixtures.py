"""STL files made at test time: a cube as 12 triangles, binary or ASCII."""
import struct

# Two triangles per face; each with its outward normal.
_FACES = [
    ((0, 0, -1), [((0, 0, 0), (0, 1, 0), (1, 1, 0)), ((0, 0, 0), (1, 1, 0), (1, 0, 0))]),
    ((0, 0, 1), [((0, 0, 1), (1, 0, 1), (1, 1, 1)), ((0, 0, 1), (1, 1, 1), (0, 1, 1))]),
    ((0, -1, 0), [((0, 0, 0), (1, 0, 0), (1, 0, 1)), ((0, 0, 0), (1, 0, 1), (0, 0, 1))]),
    ((0, 1, 0), [((0, 1, 0), (0, 1, 1), (1, 1, 1)), ((0, 1, 0), (1, 1, 1), (1, 1, 0))]),
    ((-1, 0, 0), [((0, 0, 0), (0, 0, 1), (0, 1, 1)), ((0, 0, 0), (0, 1, 1), (0, 1, 0))]),
    ((1, 0, 0), [((1, 0, 0), (1, 1, 0), (1, 1, 1)), ((1, 0, 0), (1, 1, 1), (1, 0, 1))]),
]


def cube_triangles(size, zero_normals=False):
    out = []
    for normal, tris in _FACES:
        for tri in tris:
            n = (0.0, 0.0, 0.0) if zero_normals else tuple(float(c) for c in normal)
            out.append((n, [tuple(float(c * size) for c in v) for v in tri]))
    return out


def binary_stl(triangles):
    data = bytearray(b"fixture".ljust(80, b" "))
    data += struct.pack("<I", len(triangles))
    for normal, verts in triangles:
        data += struct.pack("<3f", *normal)
        for v in verts:
            data += struct.pack("<3f", *v)
        data += b"\0\0"
    return bytes(data)


def facet_count(path):
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack_from("<I", data, 80)[0]
    assert len(data) == 84 + 50 * n, "not a binary STL of %d facets: %d bytes" % (n, len(data))
    return n
