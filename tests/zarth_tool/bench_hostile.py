#!/usr/bin/python3
"""The bundle tool on hostile bundles (written by tests/zarth/gen_hostile.py, kept in --fixtures).

Usage: bench_hostile.py --tool T --fixtures DIR memory|meshes
memory: peak resident memory of --extract-all on one entry of 2,047 MiB of zeros, against the
  entry's size (goal: at most 1.25 x the entry + 300 MB); the bundle of 8 million copies of one
  triangle is measured beside it.
meshes: --list-extruders on bundles of 5,000 to 100,000 distinct one-triangle meshes; the
  anchor is the time of a quarter of the meshes (goal: 4 x the meshes at most 6 x the time),
  and 100,000 meshes take under 10 s.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "..", "zarth", "gen_hostile.py")
MIB = 1 << 20
MB = 1000 * 1000


def parse(argv):
    opts, rest, i = {}, [], 0
    while i < len(argv):
        if argv[i].startswith("--"):
            opts[argv[i][2:]] = argv[i + 1]
            i += 2
        else:
            rest.append(argv[i])
            i += 1
    return opts, rest


def fixture(folder, name, kind, number):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        subprocess.run([sys.executable, GEN, path + ".part", kind, str(number)], check=True)
        os.rename(path + ".part", path)
    return path


def peak_run(args, cwd):
    """(seconds, peak resident bytes) of one run; fails on a non-zero exit."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        pid = os.posix_spawn(args[0], args, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                                           (os.POSIX_SPAWN_OPEN, 2, os.path.join(cwd, "err.txt"),
                                            os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)])
        _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed: %s" % (" ".join(args), open(os.path.join(cwd, "err.txt")).read()))
    return elapsed, usage.ru_maxrss * 1024


def memory(tool, fixtures, work):
    zeros = fixture(fixtures, "zeros_2047mib.zarth", "zeros", 2047)
    copies = fixture(fixtures, "copies_8m.zarth", "copies", 8000000)
    out = os.path.join(work, "out.stl")
    t, copies_peak = peak_run([tool, "--extract-all", out, copies], work)
    copies_entry = 84 + 50 * 8000000
    print("8,000,000 copies of one triangle (entry %.0f MB, bundle %.1f MB): peak %.0f MB (%.2f x entry), %.1f s"
          % (copies_entry / MB, os.path.getsize(copies) / MB, copies_peak / MB, copies_peak / copies_entry, t))
    os.remove(out)
    t, zeros_peak = peak_run([tool, "--extract-all", out, zeros], work)
    entry = 2047 * MIB
    print("2,047 MiB of zeros (entry %.0f MB, bundle %.1f MB): peak %.0f MB, %.1f s"
          % (entry / MB, os.path.getsize(zeros) / MB, zeros_peak / MB, t))
    goal = 1.25 + 300 * MB / entry
    ratio = zeros_peak / entry
    print("bundle-memory: %.2f x entry size (goal <= %.2f)" % (ratio, goal))
    return 0 if ratio <= goal else 1


def meshes(tool, fixtures, work):
    times = {}
    for count in (5000, 20000, 25000, 100000):
        bundle = fixture(fixtures, "distinct_%d.zarth" % count, "distinct", count)
        runs = 3 if count < 100000 else 1
        times[count] = sorted(peak_run([tool, "--list-extruders", bundle], work)[0] for _ in range(runs))[runs // 2]
        print("%d distinct meshes (%.1f MB): %.2f s" % (count, os.path.getsize(bundle) / MB, times[count]))
    low, high = times[20000] / times[5000], times[100000] / times[25000]
    print("4 x the meshes: %.2f x the time from 5,000, %.2f x from 25,000" % (low, high))
    print("100,000 meshes in %.2f s (goal < 10 s)" % times[100000])
    ratio = max(low, high)
    print("bundle-many-meshes: %.2f x time of a quarter of the meshes (goal <= 6)" % ratio)
    return 0 if ratio <= 6 and times[100000] < 10 else 1


def main():
    opts, rest = parse(sys.argv[1:])
    tool = os.path.abspath(opts["tool"])
    fixtures = os.path.abspath(opts["fixtures"])
    os.makedirs(fixtures, exist_ok=True)
    work = tempfile.mkdtemp(prefix="zarth-hostile-bench-")
    try:
        return {"memory": memory, "meshes": meshes}[rest[0]](tool, fixtures, work)
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    sys.exit(main())
