"""The mesh-repair program over the real admesh."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stl_fixtures import binary_stl, cube_triangles, facet_count  # noqa: E402

WRAPPER = sys.argv.pop(1)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def run(args, timeout=20, env=None):
    return subprocess.run([WRAPPER] + args, capture_output=True, timeout=timeout, env=env)


def processes_mentioning(text):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if text.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


class MeshFixWrapper(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_repairs_a_cube_missing_one_facet(self):
        write(self.path("in.stl"), binary_stl(cube_triangles(20)[:-1]))
        old = os.umask(0o022)
        try:
            result = run([self.path("in.stl"), "-o", self.path("out.stl")])
        finally:
            os.umask(old)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(b"Facets added", result.stdout)
        self.assertEqual(facet_count(self.path("out.stl")), 12)
        self.assertEqual(os.stat(self.path("out.stl")).st_mode & 0o777, 0o644)
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.stl", "out.stl"])

    def test_inputs_admesh_would_misread_end_quickly(self):
        rows = {
            "zero normals": binary_stl(cube_triangles(10, zero_normals=True)),
            "one facet": binary_stl(cube_triangles(20)[:1]),
            "three facets": binary_stl(cube_triangles(20)[:3]),
        }
        for name, data in rows.items():
            with self.subTest(name):
                write(self.path("in.stl"), data)
                start = time.monotonic()
                run([self.path("in.stl"), "-o", self.path("out.stl")], timeout=10)
                self.assertLess(time.monotonic() - start, 10)
        write(self.path("in.stl"), rows["zero normals"])
        result = run([self.path("in.stl"), "-o", self.path("out.stl")], timeout=10)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual(facet_count(self.path("out.stl")), 12)

    def test_bad_arguments_print_usage(self):
        for args in ([], ["a", "b"], ["a", "-x", "b"], ["a", "-o"], ["a", "-o", "b", "c"]):
            with self.subTest(args=args):
                result = run(args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(b"usage: DaRivaRir <input.stl> -o <output.stl>", result.stderr)

    def test_failures_keep_an_existing_output(self):
        write(self.path("out.stl"), b"the previous good file")
        write(self.path("text.stl"), b"this is not a mesh\n")
        rows = (("missing", self.path("nothing.stl")), ("not an STL", self.path("text.stl")), ("a folder", self.dir))
        for name, source in rows:
            with self.subTest(name):
                result = run([source, "-o", self.path("out.stl")])
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                with open(self.path("out.stl"), "rb") as f:
                    self.assertEqual(f.read(), b"the previous good file")
                self.assertEqual(sorted(os.listdir(self.dir)), ["out.stl", "text.stl"])
        result = run([self.path("text.stl"), "-o", self.path("no/such/folder/out.stl")])
        self.assertEqual(result.returncode, 1)

    def test_awkward_paths(self):
        for name in ("-x; y.stl", "a b.stl"):
            with self.subTest(name):
                write(self.path(name), binary_stl(cube_triangles(20)))
                out = self.path("fixed " + name)
                result = subprocess.run([WRAPPER, name, "-o", "fixed " + name], cwd=self.dir,
                                        capture_output=True, timeout=20)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(facet_count(out), 12)

    def _start_with_sleeping_admesh(self):
        fake = self.path("bin")
        os.mkdir(fake)
        write(os.path.join(fake, "admesh"), b"#!/bin/sh\necho started\nsleep 30\n")
        os.chmod(os.path.join(fake, "admesh"), 0o755)
        source = self.path("marker-input.stl")
        write(source, binary_stl(cube_triangles(20)))
        env = dict(os.environ, PATH=fake + ":" + os.environ["PATH"])
        proc = subprocess.Popen([WRAPPER, source, "-o", self.path("out.stl")], stdout=subprocess.PIPE, env=env)
        self.assertEqual(proc.stdout.readline(), b"started\n")
        self.assertGreaterEqual(len(processes_mentioning(source)), 2)
        return proc, source

    def _assert_gone(self, source):
        deadline = time.monotonic() + 5
        while processes_mentioning(source) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(processes_mentioning(source), [])
        self.assertFalse(os.path.exists(self.path("out.stl")))

    def test_killed_wrapper_takes_admesh_along(self):
        proc, source = self._start_with_sleeping_admesh()
        proc.kill()
        proc.wait(5)
        proc.stdout.close()
        self._assert_gone(source)

    def test_terminated_wrapper_forwards_the_signal(self):
        proc, source = self._start_with_sleeping_admesh()
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(5), 128 + signal.SIGTERM)
        proc.stdout.close()
        self._assert_gone(source)


if __name__ == "__main__":
    unittest.main()
