"""The installed tree as a desktop uses it: `cmake --install BUILD --prefix` a scratch
folder, or the files of the Debian package unpacked there, then every file where the
desktop, man and bash look for it, in a form they take.

Usage: check_install.py BUILD_DIR WITH_WINDOW (1 or 0)
       check_install.py --deb PACKAGE WITH_WINDOW
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile

if sys.argv[1] == "--deb":
    package, with_window = sys.argv[2], sys.argv[3] == "1"
else:
    build, with_window, package = sys.argv[1], sys.argv[2] == "1", None
licence_file = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "LICENSE")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def paragraphs(text):
    """The paragraphs of a Debian control-style file, each a dict of its fields; a
    field's further lines keep their leading blank."""
    found = []
    for block in text.strip("\n").split("\n\n"):
        fields, last = {}, None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t") and last:
                fields[last] += "\n" + line
            elif ":" in line:
                last, value = line.split(":", 1)
                fields[last] = value.strip()
        found.append(fields)
    return found


ICON_SIZES = (16, 32, 48, 64, 128, 256)

with tempfile.TemporaryDirectory(prefix="koordel-install-") as scratch:
    if package:
        done = run(["dpkg-deb", "-x", package, scratch])
        prefix = os.path.join(scratch, "usr")
    else:
        prefix = scratch
        done = run(["cmake", "--install", build, "--prefix", prefix])
    if done.returncode != 0:
        sys.exit(" ".join(done.args) + " failed:\n" + done.stdout + done.stderr)
    if package:
        check(sorted(os.listdir(scratch)) == ["usr"], f"the package puts files beside /usr: {os.listdir(scratch)}")

    found = sorted(os.path.relpath(os.path.join(d, f), prefix) for d, _, fs in os.walk(prefix) for f in fs)
    expected = [
        "bin/koordel-batch",
        "share/bash-completion/completions/koordel-batch",
        "share/doc/koordel/changelog.gz",
        "share/doc/koordel/copyright",
        "share/man/man1/koordel-batch.1.gz",
    ]
    if with_window:
        expected += ["bin/koordel", "share/applications/koordel.desktop", "share/man/man1/koordel.1.gz",
                     "share/icons/hicolor/scalable/apps/koordel.svg"]
        expected += [f"share/icons/hicolor/{n}x{n}/apps/koordel.png" for n in ICON_SIZES]
    check(found == sorted(expected), f"installed files:\n  {found}\nexpected:\n  {sorted(expected)}")

    for program in ("koordel-batch", "koordel") if with_window else ("koordel-batch",):
        path = os.path.join(prefix, "bin", program)
        check(os.access(path, os.X_OK), f"{program} is not executable")
    said = run([os.path.join(prefix, "bin", "koordel-batch"), "-V"])
    check(said.returncode == 0 and said.stdout.startswith("koordel-batch "),
          f"the installed koordel-batch -V: {said.returncode} {said.stdout!r} {said.stderr!r}")
    # The version that the manual pages, the changelog and the package must name.
    version = said.stdout.split()[-1] if said.returncode == 0 and said.stdout.strip() else "?"

    if with_window:
        # As a terminal without a display runs it.
        bare = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        window = run([os.path.join(prefix, "bin", "koordel"), "--version"], env=bare)
        check(window.returncode == 0 and window.stdout == f"koordel {version}\n",
              f"the installed koordel --version: {window.returncode} {window.stdout!r} {window.stderr!r}")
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

    # The compressed files as Debian keeps them: without the name and the time of the
    # file they were made from, so that every build gives the same bytes.
    pages = [("koordel-batch", "koordel-batch road")] + ([("koordel", "as if it had been typed")] if with_window else [])
    packed = [f"share/man/man1/{name}.1.gz" for name, _ in pages] + ["share/doc/koordel/changelog.gz"]
    for name in packed:
        with open(os.path.join(prefix, name), "rb") as f:
            head = f.read(10)
        check(head[:3] == b"\x1f\x8b\x08" and head[3] & 0x08 == 0 and head[4:8] == b"\0\0\0\0",
              f"{name} is no gzip file without a name and a time")

    # Each manual page renders without a warning, on a terminal with Cyrillic and one
    # without, and names the version of the programs.
    for name, words in pages:
        with gzip.open(os.path.join(prefix, f"share/man/man1/{name}.1.gz"), "rb") as page:
            roff = page.read()
        for device in ("utf8", "ascii"):
            shown = subprocess.run(["groff", "-k", "-man", "-T" + device, "-ww"], input=roff, capture_output=True)
            check(shown.returncode == 0 and shown.stderr == b"" and words.encode() in shown.stdout,
                  f"{name}(1), groff -T{device}: {shown.stderr.decode(errors='replace')}")
            check(f"Koordel {version}".encode() in shown.stdout, f"{name}(1) does not name Koordel {version}")

    # The changelog in Debian's form, its latest entry the version of the programs.
    with gzip.open(os.path.join(prefix, "share/doc/koordel/changelog.gz"), "rb") as f:
        changelog_text = f.read()
    with tempfile.NamedTemporaryFile() as plain:
        plain.write(changelog_text)
        plain.flush()
        parsed = run(["dpkg-parsechangelog", "-l", plain.name])
    changelog = paragraphs(parsed.stdout)[0] if parsed.returncode == 0 else {}
    check(parsed.returncode == 0 and parsed.stderr == "", "dpkg-parsechangelog: " + parsed.stderr)
    check(changelog.get("Source") == "koordel" and changelog.get("Version") == version,
          f"the changelog's latest entry is {changelog.get('Source')} {changelog.get('Version')}, not koordel {version}")

    # The copyright file in Debian's machine-readable form, with the project's licence.
    with open(os.path.join(prefix, "share/doc/koordel/copyright"), encoding="utf-8") as f:
        copyright = paragraphs(f.read())
    check(copyright[0].get("Format") == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
          f"the copyright file's header: {copyright[0]}")
    check(copyright[0].get("Upstream-Name") == "Koordel", "the copyright file names no Upstream-Name Koordel")
    files = [p for p in copyright[1:] if p.get("Files") == "*"]
    check(len(files) == 1 and files[0].get("Copyright", "") != "", "the copyright file has no Files: * with its Copyright")
    if files:
        name, _, text = files[0].get("License", "").partition("\n")
        # Each line of the text after one blank, an empty one as " .".
        text = "\n".join("" if line == " ." else line[1:] for line in text.split("\n"))
        with open(licence_file, encoding="utf-8") as f:
            licence = f.read()
        check(name == "Expat" and text != "" and licence.rstrip("\n").endswith("\n\n" + text),
              f"the copyright file's licence is not the Expat text of LICENSE:\n{name}\n{text}")
    maintainers = {"changelog": changelog.get("Maintainer"), "copyright": copyright[0].get("Upstream-Contact")}

    if package:
        # What apt is asked for, and who for: the package as its changelog says.
        info = run(["dpkg-deb", "-f", package, "Package", "Version", "Maintainer", "Depends"])
        control = paragraphs(info.stdout)[0]
        maintainers["package"] = control.get("Maintainer")
        check(control.get("Package") == "koordel" and control.get("Version") == version,
              f"the package is {control.get('Package')} {control.get('Version')}, not koordel {version}")
        depends = [d.split()[0] for d in control.get("Depends", "").split(",") if d.strip()]
        # The programs' libraries as dpkg-shlibdeps found them; Qt's Russian words by name.
        wanted = ["libc6", "libstdc++6", "libxlsxwriter4", "libproj25", "libsqlite3-0"]
        if with_window:
            wanted += ["libqt6widgets6", "qt6-translations-l10n"]
        check(all(w in depends for w in wanted), f"the package depends on {depends}, not on all of {wanted}")
    check(len(set(maintainers.values())) == 1 and None not in maintainers.values(),
          f"the maintainer differs: {maintainers}")

    # The manual page names every direction and every format the program takes.
    manual = run(["man", "-l", os.path.join(prefix, "share/man/man1/koordel-batch.1.gz")], env={**os.environ, "MANWIDTH": "200"})
    for option in ("to", "as", "from"):
        values = run([os.path.join(prefix, "bin", "koordel-batch"), "--list-values", option]).stdout.split()
        check(values != [], f"koordel-batch --list-values {option} lists nothing")
        for value in values:
            check(f"--{option} {value}" in manual.stdout or f" {value} " in manual.stdout,
                  f"koordel-batch(1) does not name --{option} {value}")

    # The completion, as bash calls it: the words so far, the last one being completed.
    completion = os.path.join(prefix, "share/bash-completion/completions/koordel-batch")
    cases = [
        (["koordel-batch", ""], "road order convert export import"),
        (["koordel-batch", "co"], "convert"),
        (["koordel-batch", "--v"], "--version"),
        (["koordel-batch", "road", "--"], "--help -- --to --no-skip"),
        (["koordel-batch", "road", "--to", ""], "msk city"),
        (["koordel-batch", "convert", "--to", "=", "c"], "city"),
        (["koordel-batch", "export", "--as", "x"], "xlsx"),
        (["koordel-batch", "export", "--as", ""], "csv dxf akt txt xlsx catalogue catalogue-csv catalogue-xlsx scheme kml geojson gpkg"),
        (["koordel-batch", "export", "--as", "catalogue-"], "catalogue-csv catalogue-xlsx"),
        (["koordel-batch", "export", "--as", "scheme", "--from", ""], "msk city"),
        (["koordel-batch", "export", "--from=c"], "city"),
        (["koordel-batch", "export", "--decimals", ""], "0 1 2 3"),
        (["koordel-batch", "export", "--decimals", "3", "--decimal-"], "--decimal-comma --decimal-point"),
        (["koordel-batch", "import", "--"], "--help -- --keep-closing"),
        (["koordel-batch", "export", "--as=d"], "dxf"),
        (["koordel-batch", "export", "--as", "csv", "--decimal-c"], "--decimal-comma"),
        (["koordel-batch", "export", "--as", "csv", "--d"], "--decimal-comma --decimals --decimal-point --dms"),
        (["koordel-batch", "export", "--as", "csv", "--w"], "--wgs84"),
        (["koordel-batch", "export", "--as", "kml", "--from", ""], "msk city"),
        (["koordel-batch", "convert", "--from", ""], "msk city wgs84"),
        (["koordel-batch", "export", "--no"], "--no-check"),
        (["koordel-batch", "order", "--", "--"], ""),
        (["koordel-batch", "order", "--", "cat"], "catalogue.txt"),
    ]
    with tempfile.TemporaryDirectory() as folder:
        open(os.path.join(folder, "catalogue.txt"), "w").close()
        for words, want in cases:
            script = (f". '{completion}'\n"
                      'COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _koordel_batch; echo "${COMPREPLY[*]}"')
            # The completion asks the program on the PATH for the values of --to and --as.
            path = {**os.environ, "PATH": os.path.join(prefix, "bin") + os.pathsep + os.environ.get("PATH", "")}
            got = run(["bash", "--norc", "-c", script, "bash"] + words, cwd=folder, env=path)
            check(got.returncode == 0 and got.stdout.strip() == want,
                  f"completing {words}: {got.stdout.strip()!r} {got.stderr.strip()}, wanted {want!r}")

for f in failures:
    print("FAIL:", f)
print(f"{'no' if not failures else len(failures)} failures")
sys.exit(1 if failures else 0)
