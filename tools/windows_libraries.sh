#!/usr/bin/env bash
# Sourced by tools/windows.sh: PROJ and SQLite for the Windows build, which Debian has
# for Linux only, cross-built with mingw-w64 from Debian's own source packages (proj,
# sqlite3; and xxhash's header from xxhash's), the same versions as the Linux build's:
#   windows_libraries FOLDER JOBS
# builds them into FOLDER/prefix once and keeps them there: a later run finds them built
# and goes on at once. It sets windows_library_args (the CMake arguments that find them)
# and windows_proj_db (PROJ's database, for the zip). No network beyond Debian's archive:
# PROJ goes without curl and TIFF, so it never fetches a grid.
windows_libraries() {
  local folder="$1" jobs="$2"
  local prefix="$folder/prefix" sources="$folder/sources"
  local stamp="$prefix/.built"
  local toolchain="$root/tools/mingw-w64-x86_64.cmake"
  if [ ! -f "$stamp" ]; then
    local started=$SECONDS sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # apt-get source needs a deb-src entry for the archive that the binary packages come
    # from: the same entries as the system's, for sources, added once.
    if [ -z "$(apt-cache showsrc proj 2>/dev/null)" ]; then
      local list=/etc/apt/sources.list.d/debian.sources
      local src=/etc/apt/sources.list.d/koordel-deb-src.sources
      if [ -f "$list" ] && [ ! -f "$src" ]; then
        echo "Adding the deb-src entries of $list as $src"
        sed 's/^Types: deb$/Types: deb-src/' "$list" | $sudo tee "$src" >/dev/null
      fi
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
    fi
    rm -rf "$sources" "$prefix"
    mkdir -p "$sources" "$prefix/include" "$prefix/lib"
    echo "Building PROJ and SQLite for Windows from Debian's sources in $folder"
    (cd "$sources" && apt-get source -qq proj sqlite3 xxhash </dev/null >"$sources/apt-source.log" 2>&1) ||
      { cat "$sources/apt-source.log" >&2; return 1; }
    local proj_src sqlite_src xxhash_src
    proj_src="$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name 'proj-*' -print -quit)"
    sqlite_src="$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name 'sqlite3-*' -print -quit)"
    xxhash_src="$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name 'xxhash-*' -print -quit)"
    # SQLite's amalgamation, made by its own build on this machine (tclsh), then
    # compiled with the cross compiler.
    mkdir -p "$sources/sqlite-amalgamation"
    (cd "$sources/sqlite-amalgamation" && "$sqlite_src/configure" --disable-tcl >configure.log 2>&1 &&
      make -j"$jobs" sqlite3.c >make.log 2>&1) || { echo "windows.sh: SQLite's amalgamation failed" >&2; return 1; }
    x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
      -c "$sources/sqlite-amalgamation/sqlite3.c" -o "$sources/sqlite3.o"
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$sources/sqlite3.o"
    cp "$sources/sqlite-amalgamation/sqlite3.h" "$sources/sqlite-amalgamation/sqlite3ext.h" "$prefix/include/"
    # PROJ, static, without curl and TIFF; this machine's sqlite3 program makes proj.db.
    cmake -S "$proj_src" -B "$sources/proj-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_SHARED_LIBS=OFF -DENABLE_TIFF=OFF -DENABLE_CURL=OFF -DBUILD_TESTING=OFF -DBUILD_APPS=OFF \
      -DBUILD_PROJSYNC=OFF -DSQLITE3_INCLUDE_DIR="$prefix/include" -DSQLITE3_LIBRARY="$prefix/lib/libsqlite3.a" \
      -DEXE_SQLITE3="$(command -v sqlite3)" -DCMAKE_INSTALL_PREFIX="$prefix" >"$sources/proj-configure.log" 2>&1 ||
      { tail -20 "$sources/proj-configure.log" >&2; return 1; }
    cmake --build "$sources/proj-build" -j"$jobs" >"$sources/proj-build.log" 2>&1 ||
      { tail -20 "$sources/proj-build.log" >&2; return 1; }
    cmake --install "$sources/proj-build" >/dev/null
    cp "$xxhash_src/xxhash.h" "$prefix/include/xxhash.h"
    touch "$stamp"
    echo "PROJ and SQLite for Windows built in $((SECONDS - started)) s"
  fi
  windows_proj_db="$prefix/share/proj/proj.db"
  windows_library_args=(
    -DPROJ_DIR="$prefix/lib/cmake/proj"
    -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.a"
    -DKOORDEL_XXHASH_HEADER="$prefix/include/xxhash.h"
    -DKOORDEL_PROJ_DB="$windows_proj_db"
  )
}
