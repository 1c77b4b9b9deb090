#!/usr/bin/env bash
# Builds and runs every test. Tests make their own databases; the ones that need a
# server start a throwaway one on 127.0.0.1 themselves.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$top/build" --output-on-failure -j"$(nproc)" --timeout 600
bash "$top/tools/windows-cross-check.sh"
