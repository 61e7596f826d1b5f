#!/usr/bin/python3
"""Writes the seed corpora and the reproducers of the fuzz targets.

Usage: make_corpus.py OUTDIR

OUTDIR/<target>/seeds/ holds small valid and nearly valid inputs, OUTDIR/<target>/repro/
the inputs of faults that were mended. The regression run feeds both to its target once;
a campaign starts from the seeds.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(SOURCE, "data")
ZARTH_TESTS = os.path.join(SOURCE, "tests", "zarth")

CORNERS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
SIDES = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (2, 3, 7, 6), (3, 0, 4, 7), (1, 2, 6, 5)]


def cube(size=10.0):
    tris = []
    for a, b, c, d in SIDES:
        p = [tuple(size * CORNERS[k][i] for i in range(3)) for k in (a, b, c, d)]
        tris += [(p[0], p[1], p[2]), (p[0], p[2], p[3])]
    return tris


def strip(n):
    return [((i, 0, 0), (i + 1, 0, 0), (i, 1, 0)) for i in range(n)]


def binary_stl(tris, header=b"fuzz seed", count=None, attribute=0):
    out = header.ljust(80, b" ") + struct.pack("<I", len(tris) if count is None else count)
    for t in tris:
        out += struct.pack("<3f", 0, 0, 0)
        for p in t:
            out += struct.pack("<3f", *p)
        out += struct.pack("<H", attribute)
    return out


def ascii_stl(tris):
    out = "solid seed\n"
    for t in tris:
        out += " facet normal 0 0 0\n  outer loop\n"
        for p in t:
            out += "   vertex %g %g %g\n" % p
        out += "  endloop\n endfacet\n"
    return (out + "endsolid seed\n").encode()


def nested_json(depth):
    """{"axes":[[...]]}: objects and arrays nested `depth` levels deep."""
    return b'{"axes":' + b"[" * (depth - 1) + b"]" * (depth - 1) + b"}"


def s3g_frame(payload):
    crc = 0
    for byte in payload:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8C if crc & 1 else crc >> 1
    return bytes([0xD5, len(payload)]) + bytes(payload) + bytes([crc])


class Corpus:
    def __init__(self, root, target):
        self.seeds = os.path.join(root, target, "seeds")
        self.repro = os.path.join(root, target, "repro")
        for folder in (self.seeds, self.repro):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)

    def seed(self, name, data):
        with open(os.path.join(self.seeds, name), "wb") as f:
            f.write(data)

    def reproducer(self, name, data):
        with open(os.path.join(self.repro, name), "wb") as f:
            f.write(data)

    def copy_seed(self, path, name=None, prefix=b""):
        with open(path, "rb") as f:
            self.seed(name or os.path.basename(path), prefix + f.read())


def json_profile(root):
    c = Corpus(root, "json_profile")
    c.copy_seed(os.path.join(DATA, "machine", "Vorn Duo", "Vorn Duo.json"), "machine-profile.json")
    c.copy_seed(os.path.join(DATA, "machine", "Config.json"), "config.json")
    c.copy_seed(os.path.join(DATA, "tools", "slicer", "zazirizaza", "Configs", "vuviduvuri-standard-pla.config"),
                "slicer-profile.json")
    c.seed("numbers.json", b'{"n": [0, -0, 1e-06, 12.5, 3000000000, 18446744073709551615, -1.5e300, 1E2]}')
    c.seed("strings.json", '{"s": "x\\"y\\u00e9\\ud83d\\ude00\\n", "é": true}'.encode())
    c.seed("sequences.json", b'{"print_start_sequence": {"start_position": {"ormak_start_position": '
                             b'["G1 X#START_X Y#START_Y Z#START_Z"], "start_x": -100, "start_y": 75.25}, '
                             b'"heat_tools": {"dualstrusion": ["M104 S#TOOL_0_TEMP T0"]}}, '
                             b'"axes": {"X": {"steps_per_mm": 88.888}, "B": {}}, "PID": [777]}')
    c.seed("truncated.json", b'{"axes": {"X": {"steps_per_mm": ')
    # Stack overflow of the recursive parser at start-up.
    c.reproducer("nested-200000.json", nested_json(200000))
    # A 10 KB profile that was written back as 100 MB.
    c.reproducer("nested-5000.json", nested_json(5000))
    # A number beyond a double's range that RapidJSON read as infinity.
    c.reproducer("infinite-number.json", b'{"axes": {"X": {"platform_length": 1844674407370.5e300}}}')


def slic3r_ini(root):
    c = Corpus(root, "slic3r_ini")
    c.copy_seed(os.path.join(DATA, "tools", "slicer", "slic3r", "Configs", "Vorn Duo", "Vorn Duo_Default.ini"),
                "default.ini")
    c.seed("mixed.ini", b"[General]\r\nlayer_height = 0.2\r\nfill_density=20%\n# comment = no key\n"
                        b"start_gcode = G28\\nG1 Z5\n  indented = 1\nlast_without_end = 1")
    c.seed("empty-values.ini", b"a =\nb\t=\t\nc = \xff\xfe\n")


def settings_ini(root):
    c = Corpus(root, "settings_ini")
    # As Qt's IniFormat writes Tolvex.conf.
    c.seed("store.ini", b"[General]\nbytes=@ByteArray(\\0\\x1\\xff)\ndoFanCommand=true\nfanLayer=4\n"
                        b"lastOpenDir=/home/j\\xf6rg/Modelle\nlayerHeight=0.2\n"
                        b"recentFileList=/models/a b.stl, \"/models/c,d.stl\", /models/e.stl\n"
                        b"rect=@Rect(1 2 3 4)\nslicer=zazirizaza\n\n[%General]\nodd=a group named General\n\n"
                        b"[update]\nserver=http://127.0.0.1:8080/\n")
    c.seed("typed.ini", b"[General]\nbytes=@ByteArray(\\0\\x1\\xff a))\ndate=@Variant(\\0\\0\\0\\xe\\0%\\x8a\\xd2)\n"
                        b"dateTime=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd2\\x2\\xf3i\\xe5\\x1)\n"
                        b"float=@Variant(\\0\\0\\0\\x87?\\xc0\\0\\0)\nint=42\n"
                        b"map=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x2\\0\\0\\0\\x2\\0n\\0\\0\\0\\x6?\\xf8\\0\\0\\0\\0\\0\\0\\0"
                        b"\\0\\0\\x2\\0k\\0\\0\\0\\v\\0\\0\\0\\x2\\0\\0\\0\\x2\\0\\x61\\0\\0\\0\\x2\\0\\x62)\n"
                        b"one=@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1\\0\\0\\0\\x2\\0\\0\\0\\x1)\n"
                        b"url=@Variant(\\0\\0\\0\\x11\\0\\0\\0\\x1bhttp://127.0.0.1:8080/a%20b)\n\n"
                        b"[list]\nempty=@Invalid()\nstrings=a, , \" b \", \"c,d\", @@e, f\\\"g\n"
                        b"variants=1, two, @ByteArray(3), @Rect(1 2 3 4), @Invalid()\n")
    c.seed("hand-written.ini", b"; comment\r\n# hash = key\r\n[s] ; after a header\r\njoined=first \\\r\n  second\r\n"
                               b"q=\"x\\x41\\0\\n\", \\101\\7 ;c\r\n%U00F6l=1\r\nsub\\key=2\r\n[%general]\r\n=empty key\r\n"
                               b"[a\\b]\r\nk=@Size(2 3)\r\n[]\r\nk=@Point(1 2)\r\nopen=\"no end\n")
    c.seed("bom.ini", b"\xef\xbb\xbfa=\xc3\xa9\xff\n[s]\nb=\xe2\x82\xac, \xe2\x82\n")
    # A key that ends in '/', which Qt's writer puts where its reader finds no '='.
    c.seed("key-ending-in-slash.ini", b"[a\\b]\n=x\nk=1\n[c\\\\]\n=kept\n")
    # List counts of more items than any memory holds, for which Qt's reader (and so this
    # one) ended the program: a QVariantList, a QStringList and a list in a QVariantMap.
    c.reproducer("list-count.ini", b"one=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
    c.reproducer("string-list-count.ini", b"list=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xf0\\0\\0\\0\\x2\\0x)\n")
    c.reproducer("list-count-in-map.ini",
                 b"map=@Variant(\\0\\0\\0\\b\\0\\0\\0\\x1\\0\\0\\0\\x2\\0k\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n")
    # A QDateTime of a time zone there is none of, on which Qt's writer (and so this one) ended the program.
    c.reproducer("unknown-zone.ini", b"t=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd2\\x2\\xf3i\\xe5\\x3"
                                     b"\\0\\0\\0\\x6\\0Z\\0o\\0n)\nl=1, @DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xd2"
                                     b"\\x2\\xf3i\\xe5\\x3\\0\\0\\0\\x2\\0?)\n")
    c.seed("slash-key.ini", b"=outside\n[]\n=inside\n")
    c.seed("broken.ini", b"[broken\nk=1\njunk\n[x]y=lost\n\x00=\xff\n")


def gcode(root):
    # The first byte of each input picks the read block size.
    c = Corpus(root, "gcode")
    own = (b"; Fabrikor Industries slicer\n; Quorvane build 7\n; https://zazirizaza.invalid/\n"
           b"G1 X0 Y0 Z0.3 F600\nG1 X30 Y40 Z0.3 F600 E1\nG1 X30 Y40 Z1.0 F900 E2\n\n"
           b"G1 X1 Y1 Z2.5 F1800; travel\n; Extruder: A Filament used: [1560.22]\n"
           b"; Extruder: B Filament used: [12.5]\n")
    c.seed("own-slicer.gcode", b"\x03" + own)
    c.seed("own-slicer-crlf.gcode", b"\x00" + own.replace(b"\n", b"\r\n"))
    c.seed("slic3r.gcode", b"\x07G21\nG90\nG1 Z0.350 F7800.000\nG1 X85.1 Y93.4 F7800.000\n"
                           b"G1 E1.00000 F1800.00000\nG1 X86.0 Y94.2 E1.03 ; perimeter\nG0 X3 Y4\nM107\n")
    c.seed("no-line-end.gcode", b"\x0fG1 X0 Y0 Z0 F600\nG1 X3 Y4 Z0 F600")
    c.seed("long-line.gcode", b"\x01; " + b"G" * 1198 + b"\r\nG1 X1 Y1 Z1 F1\n")


def x3g_job(root):
    c = Corpus(root, "x3g_job")
    le = struct.pack
    moves = b"\x8B" + le("<5iI", 100, 200, 300, 0, 0, 1250) + b"\x8E" + le("<5iIB", 1, 2, 3, 4, 5, 600, 1)
    message = b"\x95\x00\x00\x00\x00" + b"Heating\x00"
    name = b"\x99" + le("<I", 0) + b"OnlinePrint\x00"
    tool = b"\x88\x00\x03\x02" + le("<h", 220) + b"\x88\x01\x0A\x01\x01"
    queries = b"\x0A\x00\x02" + b"\x0A\x00\x1A\x00\x00\x02ab" + b"\x0E" + b"name\x00" + b"\x10" + b"\x00"
    c.seed("job.x3g", name + message + tool + moves + b"\x89\x00" + b"\x83\x07" + le("<IH", 1000, 20) + queries)
    c.seed("unknown-command.x3g", moves + b"\x7A\x01\x02")
    c.seed("cut-short.x3g", (name + moves)[:-3])


def s3g_reply(root):
    c = Corpus(root, "s3g_reply")
    c.seed("version.bin", s3g_frame([0x81, 0xB4, 0x01]))
    c.seed("noise-then-replies.bin", b"\x00\xFF\xD5" + s3g_frame([0x81, 0x02, 0x00, 0xDC, 0x00])
           + s3g_frame([0x83]) + s3g_frame([]))
    bad = bytearray(s3g_frame([0x81, 0x10, 0x20]))
    bad[-1] ^= 1
    c.seed("crc-mismatch.bin", bytes(bad) + s3g_frame([0x8A]))
    c.seed("long.bin", s3g_frame([0x81] + list(range(200))))


def workspace_stl(root):
    c = Corpus(root, "workspace_stl")
    c.seed("cube-binary.stl", binary_stl(cube()))
    c.seed("cube-ascii.stl", ascii_stl(cube()))
    c.seed("solid-header.stl", binary_stl(cube(), b"solid but binary"))
    c.seed("coloured.stl", binary_stl(strip(3), attribute=0x8000 | 0x7C00))
    # Damaged files that loaded as fragments, or as nothing, without a word.
    c.reproducer("declares-200344-holds-10.stl", binary_stl(strip(10), count=200344))
    c.reproducer("declares-1000000-holds-5.stl", binary_stl(strip(5), count=1000000))
    # Corners that are no finite numbers, which loaded as broken triangles.
    c.reproducer("nan-corner.stl", binary_stl(cube()[:3] + [((0, 0, 0), (1, float("nan"), 0), (0, 1, 0))]))
    c.reproducer("infinite-corner-ascii.stl", ascii_stl(strip(2)).replace(b"vertex 1 0 0", b"vertex inf 0 0", 1))


def generated(script):
    """The files a generator of the bundle library's tests writes, by name."""
    folder = tempfile.mkdtemp(prefix="tolvex-corpus-")
    try:
        subprocess.run([sys.executable, os.path.join(ZARTH_TESTS, script), folder], check=True)
        files = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
        return files
    finally:
        shutil.rmtree(folder)


# Fixtures of the bundle library's tests that reproduce its mended faults: a facet whose
# corners lie one float apart (the mesh kernel aborted on its repeated corner), a small
# bundle of unreferenced entries that inflate to 4.5 GiB, and corners that are no finite
# numbers (imported as meshes).
ZARTH_REPRODUCERS = {"sliver.stl", "sliver.zarth", "zipbomb.zarth", "nan_corner.stl", "inf_ascii.stl", "nan_entry.zarth"}


def mesh_import(root):
    # The first byte picks the format (bit 0: OBJ) and the way in (bit 1: from a file).
    c = Corpus(root, "mesh_import")
    for name, data in generated("gen_meshes.py").items():
        if name.startswith("many_") or len(data) > 65536:
            continue
        obj = name.endswith(".obj")
        for way in (0, 2):
            add = c.reproducer if name in ZARTH_REPRODUCERS else c.seed
            add("%s-%s" % ("file" if way else "memory", name), bytes([way | obj]) + data)
    c.seed("memory-cube-ascii.stl", b"\x00" + ascii_stl(cube()))


def bundle_read(root):
    c = Corpus(root, "bundle_read")
    for name, data in generated("gen_bundles.py").items():
        (c.reproducer if name in ZARTH_REPRODUCERS else c.seed)(name, data)


def main():
    root = sys.argv[1]
    for make in (json_profile, slic3r_ini, settings_ini, gcode, x3g_job, s3g_reply, workspace_stl, mesh_import, bundle_read):
        make(root)


if __name__ == "__main__":
    main()
