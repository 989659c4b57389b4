"""The installed tree as a desktop uses it: `cmake --install BUILD --prefix` a scratch
folder, then every file where the desktop, man and bash look for it, in a form they take.

Usage: check_install.py BUILD_DIR WITH_WINDOW (1 or 0)
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile

build, with_window = sys.argv[1], sys.argv[2] == "1"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


ICON_SIZES = (16, 32, 48, 64, 128, 256)

with tempfile.TemporaryDirectory(prefix="koordel-install-") as prefix:
    done = run(["cmake", "--install", build, "--prefix", prefix])
    if done.returncode != 0:
        sys.exit("cmake --install failed:\n" + done.stdout + done.stderr)

    found = sorted(os.path.relpath(os.path.join(d, f), prefix) for d, _, fs in os.walk(prefix) for f in fs)
    expected = [
        "bin/koordel-batch",
        "share/bash-completion/completions/koordel-batch",
        "share/man/man1/koordel-batch.1.gz",
    ]
    if with_window:
        expected += ["bin/koordel", "share/applications/koordel.desktop",
                     "share/icons/hicolor/scalable/apps/koordel.svg"]
        expected += [f"share/icons/hicolor/{n}x{n}/apps/koordel.png" for n in ICON_SIZES]
    check(found == sorted(expected), f"installed files:\n  {found}\nexpected:\n  {sorted(expected)}")

    for program in ("koordel-batch", "koordel") if with_window else ("koordel-batch",):
        path = os.path.join(prefix, "bin", program)
        check(os.access(path, os.X_OK), f"{program} is not executable")
    version = run([os.path.join(prefix, "bin", "koordel-batch"), "-V"])
    check(version.returncode == 0 and version.stdout.startswith("koordel-batch "),
          f"the installed koordel-batch -V: {version.returncode} {version.stdout!r} {version.stderr!r}")

    if with_window:
        # As a terminal without a display runs it.
        bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        version = run([os.path.join(prefix, "bin", "koordel"), "--version"], env=bare)
        check(version.returncode == 0 and version.stdout == "koordel 1.12\n",
              f"the installed koordel --version: {version.returncode} {version.stdout!r} {version.stderr!r}")
        desktop = os.path.join(prefix, "share/applications/koordel.desktop")
        valid = run(["desktop-file-validate", desktop])
        check(valid.returncode == 0 and valid.stdout == "", "desktop-file-validate: " + valid.stdout + valid.stderr)
        entry = dict(line.rstrip("\n").split("=", 1) for line in open(desktop, encoding="utf-8") if "=" in line)
        check(entry.get("Exec", "").split()[0] == "koordel", "the desktop file starts " + entry.get("Exec", ""))
        # "Open with Koordel" hands the window the file, one file a window.
        check(entry.get("Exec", "").split()[1:] == ["%f"], "the desktop file passes no file: " + entry.get("Exec", ""))
        check(entry.get("Icon") == "koordel", "the desktop file's icon is " + entry.get("Icon", ""))
        # Each PNG is the size of the folder that the icon theme looks it up in.
        for n in ICON_SIZES:
            with open(os.path.join(prefix, f"share/icons/hicolor/{n}x{n}/apps/koordel.png"), "rb") as png:
                head = png.read(24)
            check(head[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", head[16:24]) == (n, n),
                  f"the {n}x{n} icon is no PNG of that size")

    # The manual page renders without a warning.
    with gzip.open(os.path.join(prefix, "share/man/man1/koordel-batch.1.gz"), "rb") as page:
        roff = page.read()
    for device in ("utf8", "ascii"):
        shown = subprocess.run(["groff", "-man", "-T" + device, "-ww"], input=roff, capture_output=True)
        check(shown.returncode == 0 and shown.stderr == b"" and b"koordel-batch road" in shown.stdout,
              f"groff -T{device}: {shown.stderr.decode(errors='replace')}")

    # The completion, as bash calls it: the words so far, the last one being completed.
    completion = os.path.join(prefix, "share/bash-completion/completions/koordel-batch")
    cases = [
        (["koordel-batch", ""], "road order convert export"),
        (["koordel-batch", "co"], "convert"),
        (["koordel-batch", "--v"], "--version"),
        (["koordel-batch", "road", "--"], "--help -- --to --no-skip"),
        (["koordel-batch", "road", "--to", ""], "msk city"),
        (["koordel-batch", "convert", "--to", "=", "c"], "city"),
        (["koordel-batch", "export", "--as", "x"], "xlsx"),
        (["koordel-batch", "export", "--as", "csv", "--d"], "--decimal-comma"),
        (["koordel-batch", "export", "--no"], "--no-check"),
        (["koordel-batch", "order", "--", "--"], ""),
        (["koordel-batch", "order", "--", "cat"], "catalogue.txt"),
    ]
    with tempfile.TemporaryDirectory() as folder:
        open(os.path.join(folder, "catalogue.txt"), "w").close()
        for words, want in cases:
            script = (f". '{completion}'\n"
                      'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _koordel_batch; echo "${COMPREPLY[*]}"')
            got = run(["bash", "--norc", "-c", script, "bash"] + words, cwd=folder)
            check(got.returncode == 0 and got.stdout.strip() == want,
                  f"completing {words}: {got.stdout.strip()!r} {got.stderr.strip()}, wanted {want!r}")

for f in failures:
    print("FAIL:", f)
print(f"{'no' if not failures else len(failures)} failures")
sys.exit(1 if failures else 0)
