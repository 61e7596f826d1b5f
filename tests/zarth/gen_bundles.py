#!/usr/bin/python3
"""Writes the bundle fixtures of the bundle library's tests into a folder.

Usage: gen_bundles.py OUTDIR
"""
import json
import os
import struct
import sys
import zipfile
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_meshes import sliver  # noqa: E402

NAMESPACE = "http://fabrikor.invalid/ns/zarth.0.1.1.1"

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
SIDES = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (2, 3, 7, 6), (3, 0, 4, 7), (1, 2, 6, 5)]


def cube_stl(size, header=b"gen_bundles fixture"):
    tris = []
    for a, b, c, d in SIDES:
        p = [tuple(size * CORNERS[k][i] for i in range(3)) for k in (a, b, c, d)]
        tris += [(p[0], p[1], p[2]), (p[0], p[2], p[3])]
    out = header.ljust(80, b"\0") + struct.pack("<I", len(tris))
    for t in tris:
        out += struct.pack("<3f", 0, 0, 0)
        for p in t:
            out += struct.pack("<3f", *p)
        out += b"\0\0"
    return out


CUBE = cube_stl(10)
SMALL = cube_stl(5)
IDENTITY = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]


def translation(x, y, z):
    return [[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, z], [0, 0, 0, 1]]


def manifest(instances, namespace=NAMESPACE):
    """instances: list of (object, matrix or None, construction or None)."""
    doc = {"namespace": namespace, "attribution": {"author": "Unknown", "license": "Unknown"},
           "objects": {}, "transformations": {}, "instances": {}, "constructions": {}}
    for i, (obj, matrix, construction) in enumerate(instances, 1):
        doc["objects"][obj] = {}
        inst = {"object": obj, "scale": "mm"}
        if matrix is not None:
            doc["transformations"]["transform%d" % i] = {"matrix": matrix}
            inst["xform"] = "transform%d" % i
        if construction is not None:
            inst["construction"] = construction
            doc["constructions"][construction] = {}
        doc["instances"]["instance%d" % i] = inst
    return json.dumps(doc, indent=3)


def write_zip(path, entries, compress=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compress) as z:
        for name, data in entries:
            z.writestr(name, data)


def simple(path, text, extra=()):
    write_zip(path, [("cube.stl", CUBE), ("manifest.json", text)] + list(extra))


def sliver_stl():
    """The one facet of gen_meshes.sliver as a binary STL."""
    out = b"gen_bundles fixture".ljust(80, b"\0") + struct.pack("<I", 1) + struct.pack("<3f", 0, 0, 1)
    for p in sliver():
        out += struct.pack("<3f", *p)
    return out + b"\0\0"


def crc32_combine(crc1, crc2, length2):
    """zlib's crc32_combine: the CRC of A + B from the CRCs of A and B and the length of B."""
    def times(matrix, vector):
        total, i = 0, 0
        while vector:
            if vector & 1:
                total ^= matrix[i]
            vector >>= 1
            i += 1
        return total

    def square(matrix):
        return [times(matrix, matrix[n]) for n in range(32)]

    # The operator that appends one zero bit, squared up to one zero byte; then one squaring
    # per bit of the length, applied where the bit is set.
    matrix = [0xEDB88320] + [1 << n for n in range(31)]
    for _ in range(3):
        matrix = square(matrix)
    while length2:
        if length2 & 1:
            crc1 = times(matrix, crc1)
        length2 >>= 1
        matrix = square(matrix)
    return crc1 ^ crc2


def deflated_zeros(size, chunk=1 << 20):
    """(raw deflate data, crc) of `size` zero bytes, without ever holding them: after a full
    flush the compressor has no history, so every further chunk deflates to the same bytes."""
    assert size % chunk == 0
    count = size // chunk
    block = bytes(chunk)
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    first = z.compress(block) + z.flush(zlib.Z_FULL_FLUSH)
    repeat = z.compress(block) + z.flush(zlib.Z_FULL_FLUSH)
    data = first + repeat * (count - 1) + z.flush()
    crc, done = zlib.crc32(block), chunk
    step_crc, step = crc, chunk
    remaining = count - 1
    while remaining:  # the CRC of the remaining chunks by doubling
        if remaining & 1:
            crc = crc32_combine(crc, step_crc, step)
            done += step
        step_crc, step = crc32_combine(step_crc, step_crc, step), step * 2
        remaining >>= 1
    assert done == size
    return data, crc


def write_raw_zip(path, entries, comment=b""):
    """A zip of (name, method, crc, data, uncompressed size) entries written as they stand."""
    out, central = bytearray(), bytearray()
    for name, method, crc, data, size in entries:
        name = name.encode()
        offset = len(out)
        fields = struct.pack("<HHHHHIIIHH", 20, 0, method, 0, 0x21, crc, len(data), size, len(name), 0)
        out += b"PK\x03\x04" + fields + name + data
        central += b"PK\x01\x02" + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0, offset) + name
    end = struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), len(out), len(comment))
    with open(path, "wb") as f:
        f.write(bytes(out + central) + b"PK\x05\x06" + end + comment)


def stored(name, data):
    return (name, 0, zlib.crc32(data), data, len(data))


def patch_sizes(path, entry, size):
    """Declares `size` uncompressed bytes for `entry` in its local and central headers."""
    data = bytearray(open(path, "rb").read())
    name = entry.encode()
    pos = data.find(b"PK\x01\x02")
    while pos >= 0:
        n = struct.unpack_from("<H", data, pos + 28)[0]
        if bytes(data[pos + 46:pos + 46 + n]) == name:
            struct.pack_into("<I", data, pos + 24, size)
            local = struct.unpack_from("<I", data, pos + 42)[0]
            struct.pack_into("<I", data, local + 22, size)
        pos = data.find(b"PK\x01\x02", pos + 4)
    open(path, "wb").write(bytes(data))


def data_offset(data, entry):
    """Offset of an entry's data in the archive bytes."""
    name = entry.encode()
    pos = data.find(b"PK\x03\x04")
    while pos >= 0:
        n, m = struct.unpack_from("<HH", data, pos + 26)
        if bytes(data[pos + 30:pos + 30 + n]) == name:
            return pos + 30 + n + m
        pos = data.find(b"PK\x03\x04", pos + 4)
    raise KeyError(entry)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def path(name):
        return os.path.join(out, name)

    turned = [[0, -1, 0, 5], [2, 0, 0, -7], [0, 0, 3, 1], [0, 0, 0, 1]]
    write_zip(path("plate.zarth"), [
        ("cube.stl", CUBE), ("small.stl", SMALL),
        ("manifest.json", manifest([("cube.stl", IDENTITY, "plastic B"), ("small.stl", turned, "plastic A"),
                                    ("cube.stl", translation(40, 0, 0), "plastic B")]))])
    simple(path("mirrored.zarth"), manifest([("cube.stl", [[-1, 0, 0, 30], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]],
                                              "plastic B")]))
    simple(path("twocubes.zarth"), manifest([("cube.stl", IDENTITY, "plastic B"),
                                             ("cube.stl", translation(20, 0, 0), "plastic A")]))
    simple(path("twelve.zarth"), manifest([("cube.stl", translation(20 * i, 0, 0), "plastic B") for i in range(12)]))
    # The later of two entries with one name counts: the cube, not the triangle.
    tri = SMALL[:84].replace(struct.pack("<I", 12), struct.pack("<I", 1), 1)[:80] + struct.pack("<I", 1) + SMALL[84:134]
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        write_zip(path("dup_entry.zarth"), [("cube.stl", tri), ("cube.stl", CUBE),
                                            ("manifest.json", manifest([("cube.stl", IDENTITY, "plastic B")]))])

    open(path("notzip.zarth"), "w").write("this is not a zip archive\n")
    open(path("zero.zarth"), "wb").close()
    plate = open(path("plate.zarth"), "rb").read()
    open(path("truncated.zarth"), "wb").write(plate[:-100])
    end_record = b"PK\x05\x06" + b"\0" * 18
    open(path("emptyzip.zarth"), "wb").write(end_record)
    open(path("prefixed_empty.zarth"), "wb").write(b"\0" + end_record)
    write_zip(path("nomanifest.zarth"), [("cube.stl", CUBE)])
    simple(path("badjson.zarth"), "{")
    simple(path("toparray.zarth"), "[1, 2]")
    simple(path("instances_array.zarth"), json.dumps({"namespace": NAMESPACE, "instances": [1]}))
    simple(path("instance_string.zarth"), json.dumps({"namespace": NAMESPACE, "instances": {"instance1": "cube.stl"}}))

    one = [("cube.stl", IDENTITY, "plastic B")]
    for version in ("0.1.1.2", "0.2.0.0", "0.1.1.0", "0.1.0.9"):
        simple(path("ns_%s.zarth" % version), manifest(one, "http://fabrikor.invalid/ns/zarth." + version))
    simple(path("ns_number.zarth"), manifest(one).replace('"%s"' % NAMESPACE, "5"))
    doc = json.loads(manifest(one))
    del doc["namespace"]
    simple(path("ns_missing.zarth"), json.dumps(doc))

    simple(path("allmissing.zarth"), "{}")
    simple(path("noobject.zarth"), json.dumps({"namespace": NAMESPACE, "instances": {
        "instance1": {"xform": "transform1", "construction": "plastic B"},
        "instance2": {"object": 7, "construction": "plastic B"},
        "instance3": {"object": "cube.stl", "construction": "plastic A"}}}))
    simple(path("dangling_object.zarth"), manifest([("missing.stl", IDENTITY, "plastic B")]))
    simple(path("matrix_3rows.zarth"), manifest([("cube.stl", translation(5, 0, 0)[:3], "plastic B")]))
    bad = translation(5, 0, 0)
    bad[1][2] = "0"
    simple(path("matrix_string.zarth"), manifest([("cube.stl", bad, "plastic B")]))
    simple(path("matrix_degenerate.zarth"), manifest([("cube.stl", [[0, 0, 0, 0]] * 3 + [[0, 0, 0, 1]], "plastic B")]))
    # Two instances placed by one transformation.
    doc = json.loads(manifest([("cube.stl", translation(5, 0, 0), "plastic B"), ("cube.stl", IDENTITY, "plastic A")]))
    doc["instances"]["instance2"]["xform"] = "transform1"
    simple(path("shared_xform.zarth"), json.dumps(doc))
    simple(path("no_construction.zarth"), manifest([("cube.stl", IDENTITY, None)]))
    simple(path("empty_construction.zarth"), manifest([("cube.stl", IDENTITY, "")]))

    # A stored mesh entry with one data byte changed: its checksum no longer matches.
    write_zip(path("crc_mismatch.zarth"), [("cube.stl", CUBE), ("manifest.json", manifest(one))], zipfile.ZIP_STORED)
    data = bytearray(open(path("crc_mismatch.zarth"), "rb").read())
    data[data_offset(data, "cube.stl") + 100] ^= 0x40
    open(path("crc_mismatch.zarth"), "wb").write(bytes(data))
    simple(path("corrupt_mesh.zarth"), manifest([("junk.stl", IDENTITY, "plastic B")]),
           [("junk.stl", b"\x01\x02 not a mesh at all " * 5)])
    # One byte inside the deflated manifest changed.
    simple(path("corrupt_manifest.zarth"), manifest(one))
    data = bytearray(open(path("corrupt_manifest.zarth"), "rb").read())
    data[data_offset(data, "manifest.json") + 10] ^= 0xFF
    open(path("corrupt_manifest.zarth"), "wb").write(bytes(data))
    long_name = "L" * 1996 + ".stl"
    write_zip(path("longname.zarth"), [(long_name, CUBE), ("cube.stl", CUBE),
                                       ("manifest.json", manifest([(long_name, IDENTITY, "plastic B"),
                                                                   ("cube.stl", IDENTITY, "plastic A")]))])
    write_zip(path("hugesize.zarth"), [("huge.stl", CUBE), ("cube.stl", CUBE),
                                       ("manifest.json", manifest([("huge.stl", IDENTITY, "plastic B"),
                                                                   ("cube.stl", IDENTITY, "plastic A")]))],
              zipfile.ZIP_STORED)
    patch_sizes(path("hugesize.zarth"), "huge.stl", 0x80000000)

    # One mesh entry with a NaN corner, beside a cube.
    nan_cube = CUBE[:84 + 12] + struct.pack("<f", float("nan")) + CUBE[84 + 16:]
    nan_instances = [("nan.stl", IDENTITY, "plastic B"), ("cube.stl", translation(20, 0, 0), "plastic A")]
    write_zip(path("nan_entry.zarth"),
              [("cube.stl", CUBE), ("nan.stl", nan_cube), ("manifest.json", manifest(nan_instances))])
    # Binary STL entries whose headers start with a UTF-16 byte order mark, either way round.
    write_zip(path("bom_header.zarth"), [
        ("le.stl", b"\xff\xfe" + CUBE[2:]), ("be.stl", b"\xfe\xff" + SMALL[2:]),
        ("manifest.json", manifest([("le.stl", IDENTITY, "plastic B"), ("be.stl", IDENTITY, "plastic A")]))])
    # A facet whose corners the importer joins into a face with a repeated corner.
    simple(path("sliver.zarth"), manifest([("sliver.stl", IDENTITY, "plastic B")]), [("sliver.stl", sliver_stl())])
    # 4.7 MB on disk: one cube and three entries no instance refers to, 1.5 GiB of zeros each.
    zeros, crc = deflated_zeros(1536 << 20)
    write_raw_zip(path("zipbomb.zarth"),
                  [stored("cube.stl", CUBE), stored("manifest.json", manifest(one).encode())] +
                  [("padding%d.bin" % i, 8, crc, zeros, 1536 << 20) for i in (1, 2, 3)])


if __name__ == "__main__":
    main()
