#!/usr/bin/python3
"""Writes hostile bundles: small files that inflate to a lot, or that hold a great many meshes.

Usage: gen_hostile.py OUTFILE zeros MIB        one entry of MIB MiB of zeros
       gen_hostile.py OUTFILE copies COUNT     one binary STL entry: COUNT copies of one triangle
       gen_hostile.py OUTFILE distinct COUNT   COUNT entries of one different triangle each
Every instance is on the left extruder. Nothing big is ever held in memory.
"""
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_bundles import IDENTITY, crc32_combine, manifest, stored, write_raw_zip, write_zip  # noqa: E402


def deflated_repeat(head, block, count):
    """(raw deflate data, crc, size) of head followed by count copies of block: after a full
    flush the compressor has no history, so every further copy deflates to the same bytes."""
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    start = z.compress(head) + z.flush(zlib.Z_FULL_FLUSH)
    first = z.compress(block) + z.flush(zlib.Z_FULL_FLUSH)
    repeat = z.compress(block) + z.flush(zlib.Z_FULL_FLUSH)
    data = start + first + repeat * (count - 1) + z.flush()
    crc = zlib.crc32(head)
    step_crc, step, remaining = zlib.crc32(block), len(block), count
    while remaining:  # the CRC of the copies by doubling
        if remaining & 1:
            crc = crc32_combine(crc, step_crc, step)
        step_crc, step = crc32_combine(step_crc, step_crc, step), step * 2
        remaining >>= 1
    return data, crc, len(head) + count * len(block)


def facet(a, b, c):
    return struct.pack("<3f", 0, 0, 1) + struct.pack("<9f", *a, *b, *c) + b"\0\0"


def one_entry(path, name, head, block, count):
    data, crc, size = deflated_repeat(head, block, count)
    text = manifest([(name, IDENTITY, "plastic B")]).encode()
    write_raw_zip(path, [stored("manifest.json", text), (name, 8, crc, data, size)])


def zeros(path, mib):
    one_entry(path, "zeros.stl", b"", bytes(1 << 20), mib)


def copies(path, count):
    per_block = 20000
    assert count % per_block == 0
    head = b"gen_hostile copies".ljust(80, b"\0") + struct.pack("<I", count)
    block = facet((0, 0, 0), (10, 0, 0), (0, 10, 0)) * per_block
    one_entry(path, "copies.stl", head, block, count // per_block)


def distinct(path, count):
    entries, instances = [], []
    for i in range(count):
        name = "m%06d.stl" % i
        x, y = float(i % 1000), float(i // 1000)
        stl = b"gen_hostile".ljust(80, b"\0") + struct.pack("<I", 1) + facet((x, y, 0), (x + 1, y, 0), (x, y + 1, 0))
        entries.append((name, stl))
        instances.append((name, IDENTITY, "plastic B"))
    write_zip(path, entries + [("manifest.json", manifest(instances))])


def main():
    path, kind, number = sys.argv[1], sys.argv[2], int(sys.argv[3])
    {"zeros": zeros, "copies": copies, "distinct": distinct}[kind](path, number)


if __name__ == "__main__":
    main()
