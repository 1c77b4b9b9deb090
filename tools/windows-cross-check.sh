#!/usr/bin/env bash
# Builds the part of the program that needs no Qt and no database server for 64-bit
# Windows (mingw-w64, core-only build into build-windows/) and runs its tests under
# wine; makes the installer (NSIS) and tests it under wine
# (tools/windows-installer-test.sh); runs the window's tests on an X server of their
# own (tools/windows/window-test.sh). First checks that system headers are included
# in src/platform only, and the Windows API's in src/window_win32. Prints the sizes
# of Project1.exe and the installer, and how long it took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/jobs.sh
source "$top/tools/jobs.sh"
jobs=$(project1_jobs)
started=$(date +%s)

# System headers only in src/platform, the library that every system call goes
# through, and the Windows API's in the Win32 window, which is made of it.
posix='unistd\.h|fcntl\.h|sys/[a-z_/]+\.h|dlfcn\.h|pwd\.h|poll\.h|pthread\.h|signal\.h|csignal'
win32="windows\.h|commctrl\.h|commdlg\.h|shellapi\.h|winuser\.h|wingdi\.h"
system="$win32|aclapi\.h|shlobj\.h|knownfolders\.h|bcrypt\.h|winternl\.h|ntsecapi\.h|io\.h"
system="$system|openssl/[a-z_]+\.h|cxxabi\.h|iconv\.h|langinfo\.h|$posix"
including() {
    grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($1)>" "${@:2}" | sort || true
}
misplaced=$(including "$system" "$top/src" |
    grep -vE "^$top/src/(platform|window_win32)/" || true)
# The Win32 window: the Windows API and the standard library, no toolkit's header
# and no other system's or compiler's.
misplaced="$misplaced
$(including "Q[A-Za-z]*|Qt[A-Za-z]*/[A-Za-z]+|${system#"$win32|"}" \
    "$top/src/window_win32")"
misplaced=$(echo "$misplaced" | sed '/^$/d')
if [ -n "$misplaced" ]; then
    echo "System headers outside src/platform and the Win32 window's own:" >&2
    echo "$misplaced" >&2
    exit 1
fi
echo "system headers: only in src/platform, and the Windows API's in src/window_win32"

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: install g++-mingw-w64-x86-64-posix, wine and wine64" >&2
        exit 1
    fi
done
command -v makensis >/dev/null || {
    echo "makensis is missing: install nsis" >&2
    exit 1
}

build="$top/build-windows"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROJECT1_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j"$jobs"

# The installer, from the program without its debugging information, and its test
# (in a wine prefix of its own).
cmake --build "$build" --target installer
echo "project1_exe_bytes: $(stat -c %s "$build/installer/Project1.exe")" \
    "(with debugging information: $(stat -c %s "$build/Project1.exe"))"
echo "installer_bytes: $(stat -c %s "$build/Project1-setup.exe")"
bash "$top/tools/windows-installer-test.sh" "$build"

# A wine prefix of its own, made fresh and removed afterwards; console programs
# need no display.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/project1-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1 || true
# Each suite's own summary, and the whole output of a failing one.
ctest --test-dir "$build" --output-on-failure --timeout 600 -V |
    grep -vE '^[0-9]+: \[ +(RUN|OK) +\]|^[0-9]+: \[-+\]|^[0-9]+: *$|^[0-9]+: (Test timeout|Environment variables|Working Directory)|^(UpdateCTestConfiguration|Constructing|Done constructing|Updating test list|Added 0 tests|Checking test dependency|test [0-9]+$)'
# The program on real databases, through a bridge to this machine's client library.
bash "$top/tools/windows-real-client-test.sh" "$build"
# The window, on a display of its own.
bash "$top/tools/windows/window-test.sh" "$build"
echo "windows_cross_check_seconds: $(($(date +%s) - started))"
