#!/usr/bin/python3
"""Writes the bundle tool's name fixtures into a folder: a cube under a file name that is not
UTF-8 ("m\\xfc.stl", as bytes) and a folder "adir".

Usage: gen_names.py OUTDIR
"""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "zarth"))
from gen_bundles import cube_stl  # noqa: E402


def main():
    out = os.fsencode(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, b"m\xfc.stl"), "wb") as f:
        f.write(cube_stl(10, b"gen_names fixture"))
    os.makedirs(os.path.join(out, b"adir"), exist_ok=True)


if __name__ == "__main__":
    main()
