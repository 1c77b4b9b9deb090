#!/usr/bin/env bash
# Fails when a C or C++ source under src/, tests/ or bench/ differs from what
# clang-format makes of it (the repository's .clang-format); names each such file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
find src tests bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
    sort -z | xargs -0 clang-format --dry-run --Werror
