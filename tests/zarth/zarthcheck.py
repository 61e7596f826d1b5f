#!/usr/bin/python3
"""Checks a bundle file as the bundle library writes it.

Usage: zarthcheck.py BUNDLE [--instances N]   (exit 0 and "zarthcheck: OK" when it conforms)
As a module: check(path, instances=None) raises AssertionError with the first deviation.
"""
import datetime
import json
import re
import struct
import subprocess
import sys
import zipfile

NAMESPACE_PATH = "/ns/zarth.0.1.1.1"
COMMENT = b"Fabrikor Zarth file"
HEADER = b"libzarth_export" + b"\0" * 65
TOP_KEYS = {"namespace", "attribution", "objects", "transformations", "instances", "constructions"}


def raw_name(info):
    # Without the UTF-8 flag zipfile decodes names as cp437; this gives back the bytes.
    if info.flag_bits & 0x800:
        return info.filename.encode("utf-8")
    return info.filename.encode("cp437")


def check_normals(name, data):
    assert data[:80] == HEADER, "%s: header %r" % (name, data[:80])
    (count,) = struct.unpack_from("<I", data, 80)
    assert len(data) == 84 + 50 * count, "%s: %d bytes for %d facets" % (name, len(data), count)
    for i in range(count):
        values = struct.unpack_from("<12fH", data, 84 + 50 * i)
        n, a, b, c = values[0:3], values[3:6], values[6:9], values[9:12]
        assert values[12] == 0, "%s: facet %d attribute" % (name, i)
        u = [c[k] - b[k] for k in range(3)]
        v = [a[k] - b[k] for k in range(3)]
        x = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        length = sum(e * e for e in x) ** 0.5
        if length > 1.1920929e-7:
            x = [e / length for e in x]
        assert all(abs(x[k] - n[k]) <= 1e-6 for k in range(3)), "%s: facet %d normal %r, expected %r" % (name, i, n, x)
    return count


def check_layout(text):
    for line in text.splitlines():
        indent = len(line) - len(line.lstrip(" "))
        assert indent % 3 == 0, "manifest indent of %d: %r" % (indent, line)
        if line.strip().startswith('"') and ":" in line:
            assert re.match(r'^ *"(?:[^"\\]|\\.)*" : ', line), "manifest member without ' : ': %r" % line


def check(path, instances=None):
    with zipfile.ZipFile(path) as z:
        assert z.comment == COMMENT, "archive comment %r" % z.comment
        infos = z.infolist()
        names = [raw_name(i) for i in infos]
        assert names == sorted(names), "entries not in byte order: %r" % names
        assert len(set(names)) == len(names), "duplicate entries"
        now = datetime.datetime.now()
        for info in infos:
            assert info.compress_type == zipfile.ZIP_DEFLATED, "%r: method %d" % (info.filename, info.compress_type)
            assert info.internal_attr in (0, 1), "%r: internal attribute %d" % (info.filename, info.internal_attr)
            assert info.external_attr == 0, "%r: external attribute" % info.filename
            assert info.extra == b"", "%r: extra field" % info.filename
            assert info.comment == b"", "%r: entry comment" % info.filename
            assert info.flag_bits & 1 == 0, "%r: encrypted" % info.filename
            assert len(raw_name(info)) <= 1023, "%r: name too long" % info.filename
            stamp = datetime.datetime(*info.date_time)
            assert abs((now - stamp).total_seconds()) <= 120, "%r: time %s" % (info.filename, stamp)
        assert b"manifest.json" in names, "no manifest.json"
        text = z.read("manifest.json").decode("utf-8")
        check_layout(text)
        doc = json.loads(text)
        assert set(doc) == TOP_KEYS, "top-level keys %r" % sorted(doc)
        assert doc["namespace"].endswith(NAMESPACE_PATH), "namespace %r" % doc["namespace"]
        assert doc["attribution"] == {"author": "Unknown", "license": "Unknown"}
        meshes = {raw_name(i): i for i in infos if raw_name(i) != b"manifest.json"}
        inst = doc["instances"]
        if not inst:
            assert inst is None and doc["objects"] is None and doc["transformations"] is None \
                and doc["constructions"] is None, "an empty bundle has null members"
            assert not meshes, "mesh entries without instances"
            count = 0
        else:
            count = len(inst)
            assert set(inst) == {"instance%d" % i for i in range(1, count + 1)}, "instance names %r" % sorted(inst)
            objects = {k.encode("utf-8") for k in doc["objects"]}
            assert objects == set(meshes), "objects %r, entries %r" % (sorted(objects), sorted(meshes))
            used = set()
            for i in range(1, count + 1):
                v = inst["instance%d" % i]
                assert set(v) == {"object", "scale", "xform", "construction"}, "instance%d members %r" % (i, v)
                assert v["scale"] == "mm" and v["xform"] == "transform%d" % i
                assert v["object"].encode("utf-8") in meshes, "instance%d names a missing entry" % i
                assert v["construction"] in doc["constructions"]
                used.add(v["construction"])
                m = doc["transformations"]["transform%d" % i]["matrix"]
                assert len(m) == 4 and all(len(r) == 4 for r in m), "transform%d shape" % i
                assert m[3] == [0, 0, 0, 1], "transform%d bottom row %r" % (i, m[3])
            assert used == set(doc["constructions"]), "constructions %r" % sorted(doc["constructions"])
            assert set(doc["transformations"]) == {"transform%d" % i for i in range(1, count + 1)}
            for name, info in meshes.items():
                check_normals(name, z.read(info))
        if instances is not None:
            assert count == instances, "%d instances, expected %d" % (count, instances)
    result = subprocess.run(["unzip", "-t", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    assert "No errors detected" in result.stdout, result.stdout


def main():
    args = sys.argv[1:]
    instances = None
    if "--instances" in args:
        k = args.index("--instances")
        instances = int(args[k + 1])
        del args[k:k + 2]
    try:
        check(args[0], instances)
    except AssertionError as e:
        print("zarthcheck: FAIL: %s" % e)
        return 1
    print("zarthcheck: OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
