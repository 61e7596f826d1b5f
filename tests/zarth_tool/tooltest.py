"""Shared helpers of the bundle tool's black-box suites: running the tool in a fresh folder
and reading STL files and bundles as multisets of facets."""
import collections
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

CONFIG = {}


def configure(argv):
    """Takes --tool, --fixtures, --source and --app VALUE pairs from argv; returns the rest."""
    rest = []
    i = 0
    while i < len(argv):
        if argv[i].startswith("--") and argv[i][2:] in ("tool", "fixtures", "source", "app", "stub"):
            CONFIG[argv[i][2:]] = argv[i + 1]
            i += 2
        else:
            rest.append(argv[i])
            i += 1
    sys.path.insert(0, os.path.join(CONFIG["source"], "tests", "zarth"))
    return rest


def fixture(name):
    return os.path.join(os.fsencode(CONFIG["fixtures"]), os.fsencode(name))


class ToolCase(unittest.TestCase):
    """Every test runs in a fresh scratch folder."""

    maxDiff = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zarth-tool-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(os.fsencode(self.dir), os.fsencode(name))

    def copy(self, fixture_name, as_name=None):
        target = self.path(as_name or fixture_name)
        shutil.copyfile(fixture(fixture_name), target)
        return target

    def run_tool(self, *args, tool=None, preexec=None, env=None):
        proc = subprocess.run([tool or CONFIG["tool"]] + [os.fsencode(a) for a in args], cwd=self.dir,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec, env=env,
                              timeout=120)
        return proc.returncode, proc.stdout, proc.stderr

    def expect(self, args, code, out=b"", err=b"", **kwargs):
        result = self.run_tool(*args, **kwargs)
        self.assertEqual(result, (code, out, err), args)
        return result

    def listing(self):
        return sorted(os.listdir(os.fsencode(self.dir)))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


def zarthcheck(path, instances):
    """The bundle library's own format check of a written bundle."""
    import zarthcheck as checker
    checker.check(os.fsdecode(path), instances)


def usage_text():
    """The usage as the tool prints it, read from a run of -h."""
    return subprocess.run([CONFIG["tool"], "-h"], stdout=subprocess.PIPE, check=True).stdout


def g6(value):
    # Plate coordinates go through float rotations: 4.8e-07 where the exact value is 0.
    return "%.6g" % (round(value, 4) + 0.0)


def canonical(corners):
    """A facet as formatted corners, rotated to start at its smallest corner (orientation kept)."""
    corners = [tuple(g6(v) for v in c) for c in corners]
    start = min(range(3), key=lambda k: [float(v) for v in corners[k]])
    return tuple(corners[start:] + corners[:start])


def parse_ascii_stl(data, test=None):
    """Facets of an ASCII STL as the tool writes it, in order; checks the line structure."""
    lines = data.decode("ascii").split("\n")
    check = test or unittest.TestCase()
    check.assertEqual(lines[0], "solid solidname")
    check.assertEqual(lines[-1], "")
    check.assertEqual(lines[-2], "endsolid solidname")
    body = lines[1:-2]
    check.assertEqual(len(body) % 7, 0)
    facets = []
    for k in range(0, len(body), 7):
        block = body[k:k + 7]
        check.assertTrue(block[0].startswith(" facet normal "), block[0])
        check.assertEqual(block[1], "  outer loop")
        check.assertEqual(block[5], "  endloop")
        check.assertEqual(block[6], " endfacet")
        corners = []
        for line in block[2:5]:
            check.assertTrue(line.startswith("    vertex "), line)
            corners.append(tuple(float(v) for v in line[len("    vertex "):].split(" ")))
        facets.append(canonical(corners))
    return facets


def parse_binary_stl(data):
    count = struct.unpack_from("<I", data, 80)[0]
    facets = []
    for k in range(count):
        values = struct.unpack_from("<12f", data, 84 + 50 * k)
        facets.append(canonical([values[3:6], values[6:9], values[9:12]]))
    return facets


def read_stl_file(path):
    """Facets of an STL fixture (binary, or ASCII when it starts with "solid " and is text)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) >= 84 and 84 + 50 * struct.unpack_from("<I", data, 80)[0] == len(data):
        return parse_binary_stl(data)
    facets, corners = [], []
    for line in data.decode("ascii").splitlines():
        words = line.split()
        if words and words[0] == "vertex":
            corners.append(tuple(float(v) for v in words[1:4]))
            if len(corners) == 3:
                facets.append(canonical(corners))
                corners = []
    return facets


def instance_order(names):
    return sorted(names)  # byte order, as the reader takes them (instance10 before instance2)


def bundle_facets(path, construction=None):
    """Facets of a bundle's instances in plate coordinates (M·p), in the reader's order."""
    with zipfile.ZipFile(os.fsdecode(path)) as z:
        doc = json.loads(z.read("manifest.json"))
        entries = {info.filename: z.read(info) for info in z.infolist()}
    facets = []
    for name in instance_order((doc.get("instances") or {}).keys()):
        inst = doc["instances"][name]
        if construction is not None and inst.get("construction", "") != construction:
            continue
        m = doc["transformations"][inst["xform"]]["matrix"]
        data = entries.get(inst["object"], b"")
        count = struct.unpack_from("<I", data, 80)[0] if len(data) >= 84 else 0
        for k in range(count):
            values = struct.unpack_from("<12f", data, 84 + 50 * k)
            corners = []
            for c in (values[3:6], values[6:9], values[9:12]):
                corners.append(tuple(sum(m[r][j] * c[j] for j in range(3)) + m[r][3] for r in range(3)))
            facets.append(canonical(corners))
    return facets


def multiset(facets):
    return collections.Counter(facets)


def main(groups):
    """Runs the named group of test classes (first free argument)."""
    rest = configure(sys.argv[1:])
    group = rest[0]
    suite = unittest.TestSuite()
    for cls in groups[group]:
        suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(cls))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
