"""Reads the documents of a plot with real readers: Python's csv module with a Russian
decimal comma for the catalogue's CSV, openpyxl for its workbook, and xml.etree for the
scheme, whose drawing is measured against its scale.

Usage: check_documents.py PATH_TO_KOORDEL_BATCH
Run with Debian's /usr/bin/python3, which has python3-openpyxl.
"""

import csv
import io
import math
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

try:
    import openpyxl
except ImportError:
    sys.exit("check_documents: openpyxl is missing; run with /usr/bin/python3 (python3-openpyxl)")

BATCH = sys.argv[1]
SVG = "{http://www.w3.org/2000/svg}"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL: {what}", file=sys.stderr)


def run(args, folder, stdin=None):
    done = subprocess.run([BATCH] + args, cwd=folder, input=stdin, capture_output=True)
    check(done.returncode == 0, f"koordel-batch {' '.join(args)}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def comma_number(text):
    """A number as a Russian spreadsheet reads it: a decimal comma, no other mark."""
    check(re.fullmatch(r"-?\d+(,\d+)?", text) is not None, f"{text!r} is no number with a decimal comma")
    return float(text.replace(",", "."))


# The test list in MSK 74-2 (the worked example of the city-to-MSK direction), and what
# its catalogue says of it: the side from each point to the next, the perimeter, the
# area, worked out here from the list's coordinates.
LIST = (
    "4\r\n"
    "  pp1111    593182.380   2325776.490   218.761\r\n"
    "vrt_1234    594445.470   2325696.300   217.119\r\n"
    "ctpp_321    594748.920   2326545.950   217.107\r\n"
    "     123    594168.040   2326359.540   217.114\r\n"
)
POINTS = [(line[:8].strip(), float(line[8:22]), float(line[22:36])) for line in LIST.split("\r\n")[1:] if line]


def side(a, b):
    dx, dy = b[1] - a[1], b[2] - a[2]
    seconds = round(math.degrees(math.atan2(dy, dx)) % 360 * 3600) % (360 * 3600)
    return math.hypot(dx, dy), f"{seconds // 3600}°{seconds // 60 % 60:02d}′{seconds % 60:02d}″"


SIDES = [side(POINTS[i], POINTS[(i + 1) % len(POINTS)]) for i in range(len(POINTS))]
PERIMETER = sum(length for length, _ in SIDES)
AREA = abs(sum(POINTS[i][1] * POINTS[(i + 1) % 4][2] - POINTS[(i + 1) % 4][1] * POINTS[i][2] for i in range(4))) / 2
NAME = "TEST_CKChel.txt_MCK742.txt"


def check_csv(folder):
    data = run(["export", "--as", "catalogue-csv", NAME], folder)
    check(data.startswith(b"\xef\xbb\xbf"), "the CSV has no byte order mark")
    rows = list(csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""), delimiter=";"))
    check(rows[0] == ["Перечень координат характерных точек"], f"CSV title {rows[0]}")
    check(rows[1] == ["Файл", NAME] and rows[2] == ["Система координат", "МСК-74, зона 2"], f"CSV head {rows[1:3]}")
    check(rows[4] == ["Номер точки", "X", "Y", "От точки до точки", "Длина, м", "Дирекционный угол"], f"CSV columns {rows[4]}")
    table = rows[5:10]
    for i, (name, x, y) in enumerate(POINTS):
        row = table[i]
        nxt = POINTS[(i + 1) % 4][0]
        check(row[0] == name and abs(comma_number(row[1]) - x) <= 0.005 and abs(comma_number(row[2]) - y) <= 0.005,
              f"CSV row {row}")
        check(row[3] == f"{name} – {nxt}", f"CSV side {row[3]}")
        check(abs(comma_number(row[4]) - SIDES[i][0]) <= 0.005 and row[5] == SIDES[i][1], f"CSV side {row[4:]}")
    check(table[4][:3] == [POINTS[0][0], "593182,38", "2325776,49"] and table[4][3:] == ["", "", ""],
          f"CSV closing row {table[4]}")
    check(rows[11][0] == "Периметр, м" and abs(comma_number(rows[11][1]) - PERIMETER) <= 0.005, f"CSV perimeter {rows[11]}")
    check(rows[12] == ["Площадь, м²", str(round(AREA))], f"CSV area {rows[12]} against {AREA}")


def check_workbook(folder):
    book_bytes = run(["export", "--as", "catalogue-xlsx", NAME], folder)
    path = Path(folder) / "catalogue.xlsx"
    path.write_bytes(book_bytes)
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = [[c.value for c in row] for row in sheet.iter_rows()]
    check(rows[4] == ["Номер точки", "X", "Y", "От точки до точки", "Длина, м", "Дирекционный угол"], f"sheet columns {rows[4]}")
    for i, (name, x, y) in enumerate(POINTS):
        row = rows[5 + i]
        check(isinstance(row[0], str) and row[0] == name, f"sheet name {row[0]!r}")
        check(isinstance(row[1], float) and abs(row[1] - x) <= 0.005, f"sheet X {row[1]!r}")
        check(isinstance(row[2], float) and abs(row[2] - y) <= 0.005, f"sheet Y {row[2]!r}")
        check(isinstance(row[4], float) and abs(row[4] - SIDES[i][0]) <= 0.005, f"sheet length {row[4]!r}")
        check(row[5] == SIDES[i][1], f"sheet bearing {row[5]!r}")
        check(sheet.cell(6 + i, 2).number_format == "0.00", f"sheet X format {sheet.cell(6 + i, 2).number_format}")
    check(rows[11][0] == "Периметр, м" and isinstance(rows[11][1], float) and abs(rows[11][1] - PERIMETER) <= 0.005,
          f"sheet perimeter {rows[11]}")
    check(rows[12][0] == "Площадь, м²" and rows[12][1] == round(AREA), f"sheet area {rows[12]}")


def number(text):
    return float(text)


def check_scheme(svg_bytes, names, what):
    try:
        root = ET.fromstring(svg_bytes)
    except ET.ParseError as e:
        check(False, f"{what}: no XML: {e}")
        return None
    check(svg_bytes.startswith(b'<?xml version="1.0" encoding="UTF-8"'), f"{what}: no XML declaration")
    check(root.tag == SVG + "svg" and root.get("version") == "1.1", f"{what}: root {root.tag} {root.get('version')}")
    width, height = root.get("width"), root.get("height")
    check((width, height) in (("297.000mm", "210.000mm"), ("210.000mm", "297.000mm")), f"{what}: sheet {width} {height}")
    check(root.get("viewBox") == f"0 0 {width[:-2]} {height[:-2]}", f"{what}: viewBox {root.get('viewBox')}")
    texts = {t.get("id"): "".join(t.itertext()) for t in root.iter(SVG + "text") if t.get("id")}
    shown = ["".join(t.itertext()) for t in root.iter(SVG + "text") if t.get("class") == "point-name"]
    check(shown == names, f"{what}: the names {shown}, not {names}")
    scale = re.fullmatch(r"Масштаб 1:(\d+)", texts.get("scale", ""))
    check(scale is not None, f"{what}: no scale in {texts.get('scale')!r}")
    if not scale:
        return None
    denominator = int(scale.group(1))
    check(re.fullmatch(r"[125]0*", scale.group(1)) is not None, f"{what}: 1:{denominator} is no round scale")
    bar = next(e for e in root.iter(SVG + "line") if e.get("id") == "scale-line")
    drawn = number(bar.get("x2")) - number(bar.get("x1"))
    label = re.fullmatch(r"(\d+) м", texts.get("scale-length", ""))
    check(label is not None, f"{what}: the bar's label {texts.get('scale-length')!r}")
    if label:
        metres = int(label.group(1))
        check(math.isclose(drawn * denominator / 1000, metres, rel_tol=1e-9), f"{what}: a bar of {drawn} mm at 1:{denominator} is no {metres} m")
        check(re.fullmatch(r"[125]0*", label.group(1)) is not None, f"{what}: {metres} m is no round length")
    check(texts.get("system", "").startswith("Система координат: "), f"{what}: the system {texts.get('system')!r}")
    check(any(g.get("id") == "north" for g in root.iter(SVG + "g")), f"{what}: no north arrow")
    return root, denominator


def check_test_list_scheme(folder):
    svg = run(["export", "--as", "scheme", NAME], folder)
    checked = check_scheme(svg, [p[0] for p in POINTS], "the test list's scheme")
    if not checked:
        return
    root, denominator = checked
    circles = [(number(c.get("cx")), number(c.get("cy"))) for c in root.iter(SVG + "circle")]
    check(len(circles) == len(POINTS), f"{len(circles)} points drawn")
    # Every distance on the sheet is the distance on the ground at the scale, north up.
    for i in range(len(POINTS)):
        for j in range(i + 1, len(POINTS)):
            a, b = POINTS[i], POINTS[j]
            (ax, ay), (bx, by) = circles[i], circles[j]
            ground = math.hypot(b[1] - a[1], b[2] - a[2])
            sheet = math.hypot(bx - ax, by - ay) * denominator / 1000
            check(abs(ground - sheet) <= 0.002 * denominator / 1000 + 1e-6, f"{a[0]}-{b[0]}: {sheet} m drawn, {ground} m")
            check((b[1] > a[1]) == (by < ay), f"{a[0]}-{b[0]}: north is not up")
            check((b[2] > a[2]) == (bx > ax), f"{a[0]}-{b[0]}: east is not to the right")
    lengths = ["".join(t.itertext()) for t in root.iter(SVG + "text") if t.get("class") == "side-length"]
    check(lengths == [f"{length:.2f}".replace(".", ",") for length, _ in SIDES], f"the lengths drawn {lengths}")


def check_names_in_xml(folder):
    # Names that XML must escape, Cyrillic in UTF-8, and a list in Windows-1251, whose
    # names the drawing shows as the letters they are there.
    raw = "4\r\na&b 116392.604 -3861.314 1\r\n<c> 117656.262 -3933.068 2\r\na\"b' 117954.046 -3081.364 3\r\nЖук 117374.396 -3271.661 4\r\n"
    (Path(folder) / "names.txt").write_bytes(raw.encode("utf-8"))
    ordered = run(["order", "names.txt"], folder)
    svg = run(["export", "--as", "scheme", "--from", "city", "-"], folder, stdin=ordered)
    check_scheme(svg, ["a&b", "<c>", '"a""b\'"', "Жук"], "escaped names")
    cp1251 = b"2\r\n\xd2\xee\xf7\xea\xe0 116392.604 -3861.314 1\r\n\xb91 117656.262 -3933.068 2\r\n"
    ordered = run(["order"], folder, stdin=cp1251)
    svg = run(["export", "--as", "scheme", "--open", "-"], folder, stdin=ordered)
    check_scheme(svg, ["Точка", "№1"], "Windows-1251 names")


with tempfile.TemporaryDirectory() as folder:
    (Path(folder) / NAME).write_bytes(LIST.encode("ascii"))
    check_csv(folder)
    check_workbook(folder)
    check_test_list_scheme(folder)
    check_names_in_xml(folder)

print(f"{'no' if not failures else len(failures)} failures")
sys.exit(1 if failures else 0)
