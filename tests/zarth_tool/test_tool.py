#!/usr/bin/python3
"""Black-box tests of fabrikor_zarth_tool: exit codes, standard output and standard error
compared exactly, files checked afterwards.

Usage: test_tool.py --tool T --fixtures F --source S --app A --stub LIB GROUP
GROUP: dispatch, modes, malformed, writes, binding.
"""
import json
import os
import shutil
import stat
import subprocess
import zipfile

import tooltest
from tooltest import ToolCase, bundle_facets, fixture, multiset, parse_ascii_stl, read_stl_file

MUST = b"must provide at least one option, see --help for the full list\n"
SOLID_EMPTY = b"solid solidname\nendsolid solidname\n"


def ioerror(kind, path):
    return b'LibZarth::IOError(%s, "%s")\n' % (kind.encode(), os.fsencode(path))


def file_size_limit():
    """Runs in the child: writes past 1 KiB fail with EFBIG instead of killing it."""
    import resource
    import signal
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))


def memory_limit():
    """Runs in the child: at most 1 GiB of address space."""
    import resource
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


class Dispatch(ToolCase):
    def setUp(self):
        super().setUp()
        self.usage = tooltest.usage_text()

    def test_usage_acts_on_nothing(self):
        for args in (["-h"], ["--help"], ["-hl", "x", "o.zarth"], ["-h", "--extract-all", "x.stl", "in.zarth"],
                     ["--verbose", "-h", "b.zarth"]):
            self.expect(args, 0, self.usage)
            self.assertEqual(self.listing(), [])
        self.assertTrue(self.usage.startswith(b"usage: fabrikor_zarth_tool [--extract-all <output>|\n"))
        self.assertTrue(self.usage.endswith(b"  -h, --help               Print usage and exit\n"))

    def test_missing_arguments_exit_1(self):
        extract_all = b"option 'extract-all' requires argument\n"
        add_left = b"option 'add-left' requires argument\n"
        cases = [
            (["--extract-all"], extract_all),
            (["-h", "--extract-all"], extract_all),
            (["--add-left=", "o.zarth"], add_left),
            (["-l", "", "o.zarth"], add_left),
            (["-l"], add_left),
        ]
        for args, err in cases:
            self.expect(args, 1, b"", err)
        self.assertEqual(self.listing(), [])

    def test_no_mode_exit_1(self):
        self.copy("plate.zarth", "b.zarth")
        for args in ([], ["b.zarth", "--extract-all", "o.stl"], ["--list", "b.zarth"],
                     ["--extract", "o.stl", "b.zarth"], ["-x", "b.zarth"]):
            self.expect(args, 1, b"", MUST)
        self.assertEqual(self.listing(), [b"b.zarth"])

    def test_unknown_option_ignored(self):
        self.copy("plate.zarth", "b.zarth")
        self.expect(["--verbose", "--list-extruders", "b.zarth"], 0, b"left, right\n")

    def test_extract_with_add_exit_2(self):
        self.copy("cube.stl", "a.stl")
        before = self.copy("plate.zarth", "b.zarth")
        original = self.read("b.zarth")
        self.expect(["--extract-left", "L.stl", "--add-right", "a.stl", "b.zarth"], 2, b"",
                    b"cannot combine extract and add options\n")
        self.assertEqual(self.listing(), [b"a.stl", b"b.zarth"])
        self.assertEqual(self.read("b.zarth"), original, before)

    def test_path_count_exit_3_and_4(self):
        self.copy("cube.stl", "a.stl")
        cases = [
            (["--extract-all", "o.stl"], 3, b"<input> argument required\n"),
            (["--list-extruders"], 3, b"<input> argument required\n"),
            (["-l", "a.stl"], 3, b"<output> argument required\n"),
            (["--extract-all", "o.stl", "a.zarth", "b.zarth"], 4, b"only one <input> is supported\n"),
            (["--list-extruders", "a.zarth", "b.zarth"], 4, b"only one <input> is supported\n"),
            (["-l", "a.stl", "x.zarth", "y.zarth"], 4, b"only one <output> is supported\n"),
            (["-add-left", "a.stl", "o.zarth"], 4, b"only one <output> is supported\n"),
        ]
        for args, code, err in cases:
            self.expect(args, code, b"", err)
        self.assertEqual(self.listing(), [b"a.stl"])

    def test_extract_beats_list(self):
        self.copy("plate.zarth", "b.zarth")
        self.expect(["--list-extruders", "--extract-all", "o.stl", "b.zarth"], 0)
        self.assertEqual(len(parse_ascii_stl(self.read("o.stl"), self)), 36)

    def test_argument_forms(self):
        self.copy("cube.stl", "a.stl")
        self.copy("plate.zarth", "-b.zarth")
        for args, out in ((["--add-left=a.stl", "o1.zarth"], "o1.zarth"), (["-la.stl", "o2.zarth"], "o2.zarth"),
                          (["--extract-all", "o.stl", "--", "-b.zarth"], "o.stl")):
            self.expect(args, 0)
            self.assertTrue(os.path.exists(self.path(out)), out)
        self.expect(["--list-extruders", "o2.zarth"], 0, b"left\n")

    def test_cluster_takes_next_argument(self):
        self.copy("cube.stl", "a.stl")
        self.expect(["-l", "-r", "o.zarth"], 7, b"", b"error reading STL -r\n")
        self.assertFalse(os.path.exists(self.path("o.zarth")))


def entry_names(path):
    with zipfile.ZipFile(os.fsdecode(path)) as z:
        return [info.filename for info in z.infolist()]


def manifest(path):
    with zipfile.ZipFile(os.fsdecode(path)) as z:
        return json.loads(z.read("manifest.json"))


IDENTITY = [[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]]


class Modes(ToolCase):
    def add_two(self):
        self.copy("cube.stl", "a.stl")
        self.copy("cube_shifted.stl", "b.stl")
        self.expect(["-l", "a.stl", "-r", "b.stl", "o.zarth"], 0)

    def test_add_writes_bundle(self):
        self.add_two()
        tooltest.zarthcheck(self.path("o.zarth"), 2)
        self.assertEqual(entry_names(self.path("o.zarth")), ["a.stl.stl", "b.stl.stl", "manifest.json"])
        doc = manifest(self.path("o.zarth"))
        self.assertEqual(doc["instances"], {
            "instance1": {"object": "a.stl.stl", "scale": "mm", "xform": "transform1", "construction": "plastic B"},
            "instance2": {"object": "b.stl.stl", "scale": "mm", "xform": "transform2", "construction": "plastic A"}})
        self.assertEqual(doc["transformations"], {"transform1": {"matrix": IDENTITY},
                                                  "transform2": {"matrix": IDENTITY}})
        with zipfile.ZipFile(os.fsdecode(self.path("o.zarth"))) as z:
            for entry, source in (("a.stl.stl", "cube.stl"), ("b.stl.stl", "cube_shifted.stl")):
                self.assertEqual(multiset(tooltest.parse_binary_stl(z.read(entry))),
                                 multiset(read_stl_file(fixture(source))))
        self.expect(["--list-extruders", "o.zarth"], 0, b"left, right\n")

    def test_extract_per_extruder(self):
        self.add_two()
        self.expect(["--extract-left", "L.stl", "--extract-right", "R.stl", "--extract-all", "A.stl", "o.zarth"], 0)
        a = read_stl_file(fixture("cube.stl"))
        b = read_stl_file(fixture("cube_shifted.stl"))
        self.assertEqual(multiset(parse_ascii_stl(self.read("L.stl"), self)), multiset(a))
        self.assertEqual(multiset(parse_ascii_stl(self.read("R.stl"), self)), multiset(b))
        whole = parse_ascii_stl(self.read("A.stl"), self)
        self.assertEqual(multiset(whole[:len(a)]), multiset(a))
        self.assertEqual(multiset(whole[len(a):]), multiset(b))
        from stl import mesh as npstl
        for name, count in (("L.stl", 12), ("R.stl", 12), ("A.stl", 24)):
            self.assertEqual(len(npstl.Mesh.from_file(self.path(name).decode())), count)
        report = subprocess.run(["admesh", self.path("A.stl")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                check=True).stdout.decode()
        fields = {}
        for line in report.splitlines():
            if ":" in line:
                key, _, value = line.partition(":")
                fields[key.strip()] = value.split()[0] if value.split() else ""
        self.assertEqual(fields.get("Number of facets"), "24", report)
        self.assertEqual(fields.get("Number of parts"), "2", report)
        for edges in ("1 disconnected edge", "2 disconnected edges", "3 disconnected edges"):
            self.assertEqual(fields.get("Facets with " + edges), "0", report)
        self.assertEqual(fields.get("Total disconnected facets"), "0", report)

    def test_order_and_sharing(self):
        self.copy("cube.stl", "a.stl")
        self.copy("cube_shifted.stl", "b.stl")
        self.copy("cube.stl", "t1.stl")
        self.copy("cube_shifted.stl", "t2.stl")
        self.copy("twocubes.stl", "t3.stl")
        self.copy("cube.stl", "acopy.stl")

        def objects(name):
            doc = manifest(self.path(name))
            return [(doc["instances"][k]["object"], doc["instances"][k]["construction"])
                    for k in tooltest.instance_order(doc["instances"])]

        self.expect(["-r", "b.stl", "-l", "a.stl", "o1.zarth"], 0)
        self.assertEqual(objects("o1.zarth"), [("a.stl.stl", "plastic B"), ("b.stl.stl", "plastic A")])
        self.expect(["-l", "t1.stl", "-r", "t2.stl", "-l", "t3.stl", "o2.zarth"], 0)
        self.assertEqual(objects("o2.zarth"), [("t1.stl.stl", "plastic B"), ("t3.stl.stl", "plastic B"),
                                               ("t2.stl.stl", "plastic A")])
        self.expect(["-l", "a.stl", "-l", "a.stl", "o3.zarth"], 0)
        self.assertEqual(objects("o3.zarth"), [("a.stl.stl", "plastic B")] * 2)
        self.assertEqual(entry_names(self.path("o3.zarth")), ["a.stl.stl", "manifest.json"])
        tooltest.zarthcheck(self.path("o3.zarth"), 2)
        self.expect(["-l", "a.stl", "-r", "acopy.stl", "o4.zarth"], 0)
        self.assertEqual(objects("o4.zarth"), [("a.stl.stl", "plastic B"), ("a.stl.stl", "plastic A")])
        self.assertEqual(entry_names(self.path("o4.zarth")), ["a.stl.stl", "manifest.json"])
        tooltest.zarthcheck(self.path("o4.zarth"), 2)

    def test_list_and_skip(self):
        self.copy("cube.stl", "a.stl")
        self.expect(["-l", "a.stl", "left.zarth"], 0)
        self.expect(["-r", "a.stl", "right.zarth"], 0)
        self.expect(["--list-extruders", "left.zarth"], 0, b"left\n")
        self.expect(["--list-extruders", "right.zarth"], 0, b"right\n")
        self.copy("empty_construction.zarth")
        self.expect(["--list-extruders", "empty_construction.zarth"], 0)
        self.expect(["--extract-right", "R.stl", "--extract-right", "R2.stl", "left.zarth"], 0,
                    b"skipping R.stl: no instances on specified extruder\n"
                    b"skipping R2.stl: no instances on specified extruder\n")
        self.expect(["--extract-all", "E.stl", "--extract-left", "L.stl", "empty_construction.zarth"], 0,
                    b"skipping L.stl: no instances on specified extruder\n")
        self.assertFalse(os.path.exists(self.path("R.stl")))
        self.assertEqual(len(parse_ascii_stl(self.read("E.stl"), self)), 12)

    def test_empty_stl_warns_and_keeps_instance(self):
        open(self.path("e.stl"), "wb").close()
        self.copy("zero_facets.stl", "z.stl")
        self.copy("cube.stl", "a.stl")
        self.expect(["-l", "e.stl", "o.zarth"], 0, b"", b"warning: no triangles in STL e.stl\n")
        self.assertEqual(entry_names(self.path("o.zarth")), [".stl", "manifest.json"])
        tooltest.zarthcheck(self.path("o.zarth"), 1)
        with zipfile.ZipFile(os.fsdecode(self.path("o.zarth"))) as z:
            data = z.read(".stl")
        self.assertEqual(len(data), 84)
        self.assertEqual(data[80:84], b"\0\0\0\0")
        self.expect(["--extract-all", "A.stl", "o.zarth"], 0)
        self.assertEqual(self.read("A.stl"), SOLID_EMPTY)
        # Only the empty ones warn; the instance count is unchanged.
        self.expect(["-l", "a.stl", "-r", "z.stl", "-l", "e.stl", "o2.zarth"], 0, b"",
                    b"warning: no triangles in STL e.stl\nwarning: no triangles in STL z.stl\n")
        self.assertEqual(len(manifest(self.path("o2.zarth"))["instances"]), 3)

    def test_mesh_content_survives(self):
        for name, kept in (("cube_fin.stl", 13), ("bowtie.stl", 2), ("cube_degen.stl", 12)):
            self.copy(name)
            self.expect(["-l", name, name + ".zarth"], 0)
            self.expect(["--extract-all", name + ".out.stl", name + ".zarth"], 0)
            facets = parse_ascii_stl(self.read(name + ".out.stl"), self)
            self.assertEqual(len(facets), kept, name)
            source = [f for f in read_stl_file(fixture(name)) if len(set(f)) == 3]
            self.assertEqual(multiset(facets), multiset(source), name)

    def test_large_model_round_trip(self):
        # 48,000 triangles: large enough for the tool to prepare its heap for a big model.
        self.copy("many_4000.stl", "m.stl")
        self.expect(["-l", "m.stl", "m.zarth"], 0)
        tooltest.zarthcheck(self.path("m.zarth"), 1)
        self.expect(["--list-extruders", "m.zarth"], 0, b"left\n")
        self.expect(["--extract-left", "L.stl", "m.zarth"], 0)
        self.assertEqual(multiset(parse_ascii_stl(self.read("L.stl"), self)),
                         multiset(read_stl_file(fixture("many_4000.stl"))))

    def test_sliver_facet_is_left_out(self):
        # Its corners are joined into two points; the face is dropped like any degenerate one.
        self.copy("sliver.stl")
        self.copy("cube.stl")
        self.expect(["-l", "sliver.stl", "-r", "cube.stl", "o.zarth"], 0, b"",
                    b"warning: no triangles in STL sliver.stl\n")
        self.expect(["--list-extruders", "o.zarth"], 0, b"left, right\n")
        self.copy("sliver.zarth")
        self.expect(["--list-extruders", "sliver.zarth"], 0, b"left\n")
        self.expect(["--extract-left", "L.stl", "sliver.zarth"], 0)
        self.assertEqual(self.read("L.stl"), SOLID_EMPTY)

    def test_bundles_extract_in_plate_coordinates(self):
        for name in ("plate.zarth", "mirrored.zarth", "longname.zarth", "twelve.zarth"):
            self.copy(name)
            self.expect(["--extract-all", "all.stl", "--extract-left", "l.stl", "--extract-right", "r.stl", name], 0,
                        b"skipping r.stl: no instances on specified extruder\n"
                        if name in ("mirrored.zarth", "twelve.zarth") else b"")
            self.assertEqual(parse_ascii_stl(self.read("all.stl"), self), bundle_facets(fixture(name)), name)
            self.assertEqual(multiset(parse_ascii_stl(self.read("l.stl"), self)),
                             multiset(bundle_facets(fixture(name), "plastic B")), name)
            os.remove(self.path("all.stl"))

    def test_non_utf8_name(self):
        name = b"m\xfc.stl"
        shutil.copyfile(os.path.join(os.fsencode(tooltest.CONFIG["fixtures"]), name), self.path(name))
        self.expect([name, ], 1, b"", MUST)
        self.expect(["-r", name, "o.zarth"], 0)
        self.expect(["--extract-right", name + b".out", "o.zarth"], 0)
        self.assertEqual(multiset(parse_ascii_stl(self.read(name + b".out"), self)),
                         multiset(read_stl_file(self.path(name))))

    def test_round_trip_is_stable(self):
        self.copy("plate.zarth")
        self.expect(["--extract-left", "L.stl", "--extract-right", "R.stl", "plate.zarth"], 0)
        self.expect(["-l", "L.stl", "-r", "R.stl", "again.zarth"], 0)
        self.expect(["--extract-left", "L2.stl", "--extract-right", "R2.stl", "again.zarth"], 0)
        for first, second in (("L.stl", "L2.stl"), ("R.stl", "R2.stl")):
            self.assertEqual(multiset(parse_ascii_stl(self.read(first), self)),
                             multiset(parse_ascii_stl(self.read(second), self)))


class Malformed(ToolCase):
    def extract(self, name, code, err, out=b""):
        self.copy(name, "F.zarth")
        self.expect(["--extract-all", "o.stl", "F.zarth"], code, out, err)

    def test_unreadable_bundles_exit_5(self):
        for name in ("notzip.zarth", "zero.zarth", "truncated.zarth", "emptyzip.zarth"):
            self.extract(name, 5, ioerror("kOpenForReadFailed", "F.zarth"))
            self.expect(["--list-extruders", "F.zarth"], 5, b"", ioerror("kOpenForReadFailed", "F.zarth"))
        self.expect(["--extract-all", "o.stl", "missing.zarth"], 5, b"",
                    ioerror("kOpenForReadFailed", "missing.zarth"))
        self.expect(["--list-extruders", "missing.zarth"], 5, b"", ioerror("kOpenForReadFailed", "missing.zarth"))
        for name, kind in (("prefixed_empty.zarth", "kZipFileEmpty"), ("nomanifest.zarth", "kZarthManifestMissing"),
                           ("badjson.zarth", "kZarthManifestParseFailed")):
            self.extract(name, 5, ioerror(kind, "F.zarth"))
        self.extract("corrupt_manifest.zarth", 5,
                     b"Error reading zip entry; skipping" + ioerror("kZarthManifestMissing", "F.zarth"))
        self.assertFalse(os.path.exists(self.path("o.stl")))

    def test_other_failures_exit_9(self):
        for name in ("ns_0.1.1.2.zarth", "ns_0.2.0.0.zarth", "ns_number.zarth"):
            self.extract(name, 9, b"unexpected exception: Zarth Version Error\n")
        for name in ("toparray.zarth", "instances_array.zarth", "instance_string.zarth"):
            self.copy(name, "F.zarth")
            code, out, err = self.run_tool("--extract-all", "o.stl", "F.zarth")
            self.assertEqual((code, out), (9, b""), name)
            self.assertTrue(err.startswith(b"unexpected exception: ") and err.endswith(b"\n"), err)
            self.assertEqual(err.count(b"\n"), 1, err)
        self.extract("matrix_degenerate.zarth", 9, b"Transform convertMatrix4x4ToAffine3f: Degenerate rotation matrix\n"
                                                   b"unexpected exception: MeshError\n")
        self.assertFalse(os.path.exists(self.path("o.stl")))

    def test_damaged_meshes_read_empty(self):
        for name in ("corrupt_mesh.zarth", "crc_mismatch.zarth", "hugesize.zarth"):
            self.copy(name, "F.zarth")
            code, out, err = self.run_tool("--extract-all", "o.stl", "F.zarth")
            self.assertEqual((code, out), (0, b""), name)
            # The junk entry reads in full and is simply no STL.
            self.assertEqual(err, b"" if name == "corrupt_mesh.zarth" else b"Error reading zip entry; skipping", name)
            expected = bundle_facets(fixture(name)) if name == "hugesize.zarth" else []
            if name == "hugesize.zarth":
                expected = [f for f, k in zip(expected, range(len(expected))) if k >= 12]
            self.assertEqual(parse_ascii_stl(self.read("o.stl"), self), expected, name)

    def test_entry_with_nan_corner_reads_empty(self):
        self.copy("nan_entry.zarth", "F.zarth")
        self.expect(["--list-extruders", "F.zarth"], 0, b"left, right\n")
        self.expect(["--extract-all", "A.stl", "--extract-left", "L.stl", "F.zarth"], 0)
        self.assertEqual(self.read("L.stl"), SOLID_EMPTY)
        self.assertEqual(parse_ascii_stl(self.read("A.stl"), self), bundle_facets(fixture("nan_entry.zarth"))[12:])

    def test_unreferenced_entries_are_not_inflated(self):
        # 4.7 MB holding, beside a cube, three entries of 1.5 GiB of zeros that no instance
        # refers to: inflating them would take more memory than the tool is given here.
        self.copy("zipbomb.zarth", "F.zarth")
        self.expect(["--list-extruders", "F.zarth"], 0, b"left\n", preexec=memory_limit)
        self.expect(["--extract-all", "o.stl", "F.zarth"], 0, preexec=memory_limit)
        self.assertEqual(multiset(parse_ascii_stl(self.read("o.stl"), self)),
                         multiset(read_stl_file(fixture("cube.stl"))))

    def peak_run(self, *args):
        """(exit code, stdout, stderr, peak resident kilobytes) of one run; paths absolute."""
        out, err = self.path("peak.out"), self.path("peak.err")
        flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
        pid = os.posix_spawn(tooltest.CONFIG["tool"], [tooltest.CONFIG["tool"]] + [os.fsencode(a) for a in args],
                             os.environ, file_actions=[(os.POSIX_SPAWN_OPEN, 1, out, flags, 0o644),
                                                       (os.POSIX_SPAWN_OPEN, 2, err, flags, 0o644)])
        _, status, usage = os.wait4(pid, 0)
        return os.waitstatus_to_exitcode(status), self.read("peak.out"), self.read("peak.err"), usage.ru_maxrss

    def test_entry_is_inflated_once(self):
        # 256 KB on disk, one instance of an entry of 256 MiB of zeros (no STL), also behind a
        # UTF-16 byte order mark: its bytes are held once, by the importer, and the instance
        # has no triangles.
        import gen_hostile
        zeros = os.fsdecode(self.path("zeros.zarth"))
        marked = os.fsdecode(self.path("marked.zarth"))
        gen_hostile.zeros(zeros, 256)
        gen_hostile.one_entry(marked, "marked.stl", b"\xff\xfe", bytes(1 << 20), 256)
        limit_kb = (256 * 5 // 4 + 64) * 1024
        for bundle in (zeros, marked):
            code, out, err, peak = self.peak_run("--list-extruders", bundle)
            self.assertEqual((code, out, err), (0, b"left\n", b""), bundle)
            self.assertLess(peak, limit_kb, bundle)
        code, out, err, peak = self.peak_run("--extract-all", self.path("o.stl"), zeros)
        self.assertEqual((code, out, err), (0, b"", b""))
        self.assertLess(peak, limit_kb)
        self.assertEqual(self.read("o.stl"), SOLID_EMPTY)

    def test_tolerated_content(self):
        self.copy("cube.stl")
        cube = read_stl_file(fixture("cube.stl"))
        for name in ("ns_0.1.1.0.zarth", "ns_0.1.0.9.zarth", "matrix_3rows.zarth", "matrix_string.zarth"):
            self.extract(name, 0, b"")
            self.assertEqual(multiset(parse_ascii_stl(self.read("o.stl"), self)), multiset(cube), name)
        self.extract("dangling_object.zarth", 0, b"")
        self.assertEqual(self.read("o.stl"), SOLID_EMPTY)
        os.remove(self.path("o.stl"))
        self.extract("allmissing.zarth", 0, b"", b"skipping o.stl: no instances on specified extruder\n")
        self.assertFalse(os.path.exists(self.path("o.stl")))
        self.extract("twelve.zarth", 0, b"")
        facets = parse_ascii_stl(self.read("o.stl"), self)
        xs = [min(float(c[0]) for c in facets[12 * k]) for k in range(12)]
        self.assertEqual(xs, [20.0 * i for i in (0, 9, 10, 11, 1, 2, 3, 4, 5, 6, 7, 8)])


class Writes(ToolCase):
    def test_bundle_write_failures_exit_6(self):
        self.copy("cube.stl", "a.stl")
        open(self.path("afile"), "w").close()
        for target in ("/dev/full", "/nonexistent/d/x.zarth", "afile/x.zarth"):
            self.expect(["-l", "a.stl", target], 6, b"", ioerror("kOpenForWriteFailed", target))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))
        self.assertEqual(self.listing(), [b"a.stl", b"afile"])

    def test_bundle_over_size_limit_keeps_old(self):
        self.copy("many_1000.stl", "m.stl")
        self.copy("cube.stl", "a.stl")
        self.expect(["-l", "a.stl", "old.zarth"], 0)
        old = self.read("old.zarth")
        self.expect(["-l", "m.stl", "old.zarth"], 6, b"", ioerror("kOpenForWriteFailed", "old.zarth"),
                    preexec=file_size_limit)
        self.assertEqual(self.read("old.zarth"), old)
        self.assertEqual(self.listing(), [b"a.stl", b"m.stl", b"old.zarth"])

    def test_unreadable_inputs_exit_7(self):
        self.copy("cube.stl", "a.stl")
        os.mkdir(self.path("adir"))
        os.mkfifo(self.path("fifo"))
        os.symlink("adir", self.path("dirlink"))
        for source in (b"missing.stl", b"adir", fixture("adir"), b"/dev/null", b"fifo", b"dirlink"):
            self.expect(["-l", "a.stl", "-r", source, "o2.zarth"], 7, b"", b"error reading STL %s\n" % source)
            self.assertFalse(os.path.exists(self.path("o2.zarth")))
        self.expect(["-l", "a.stl", "o2.zarth"], 0)
        kept = self.read("o2.zarth")
        self.expect(["-l", "missing.stl", "o2.zarth"], 7, b"", b"error reading STL missing.stl\n")
        self.assertEqual(self.read("o2.zarth"), kept)
        # A coordinate that is not a finite number: the file is no mesh.
        for name in ("nan_corner.stl", "inf_corner.stl", "nan_solid_header.stl", "nan_ascii.stl", "inf_ascii.stl"):
            self.copy(name)
            self.expect(["-l", "a.stl", "-r", name, "o2.zarth"], 7, b"", b"error reading STL %s\n" % name.encode())
            self.assertEqual(self.read("o2.zarth"), kept)
            self.expect(["-l", name, "o3.zarth"], 7, b"", b"error reading STL %s\n" % name.encode())
            self.assertFalse(os.path.exists(self.path("o3.zarth")))

    def test_stl_open_failure_exit_8(self):
        self.copy("plate.zarth", "o.zarth")
        self.expect(["--extract-left", "/nonexistent/d/L.stl", "--extract-all", "A.stl", "o.zarth"], 8, b"",
                    b"failed to open /nonexistent/d/L.stl for writing\n")
        self.assertFalse(os.path.exists(self.path("A.stl")))

    def test_stl_write_failure_exit_8(self):
        self.copy("plate.zarth", "o.zarth")
        self.expect(["--extract-all", "/dev/full", "o.zarth"], 8, b"", b"failed to write /dev/full\n")
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/full").st_mode))
        self.copy("tri.stl", "t.stl")
        self.copy("twocubes.stl", "c.stl")
        self.expect(["-l", "t.stl", "-r", "c.stl", "small_left.zarth"], 0)
        with open(self.path("A.stl"), "wb") as f:
            f.write(b"keep me\n")
        # The small left file is written first and stays; the big one fails and leaves A.stl alone.
        self.expect(["--extract-left", "L.stl", "--extract-all", "A.stl", "small_left.zarth"], 8, b"",
                    b"failed to write A.stl\n", preexec=file_size_limit)
        self.assertEqual(self.read("A.stl"), b"keep me\n")
        self.assertEqual(self.listing(), [b"A.stl", b"L.stl", b"c.stl", b"o.zarth", b"small_left.zarth", b"t.stl"])
        self.assertEqual(len(parse_ascii_stl(self.read("L.stl"), self)), 1)

    def test_names_up_to_the_folder_limit(self):
        self.assertEqual(os.pathconf(self.dir, "PC_NAME_MAX"), 255)
        self.copy("cube.stl", "a.stl")
        self.copy("cube_shifted.stl", "b.stl")
        bundles = [b"o" * 249 + b".zarth", "ö".encode() * 124 + b"a.zarth"]
        for name in bundles:
            self.assertEqual(len(name), 255)
            self.expect(["-l", "a.stl", "-r", "b.stl", name], 0)
            tooltest.zarthcheck(self.path(name), 2)
            self.expect(["--list-extruders", name], 0, b"left, right\n")
        self.assertEqual(self.listing(), sorted([b"a.stl", b"b.stl"] + bundles))
        os.remove(self.path(bundles[0]))
        os.rename(self.path(bundles[1]), self.path("o.zarth"))
        # The cut before the new file's tag falls inside a € in the right one.
        left = b"l" * 251 + b".stl"
        right = "ö€".encode() * 50 + b"r.stl"
        whole = "€".encode() * 83 + b"ab.stl"
        self.expect(["--extract-left", left, "--extract-right", right, "--extract-all", whole, "o.zarth"], 0)
        self.assertEqual(self.listing(), sorted([b"a.stl", b"b.stl", b"o.zarth", left, right, whole]))
        a = read_stl_file(fixture("cube.stl"))
        b = read_stl_file(fixture("cube_shifted.stl"))
        self.assertEqual(multiset(parse_ascii_stl(self.read(left), self)), multiset(a))
        self.assertEqual(multiset(parse_ascii_stl(self.read(right), self)), multiset(b))
        self.assertEqual(multiset(parse_ascii_stl(self.read(whole), self)), multiset(a + b))

        # One byte more: refused the way an unwritable target is, nothing left behind.
        for name in (left, right, whole):
            os.remove(self.path(name))
        too_long = b"o" * 250 + b".zarth"
        self.expect(["-l", "a.stl", too_long], 6, b"", ioerror("kOpenForWriteFailed", too_long))
        too_long = b"l" * 252 + b".stl"
        self.expect(["--extract-left", too_long, "--extract-all", whole, "o.zarth"], 8, b"",
                    b"failed to open %s for writing\n" % too_long)
        self.assertEqual(self.listing(), [b"a.stl", b"b.stl", b"o.zarth"])


class Binding(ToolCase):
    NAMES = [
        "LibZarth::Zarth::Zarth()", "LibZarth::Zarth::~Zarth()", "LibZarth::Zarth::read(",
        "LibZarth::Zarth::write(", "LibZarth::Zarth::writeStlAscii(", "LibZarth::Zarth::construction_names[",
        "LibZarth::Zarth::instances() const", "LibZarth::Zarth::addInstance(", "LibZarth::Mesh::fromFileName(",
        "LibZarth::Instance::Instance(std::shared_ptr<LibZarth::Mesh>", "LibZarth::Instance::~Instance()",
        "LibZarth::Instance::construction() const", "LibZarth::Transform::Transform()",
        "LibZarth::Construction::Construction(std::", "LibZarth::Construction::~Construction()",
        "LibZarth::IOError::formattedString[", "LibZarth::kFileFormatZarth", "typeinfo for LibZarth::IOError",
    ]

    def library_name(self):
        for line in subprocess.run(["readelf", "-d", tooltest.CONFIG["tool"]], stdout=subprocess.PIPE,
                                   check=True).stdout.decode().splitlines():
            if "(NEEDED)" in line and "libzarth" in line:
                return line.split("[")[1].rstrip("]")
        self.fail("no libzarth in NEEDED")

    def test_dynamic_section(self):
        dynamic = subprocess.run(["readelf", "-d", tooltest.CONFIG["tool"]], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        self.assertRegex(self.library_name(), r"^libzarth\.so\.\d+$")
        self.assertIn("Library runpath: [$ORIGIN]\n", dynamic)
        self.assertNotIn("(RPATH)", dynamic)
        self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\).*NOW")

    def test_imports_exactly_the_bound_names(self):
        symbols = subprocess.run(["nm", "-DC", tooltest.CONFIG["tool"]], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        ours = sorted(line[19:] for line in symbols.splitlines() if "LibZarth::" in line)
        self.assertEqual(len(ours), len(self.NAMES), "\n".join(ours))
        for prefix in self.NAMES:
            self.assertEqual(sum(1 for s in ours if s.startswith(prefix)), 1, (prefix, ours))
        library = os.path.join(os.path.dirname(tooltest.CONFIG["tool"]), self.library_name())
        defined = subprocess.run(["nm", "-DC", "--defined-only", library], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        self.assertNotIn("RectanglePacker", defined)
        self.assertIn("LibZarth::autoLayout2D(", defined)

    def test_loader_refuses_without_library(self):
        lone = self.path("T")
        shutil.copy2(tooltest.CONFIG["tool"], lone)
        code, out, err = self.run_tool("-h", tool=lone)
        self.assertEqual((code, out), (127, b""))
        self.assertIn(b"error while loading shared libraries", err)
        shutil.copy2(tooltest.CONFIG["stub"], self.path(self.library_name()))
        code, out, err = self.run_tool("-h", tool=lone)
        self.assertEqual((code, out), (127, b""))
        self.assertIn(b"undefined symbol", err)
        # A link runs the real file, which finds the library beside itself.
        os.symlink(tooltest.CONFIG["tool"], self.path("linked"))
        self.expect(["-h"], 0, tooltest.usage_text(), tool=self.path("linked"))

    def test_staged_copy(self):
        staged = os.path.join(tooltest.CONFIG["app"], "tools", "mix_tools", "Win7_32", "vorn_mix_tool")
        with open(staged, "rb") as f, open(tooltest.CONFIG["tool"], "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertTrue(os.path.exists(os.path.join(os.path.dirname(staged), self.library_name())))
        for name, source in (("t1.stl", "cube.stl"), ("t2.stl", "cube_shifted.stl"), ("t3.stl", "twocubes.stl")):
            self.copy(source, name)
        # The application's call form: one option per model, then the bundle path.
        self.expect(["-l", "t1.stl", "-r", "t2.stl", "-l", "t3.stl", "out.zarth"], 0, tool=staged)
        doc = manifest(self.path("out.zarth"))
        self.assertEqual([doc["instances"][k]["object"] for k in tooltest.instance_order(doc["instances"])],
                         ["t1.stl.stl", "t3.stl.stl", "t2.stl.stl"])


if __name__ == "__main__":
    tooltest.main({"dispatch": [Dispatch], "modes": [Modes], "malformed": [Malformed], "writes": [Writes],
                   "binding": [Binding]})
