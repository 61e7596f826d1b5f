#!/usr/bin/python3
"""Black-box checks of the library through zarth_probe: parts, bundle order, failed writes.

Usage: test_probe.py PROBE FIXTURES LIBRARY
"""
import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

PROBE, FIXTURES, LIBRARY = sys.argv[1], sys.argv[2], sys.argv[3]


def fixture(name):
    return os.path.join(FIXTURES, name)


def probe(*args, cwd=None):
    return subprocess.run([PROBE] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=cwd)


class Probe(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def test_parts(self):
        cases = {
            "twocubes.stl": ["part 0: vertices 8 faces 12 manifold yes watertight yes",
                             "part 1: vertices 8 faces 12 manifold yes watertight yes"],
            "cube.obj": ["part 0: vertices 8 faces 12 manifold yes watertight yes"],
            "cube_open_side.stl": ["part 0: vertices 8 faces 10 manifold yes watertight no"],
            "cube_fin.stl": ["part 0: vertices 12 faces 13 manifold no watertight no"],
            "tri.stl": ["part 0: vertices 3 faces 1 manifold no watertight no"],
            "empty.stl": [],
        }
        for name, expected in cases.items():
            result = probe("parts", fixture(name))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual([l for l in result.stdout.splitlines() if l.startswith("part")], expected, name)

    def test_twelve_in_name_order(self):
        result = probe("dump", fixture("twelve.zarth"))
        self.assertEqual(result.returncode, 0)
        xs = [float(l.split()[3]) for l in result.stdout.splitlines() if l.startswith("  ") and
              l.split()[0] == "1"]
        names = ["instance%d" % (int(x) // 20 + 1) for x in xs]
        self.assertEqual(names, ["instance1", "instance10", "instance11", "instance12"] +
                         ["instance%d" % i for i in range(2, 10)])

    def test_failed_writes_keep_the_target(self):
        target = os.path.join(self.dir, "x.xyz")
        open(target, "w").write("keep\n")
        result = probe("export", fixture("plate.zarth"), "x.xyz", "obj", cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, 'LibZarth::IOError(kOpenMeshWriteError, "x.xyz")\n')
        self.assertEqual(open(target).read(), "keep\n")

        result = probe("export", fixture("plate.zarth"), "/dev/full", "stl-binary")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, 'LibZarth::IOError(kOpenForWriteFailed, "/dev/full")\n')
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))

        old = os.path.join(self.dir, "old.stl")
        open(old, "w").write("old\n")
        result = subprocess.run(["bash", "-c", 'trap "" XFSZ; ulimit -f 1; exec "$0" export "$1" old.stl stl-ascii',
                                 PROBE, fixture("twelve.zarth")], cwd=self.dir, stdout=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(open(old).read(), "old\n")
        self.assertEqual(sorted(os.listdir(self.dir)), ["old.stl", "x.xyz"])

    def test_hostile_bundles_never_crash(self):
        for name in sorted(os.listdir(FIXTURES)):
            if name.endswith(".zarth"):
                result = probe("dump", fixture(name))
                self.assertIn(result.returncode, (0, 1), name)


class Exports(unittest.TestCase):
    # The names the bundle tool binds, each defined in the library.
    TOOL_NAMES = [
        "LibZarth::Zarth::Zarth()", "LibZarth::Zarth::~Zarth()", "LibZarth::Zarth::read(",
        "LibZarth::Zarth::write(", "LibZarth::Zarth::writeStlAscii(", "LibZarth::Zarth::construction_names",
        "LibZarth::Zarth::instances() const", "LibZarth::Zarth::addInstance(",
        "LibZarth::Mesh::fromFileName(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
        "const&, std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)",
        "LibZarth::Instance::Instance(std::shared_ptr<LibZarth::Mesh>", "LibZarth::Instance::~Instance()",
        "LibZarth::Instance::construction() const", "LibZarth::Transform::Transform()",
        "LibZarth::Construction::Construction(std::", "LibZarth::Construction::~Construction()",
        "LibZarth::IOError::formattedString", "LibZarth::kFileFormatZarth",
    ]
    INTERNAL = ["ZipReader", "writeZipEntries", "buildIndexedMesh", "addDetachedFace", "readInstanceTransform",
                "matrixToJson", "AtomicFile", "uniqueEntryName"]

    def test_exported_names(self):
        out = subprocess.run(["nm", "-DC", "--defined-only", LIBRARY], stdout=subprocess.PIPE, text=True).stdout
        symbols = [line.split(" ", 2)[2] for line in out.splitlines() if line.count(" ") >= 2]
        for name in self.TOOL_NAMES:
            self.assertTrue(any(s.startswith(name) for s in symbols), name)
        for name in self.INTERNAL:
            self.assertFalse(any(name in s for s in symbols), name)
        self.assertTrue(any(s.startswith("typeinfo for LibZarth::IOError") for s in symbols))
        self.assertTrue(any("OpenMesh::PolyMeshT<OpenMesh::AttribKernelT<OpenMesh::FinalMeshItemsT<LibZarth::AdaptorTraits"
                            in s for s in symbols))
        undefined = subprocess.run(["nm", "-DC", "--undefined-only", LIBRARY], stdout=subprocess.PIPE, text=True).stdout
        self.assertNotIn("Qt", undefined)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
