"""The window program as a desktop and a terminal start it: its command line, its
start without a display, and the folder it works in when a menu starts it in the home
folder. The window itself runs offscreen; it is seen working in a folder by the lock
it holds on that folder's working lists while it runs.

Usage: window_program.py KOORDEL
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

koordel = os.path.abspath(sys.argv[1])
failures = []
LOCK = ".Lorvek_vsp.lock"


def check(ok, what):
    if not ok:
        failures.append(what)


def without_display(**more):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(more)
    return env


def run(args, env, cwd=None):
    return subprocess.run([koordel] + args, env=env, cwd=cwd, capture_output=True, text=True, timeout=60)


# --help and --version need no display.
for args in (["--version"], ["-V"]):
    done = run(args, without_display())
    check(done.returncode == 0 and done.stdout == "koordel 1.12\n" and done.stderr == "",
          f"{args}: {done.returncode} {done.stdout!r} {done.stderr!r}")
for args in (["--help"], ["-h"], ["pts.txt", "--help"]):
    done = run(args, without_display())
    check(done.returncode == 0 and done.stdout.startswith("Usage: koordel [FILE]\n") and "~/Koordel" in done.stdout,
          f"{args}: {done.returncode} {done.stdout[:80]!r} {done.stderr!r}")

# Without a display: a word and status 1, not Qt's abort (134).
for env in (without_display(), without_display(QT_QPA_PLATFORM="xcb"), without_display(DISPLAY="")):
    done = run([], env)
    check(done.returncode == 1 and "koordel-batch" in done.stderr and done.stdout == "",
          f"without a display: {done.returncode} {done.stderr!r}")

# Usage errors: status 2, and nothing opens.
for args in (["a.txt", "b.txt"], ["--frobnicate"]):
    done = run(args, without_display())
    check(done.returncode == 2 and "Try 'koordel --help'" in done.stderr, f"{args}: {done.returncode} {done.stderr!r}")


def started_in(cwd, home, args=()):
    """The window started offscreen in `cwd` with HOME `home`; the folder whose lock it
    holds once it runs, or None. It is ended by SIGTERM, as a session's end does."""
    env = without_display(QT_QPA_PLATFORM="offscreen", HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                          XDG_RUNTIME_DIR=home)
    window = subprocess.Popen([koordel] + list(args), cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    held = None
    try:
        deadline = time.monotonic() + 30
        while held is None and time.monotonic() < deadline and window.poll() is None:
            for folder, _, files in os.walk(home):
                if LOCK in files:
                    held = folder
            time.sleep(0.05)
        # the window is there a moment after its lock: it does not end by itself
        time.sleep(0.3)
        check(window.poll() is None, f"the window in {cwd} ended with {window.returncode}")
    finally:
        if window.poll() is None:
            window.send_signal(signal.SIGTERM)
        try:
            window.wait(timeout=30)
        except subprocess.TimeoutExpired:
            window.kill()
            window.wait()
            check(False, f"the window in {cwd} did not end on SIGTERM")
    return held


with tempfile.TemporaryDirectory(prefix="koordel-home-") as home:
    home = os.path.realpath(home)
    own = os.path.join(home, "Koordel")
    # A menu starts the window in the home folder: it works in ~/Koordel, made for it.
    held = started_in(home, home, ["pts.txt"])
    check(held == own, f"started at home, the window works in {held}")
    check(os.path.isdir(own), "no ~/Koordel made")
    check(not os.path.exists(os.path.join(home, LOCK)), "the window left its lock in the home folder")
    # Once more: the folder is there already.
    held = started_in(home, home)
    check(held == own, f"started at home again, the window works in {held}")
    # Started in a folder of the user's, it works there, as it always did.
    survey = os.path.join(home, "survey")
    os.mkdir(survey)
    held = started_in(survey, home)
    check(held == survey, f"started in a folder of the user's, the window works in {held}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the window program starts as a desktop and a terminal start it")
