#!/usr/bin/python3
"""Reads the library's exports with outside readers (meshio, numpy-stl, admesh, unzip).

Usage: test_interop.py PROBE FIXTURES
"""
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import warnings
import zipfile

warnings.simplefilter("ignore")
import meshio  # noqa: E402
import numpy  # noqa: E402
from stl import mesh as stlmesh  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zarthcheck  # noqa: E402

PROBE, FIXTURES = sys.argv[1], sys.argv[2]


def fixture(name):
    return os.path.join(FIXTURES, name)


def plate_triangles(bundle):
    """The triangles of a bundle fixture in plate coordinates, M·p for every corner."""
    out = []
    with zipfile.ZipFile(bundle) as z:
        doc = json.loads(z.read("manifest.json"))
        for name in sorted(doc["instances"]):
            inst = doc["instances"][name]
            m = numpy.array(doc["transformations"][inst["xform"]]["matrix"], dtype=numpy.float64)
            data = z.read(inst["object"])
            (count,) = struct.unpack_from("<I", data, 80)
            for i in range(count):
                v = numpy.array(struct.unpack_from("<9f", data, 84 + 50 * i + 12)).reshape(3, 3)
                out.append([(m[:3, :3] @ p + m[:3, 3]) for p in v])
    return numpy.array(out)


def probe(*args):
    return subprocess.run([PROBE] + list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def same_points(test, got, expected):
    """Every expected point has a written point equal to 6 significant digits, and back."""
    got = numpy.unique(numpy.round(numpy.asarray(got, dtype=numpy.float64), 4), axis=0)
    expected = numpy.unique(numpy.round(expected.reshape(-1, 3), 4), axis=0)
    test.assertEqual(got.shape, expected.shape)
    test.assertTrue(numpy.allclose(got, expected, rtol=1e-5, atol=1e-4))


class Interop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def export(self, bundle, name, fmt):
        out = os.path.join(self.dir, name)
        result = probe("export", fixture(bundle), out, fmt)
        self.assertEqual(result.returncode, 0, result.stdout)
        return out

    def test_bundle_conforms(self):
        for bundle, count in (("plate.zarth", 3), ("mirrored.zarth", 1), ("twelve.zarth", 12), ("allmissing.zarth", 0)):
            out = self.export(bundle, bundle, "zarth")
            zarthcheck.check(out, count)

    def test_meshio_reads_obj_and_ply(self):
        for bundle in ("plate.zarth", "mirrored.zarth"):
            expected = plate_triangles(fixture(bundle))
            for fmt, ext in (("obj", "obj"), ("ply-ascii", "ply"), ("ply-binary", "ply")):
                out = self.export(bundle, "%s.%s.%s" % (bundle, fmt, ext), fmt)
                m = meshio.read(out)
                triangles = sum(len(c.data) for c in m.cells if c.type == "triangle")
                self.assertEqual(triangles, len(expected), out)
                self.assertEqual(len(m.points), 8 * (len(expected) // 12), out)
                same_points(self, m.points, expected)

    def test_numpy_stl_reads_both_stl(self):
        for bundle in ("plate.zarth", "mirrored.zarth"):
            expected = plate_triangles(fixture(bundle))
            for fmt in ("stl-ascii", "stl-binary"):
                out = self.export(bundle, "%s.%s.stl" % (bundle, fmt), fmt)
                m = stlmesh.Mesh.from_file(out)
                self.assertEqual(len(m.vectors), len(expected))
                for got, want in zip(m.vectors, expected):
                    self.assertTrue(numpy.allclose(got, want, rtol=1e-5, atol=1e-4), (got, want))
                normals = numpy.cross(m.vectors[:, 2] - m.vectors[:, 1], m.vectors[:, 0] - m.vectors[:, 1])
                normals /= numpy.linalg.norm(normals, axis=1)[:, None]
                # numpy-stl recomputes its normals unnormalised; the directions must agree.
                theirs = m.normals / numpy.linalg.norm(m.normals, axis=1)[:, None]
                self.assertTrue(numpy.allclose(normals, theirs, atol=1e-5))
            written = stlmesh.Mesh.from_file(out, calculate_normals=False)
            self.assertTrue(numpy.allclose(written.normals, normals, atol=1e-5))

    def test_admesh_two_cubes(self):
        for fmt in ("stl-binary", "stl-ascii"):
            out = self.export("twocubes.zarth", "two.%s.stl" % fmt, fmt)
            result = subprocess.run(["admesh", out], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            text = result.stdout
            self.assertRegex(text, r"Number of facets\s*:\s*24\s+24")
            self.assertRegex(text, r"Number of parts\s*:\s*2\b")
            self.assertRegex(text, r"Total disconnected facets\s*:\s*0\s+0")
            self.assertRegex(text, r"Backwards edges\s*:\s*0\b")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
