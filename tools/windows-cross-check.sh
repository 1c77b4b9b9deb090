#!/usr/bin/env bash
# Builds the part of the program that needs no Qt and no database server for 64-bit
# Windows (mingw-w64, core-only build into build-windows/) and runs its tests under
# wine. First checks that platform calls stay behind the platform seams. Prints how
# long it took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)

# Platform headers only in the seam files; none at all in the window.
posix='unistd\.h|fcntl\.h|sys/[a-z_/]+\.h|dlfcn\.h|pwd\.h|signal\.h|csignal'
platform="windows\.h|aclapi\.h|shlobj\.h|knownfolders\.h|bcrypt\.h|winternl\.h|openssl/[a-z_]+\.h|$posix"
include_of() { grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($1)>" "${@:2}" || true; }
seam='/(platform[^/]*|[^/]*_(posix|windows)[^/]*)\.(h|cpp)$'
misplaced=$( (include_of "$platform" "$top/src" | grep -vE "$seam"; include_of "$platform" "$top/src/window") | sort -u)
if [ -n "$misplaced" ]; then
    echo "Platform headers outside the platform seams:" >&2
    echo "$misplaced" >&2
    exit 1
fi
echo "platform headers: only in the seam files"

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
echo "windows_cross_check_seconds: $(($(date +%s) - started))"
