#!/usr/bin/env python3
"""The map files of koordel-batch as GDAL reads them, GDAL being what QGIS reads them by:
ogrinfo finds the layer, every point and its name (Cyrillic from UTF-8 and from
Windows-1251 catalogues), and the GeoPackage's system; ogr2ogr, taking the GeoPackage's
own definition to WGS 84, puts the points where Koordel's WGS 84 CSV does.

  check_map_readers.py KOORDEL_BATCH [RUNNER...]

RUNNER is what runs the program (wine for koordel-batch.exe); the readers are the
host's. Exits 77 (skipped) where ogrinfo is not installed."""
import os
import shutil
import subprocess
import sys
import tempfile

if shutil.which("ogrinfo") is None or shutil.which("ogr2ogr") is None:
    print("ogrinfo is not installed (Debian: gdal-bin)")
    sys.exit(77)

program = sys.argv[2:] + [sys.argv[1]]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def batch(*args, cwd):
    r = subprocess.run(program + list(args), cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       stdin=subprocess.DEVNULL, env=dict(os.environ, WINEDEBUG="-all"))
    if r.returncode != 0:
        raise SystemExit("koordel-batch %s failed: %s" % (" ".join(args), r.stderr.decode("utf-8", "replace")))
    return r.stdout


def ogrinfo(path):
    r = subprocess.run(["ogrinfo", "-ro", "-al", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return r.stdout.decode("utf-8")


def names_in(info, field):
    prefix = "  %s (String) = " % field
    return [line[len(prefix):] for line in info.splitlines() if line.startswith(prefix)]


def count_of(info):
    return [int(line.split(":")[1]) for line in info.splitlines() if line.startswith("Feature Count:")]


# Raw catalogues in the city system: the built-in test list, and Cyrillic names in
# UTF-8 and in Windows-1251 (5 bytes in UTF-8, so that ordering keeps them whole).
test_list = (b"4\r\n    pp1111 116392.604   -3861.314 218.761\r\n  vrt_1234 117656.262   -3933.068 217.119\r\n"
             b"ctpp_321 117954.046   -3081.364 217.107\r\n     123 117374.396   -3271.661 217.114\r\n")
cyrillic = ["Рп1", "Ъ№7", "жд2", "Ёлка"]
def catalogue(encoding):
    lines = ["4"] + ["%s %.3f %.3f %.3f" % (n, 116392.604 + 400 * i, -3861.314 + 250 * i, 218.0 + i)
                     for i, n in enumerate(cyrillic)]
    return ("\r\n".join(lines) + "\r\n").encode(encoding)

with tempfile.TemporaryDirectory() as work:
    cases = [("TEST_CKChel.txt", test_list, ["pp1111", "vrt_1234", "ctpp_321", "123"]),
             ("utf8_CKChel.txt", catalogue("utf-8"), cyrillic),
             ("cp1251_CKChel.txt", catalogue("cp1251"), cyrillic)]
    for name, data, names in cases:
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
        msk = name.replace("_CKChel.txt", "_MCK742.txt")
        with open(os.path.join(work, msk), "wb") as f:
            f.write(batch("convert", "--to", "msk", name, cwd=work))
        ordered = name.replace(".txt", ".ordered_CKChel.txt")
        with open(os.path.join(work, ordered), "wb") as f:
            f.write(batch("order", name, cwd=work))
        for source, system in [(msk, "MSK 74 zone 2"), (ordered, "Chelyabinsk city system")]:
            wgs84 = batch("export", "--as", "csv", "--wgs84", source, cwd=work).decode("utf-8-sig").splitlines()[1:]
            ours = [tuple(float(v) for v in line.split(";")[1:3]) for line in wgs84]
            for kind, field, features in [("kml", "Name", len(names) + 1), ("geojson", "name", len(names)),
                                          ("gpkg", "name", len(names))]:
                path = os.path.join(work, "%s.%s" % (source, kind))
                with open(path, "wb") as f:
                    f.write(batch("export", "--as", kind, source, cwd=work))
                info = ogrinfo(path)
                what = "%s of %s" % (kind, source)
                check(count_of(info) == [features], "%s: feature count %s, not %d" % (what, count_of(info), features))
                got = names_in(info, field)
                expected = names + ["Контур"] if kind == "kml" else names
                check(got == expected, "%s: names %s, not %s" % (what, got, expected))
                if kind == "gpkg":
                    check("Layer name: points" in info, what + ": no layer 'points'")
                    check(system in info, "%s: the system is not %s" % (what, system))
                    # GDAL takes the file's definition to WGS 84 (x longitude, y latitude).
                    r = subprocess.run(["ogr2ogr", "-f", "CSV", "/vsistdout/", path, "-t_srs", "EPSG:4326",
                                        "-lco", "GEOMETRY=AS_XY"], stdout=subprocess.PIPE, check=True)
                    rows = r.stdout.decode("utf-8").splitlines()[1:]
                    theirs = [tuple(float(v) for v in row.split(",")[:2]) for row in rows]
                    worst = max(max(abs(t[1] - o[0]), abs(t[0] - o[1])) for t, o in zip(theirs, ours))
                    check(len(theirs) == len(ours) and worst < 2e-8,
                          "%s: GDAL puts the points %.1e degrees from Koordel's CSV" % (what, worst))
                    print("%s: GDAL's reprojection and Koordel's CSV differ by %.1e degrees at most" % (what, worst))

if failures:
    print("%d check(s) failed" % len(failures))
    sys.exit(1)
print("GDAL reads every map file as written")
