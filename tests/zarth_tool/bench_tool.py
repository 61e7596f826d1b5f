#!/usr/bin/python3
"""Timings of fabrikor_zarth_tool against outside programs doing comparable work.

Usage: bench_tool.py --tool T --anchor ZARTH_BENCH --fixtures DIR [--smoke]
Add: T -l big_box.stl against zip -6 of the same bytes plus the Assimp import alone.
Extract: T --extract-all against unzip -p plus the import plus admesh writing the same
facets as ASCII. Medians of 5 runs after a warm-up. --smoke runs each command once on small
files and prints no ratios.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 1.5


def parse(argv):
    opts = {"smoke": False}
    i = 0
    while i < len(argv):
        if argv[i] == "--smoke":
            opts["smoke"] = True
            i += 1
        else:
            opts[argv[i][2:]] = argv[i + 1]
            i += 2
    return opts


def run(cmd, cwd, stdout=subprocess.DEVNULL):
    subprocess.run(cmd, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, check=True)


def timed(steps, cwd, runs, prepare=None):
    """Median wall time of running every command of steps in order, after one warm-up."""
    times = []
    for k in range(runs + (1 if runs > 1 else 0)):
        if prepare:
            prepare()
        start = time.perf_counter()
        for cmd in steps:
            run(cmd, cwd)
        elapsed = time.perf_counter() - start
        if runs == 1 or k > 0:
            times.append(elapsed)
    return statistics.median(times)


def import_anchor(anchor, path, cwd):
    """zarth_bench's own median of the Assimp import alone, in seconds."""
    out = subprocess.run([anchor, "import-anchor", path], cwd=cwd, stdout=subprocess.PIPE, check=True).stdout
    return float(out.decode().rsplit(":", 1)[1].split()[0])


def main():
    opts = parse(sys.argv[1:])
    tool, anchor, fixtures = (os.path.abspath(opts[k]) for k in ("tool", "anchor", "fixtures"))
    smoke = opts["smoke"]
    runs = 1 if smoke else 5
    work = tempfile.mkdtemp(prefix="zarth-tool-bench-")
    try:
        big = "many_1000.stl" if smoke else "big_box.stl"
        shutil.copyfile(os.path.join(fixtures, big), os.path.join(work, "big.stl"))

        def clean(*names):
            def remove():
                for name in names:
                    path = os.path.join(work, name)
                    if os.path.exists(path):
                        os.remove(path)
            return remove

        t_add = timed([[tool, "-l", "big.stl", "big.zarth"]], work, runs, clean("big.zarth"))
        t_import = import_anchor(anchor, "big.stl", work)
        a_add = timed([["zip", "-6", "-q", "anchor.zip", "big.stl"]], work, runs, clean("anchor.zip")) + t_import
        t_extract = timed([[tool, "--extract-all", "out.stl", "big.zarth"]], work, runs, clean("out.stl"))
        a_extract = timed([["unzip", "-p", "big.zarth"], ["admesh", "-c", "-a", "anchor.stl", "big.stl"]], work,
                          runs, clean("anchor.stl")) + t_import
        t_list = timed([[tool, "--list-extruders", "big.zarth"]], work, runs)
        print("assimp-only import %s: %.3f s" % (big, t_import))
        print("add %s: %.3f s, anchor zip -6 + import %.3f s" % (big, t_add, a_add))
        print("extract-all %s: %.3f s, anchor unzip -p + import + admesh -a %.3f s" % (big, t_extract, a_extract))
        print("list-extruders: %.3f s" % t_list)
        for name in (["many_1000.stl"] if smoke else ["many_1000.stl", "many_8000.stl"]):
            shutil.copyfile(os.path.join(fixtures, name), os.path.join(work, name))
            t = timed([[tool, "-l", name, "many.zarth"]], work, runs, clean("many.zarth"))
            print("add %s: %.3f s" % (name, t))
        if smoke:
            print("bundle-tool smoke: all commands ran")
            return 0
        ratios = {"add": t_add / a_add, "extract": t_extract / a_extract}
        for name, ratio in ratios.items():
            print("%s: %.2f x anchor (goal <= %.1f) %s" % (name, ratio, GOAL, "PASS" if ratio <= GOAL else "MISS"))
        worst = max(ratios.values())
        print("bundle-tool: %.2f x zip+assimp-only (goal <= %.1f)" % (worst, GOAL))
        return 0 if worst <= GOAL else 1
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    sys.exit(main())
