"""Reads the files that export_sample writes with real readers: ezdxf for the DXF
drawings, Python's csv module for the CSV files.

Usage: check_readers.py PATH_TO_EXPORT_SAMPLE
Run with Debian's /usr/bin/python3, which has python3-ezdxf.
"""

import csv
import math
import subprocess
import sys
import tempfile
from pathlib import Path

try:
    import ezdxf
except ImportError:
    sys.exit("check_readers: ezdxf is missing; run with /usr/bin/python3 (python3-ezdxf)")


def points_of(path):
    """The points of the list that export_sample writes beside its exports, as
    (name field, X, Y, Z): the name field is the first 8 bytes of a line (UTF-8 names
    included, which ordering cuts between letters), the three numbers follow it."""
    points = []
    for line in path.read_bytes().split(b"\r\n")[1:]:
        if line:
            x, y, z = (float(v) for v in line[8:].split())
            points.append((line[:8].decode("utf-8"), x, y, z))
    return points


passed = 0
failures = []


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print(f"FAIL: {what}", file=sys.stderr)


def close(a, b):
    return math.isclose(a, b, rel_tol=0.0, abs_tol=1e-9)


def same_point(vec, x, y, z=0.0):
    return close(vec[0], x) and close(vec[1], y) and close(vec[2], z)


def check_dxf(path, points):
    name = path.name
    try:
        doc = ezdxf.readfile(str(path))
    except Exception as e:  # any read error is a failed check, not a crash
        check(False, f"{name}: ezdxf cannot read it: {e!r}")
        return
    check(doc.dxfversion == "AC1009", f"{name}: dxfversion {doc.dxfversion!r}, want 'AC1009'")

    auditor = doc.audit()
    check(not auditor.has_errors,
          f"{name}: auditor errors: {[str(e.message) for e in auditor.errors]}")

    block = doc.blocks.get("b503")
    check(block is not None, f"{name}: no block 'b503'")
    if block is not None:
        entities = list(block)
        check([e.dxftype() for e in entities] == ["CIRCLE"],
              f"{name}: block b503 holds {[e.dxftype() for e in entities]}, want one CIRCLE")
        if entities and entities[0].dxftype() == "CIRCLE":
            circle = entities[0]
            check(close(circle.dxf.radius, 0.3), f"{name}: circle radius {circle.dxf.radius}, want 0.3")
            check(same_point(circle.dxf.center, 0.0, 0.0),
                  f"{name}: circle centre {tuple(circle.dxf.center)}, want (0, 0, 0)")

    msp = doc.modelspace()
    kinds = [e.dxftype() for e in msp]
    want_kinds = ["INSERT"] * len(points) + ["TEXT"] * len(points)
    check(kinds == want_kinds, f"{name}: modelspace holds {kinds}, want {want_kinds}")

    inserts = list(msp.query("INSERT"))
    texts = list(msp.query("TEXT"))
    for i, (field, x, y, _z) in enumerate(points):
        # The drawing's x is the list's Y, its y the list's X.
        if i < len(inserts):
            e = inserts[i]
            check(e.dxf.layer == "Points", f"{name}: insert {i + 1} on layer {e.dxf.layer!r}")
            check(e.dxf.name == "b503", f"{name}: insert {i + 1} of block {e.dxf.name!r}")
            check(same_point(e.dxf.insert, y, x),
                  f"{name}: insert {i + 1} at {tuple(e.dxf.insert)}, want ({y}, {x}, 0)")
        else:
            check(False, f"{name}: no insert for point {i + 1}")
        if i < len(texts):
            e = texts[i]
            want_text = " " + field.strip()
            got_text = ezdxf.decode_dxf_unicode(e.dxf.text)
            check(e.dxf.layer == "PointsName", f"{name}: text {i + 1} on layer {e.dxf.layer!r}")
            check(got_text == want_text, f"{name}: text {i + 1} is {got_text!r}, want {want_text!r}")
            check(close(e.dxf.height, 0.98), f"{name}: text {i + 1} height {e.dxf.height}, want 0.98")
            check(same_point(e.dxf.insert, y, x),
                  f"{name}: text {i + 1} at {tuple(e.dxf.insert)}, want ({y}, {x}, 0)")
        else:
            check(False, f"{name}: no text for point {i + 1}")


def check_csv(path, points):
    name = path.name
    raw = path.read_bytes()
    lines = raw.split(b"\r\n")
    check(lines[-1] == b"" and all(b"\n" not in l and b"\r" not in l for l in lines),
          f"{name}: not every line ends with CR LF")

    with path.open(newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=";"))
    check(len(rows) == len(points) + 1, f"{name}: {len(rows)} rows, want {len(points) + 1}")
    if not rows:
        return
    check(rows[0] == [str(len(points))], f"{name}: line 1 is {rows[0]!r}, want [{str(len(points))!r}]")
    for i, (row, (field, x, y, z)) in enumerate(zip(rows[1:], points), start=2):
        if len(row) != 4:
            check(False, f"{name}: line {i} has {len(row)} fields, want 4: {row!r}")
            continue
        check(row[0] == field, f"{name}: line {i} name {row[0]!r}, want {field!r}")
        try:
            values = [float(v) for v in row[1:]]
        except ValueError:
            check(False, f"{name}: line {i} fields 2-4 are not numbers: {row[1:]!r}")
            continue
        check(all(close(a, b) for a, b in zip(values, (x, y, z))),
              f"{name}: line {i} numbers {values}, want {[x, y, z]}")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_readers.py PATH_TO_EXPORT_SAMPLE")
    with tempfile.TemporaryDirectory(prefix="koordel_export_") as folder:
        run = subprocess.run([sys.argv[1], folder], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"check_readers: export_sample failed ({run.returncode}): {run.stderr.strip()}")
        out = Path(folder)
        for stem, count in (("ordered", 4), ("converted", 4), ("utf8", 3)):
            listed = out / (stem + ".txt")
            if not listed.is_file():
                check(False, f"{listed.name}: not written")
                continue
            points = points_of(listed)
            check(len(points) == count, f"{listed.name}: {len(points)} points, want {count}")
            for suffix, checker in ((".dxf", check_dxf), (".csv", check_csv)):
                path = out / (stem + suffix)
                if not path.is_file():
                    check(False, f"{path.name}: not written")
                    continue
                checker(path, points)
    print(f"check_readers: {passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
