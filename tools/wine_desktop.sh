# Sourced by tools/wine_window.sh and bench/wine_window.sh, with `root` and `build` set:
# a Wine prefix of its own for the window, build/wineprefix-window, whose programs share
# one virtual desktop that Wine draws the frames of (so that the window gets its title
# bar without a window manager), and a Russian locale to run it in. Defines winpath and
# the array `russian`.
. "$root/tools/packages.sh"
install_missing wine wine64 xvfb xauth python3 locales

# A prefix of its own: the virtual desktop set below is for this run only, not for the
# tests that run under Wine without a display.
export WINEDEBUG=-all WINEPREFIX="$build/wineprefix-window" WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 120 wineboot -i >/dev/null 2>&1 || true
fi
# Every program of this prefix on one virtual desktop, whose frames Wine draws itself:
# the window gets its title bar without a window manager.
timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || true
timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 || true
# Files named with a dot are hidden only by their attribute, as on Windows, where the
# window hides its lock file itself.
timeout 60 wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1 || true
timeout 60 wineserver -w || true
# The user's Documents, where the window started in the user's folder works, inside the
# prefix rather than Wine's link to the home folder of the one running this.
for docs in "$WINEPREFIX"/drive_c/users/*/Documents; do
  if [ -L "$docs" ]; then rm "$docs" && mkdir "$docs"; fi
done

# Wine's Z: is the root of the file system. (winepath would start a wineserver without
# the display here, and the window would then open on none.)
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The window's users run a Russian Windows, which words the buttons of its boxes in
# Russian: the window is run so, in a locale of its own (no locale of the system is
# made or changed). Wine's ANSI code page is then Windows-1251, as theirs.
locales="$build/locales"
if [ ! -d "$locales/ru_RU.UTF-8" ]; then
  mkdir -p "$locales"
  localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" >/dev/null 2>&1 ||
    echo "wine: no Russian locale to be had; the window runs in the system's" >&2
fi
russian=()
[ -d "$locales/ru_RU.UTF-8" ] && russian=(env LOCPATH="$locales" LC_ALL=ru_RU.UTF-8)
