#!/usr/bin/env bash
# Builds the part of the program that needs no Qt and no database server for 64-bit
# Windows (mingw-w64, core-only build into build-windows/) and runs its tests under
# wine. First checks that system headers are included in src/platform only. Prints how
# long it took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)

# System headers only in src/platform, the library that every system call goes
# through.
posix='unistd\.h|fcntl\.h|sys/[a-z_/]+\.h|dlfcn\.h|pwd\.h|poll\.h|pthread\.h|signal\.h|csignal'
system="windows\.h|aclapi\.h|shlobj\.h|knownfolders\.h|bcrypt\.h|winternl\.h|ntsecapi\.h|io\.h"
system="$system|openssl/[a-z_]+\.h|cxxabi\.h|iconv\.h|langinfo\.h|$posix"
misplaced=$(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($system)>" "$top/src" |
    grep -v "^$top/src/platform/" | sort || true)
if [ -n "$misplaced" ]; then
    echo "System headers outside src/platform:" >&2
    echo "$misplaced" >&2
    exit 1
fi
echo "system headers: only in src/platform"

for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: install g++-mingw-w64-x86-64-posix, wine and wine64" >&2
        exit 1
    fi
done

build="$top/build-windows"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROJECT1_CORE_ONLY=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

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
echo "windows_cross_check_seconds: $(($(date +%s) - started))"
