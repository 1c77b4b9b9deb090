#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source in src/, tests/
# and bench/, and the headers of those folders they include, any finding counting as
# an error. It reads the compile commands of a configured and built build folder
# (generated headers).
#
# Usage: bash tools/check-tidy.sh [build folder, default build/]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/jobs.sh
source "$top/tools/jobs.sh"
jobs=$(project1_jobs)
build=$(cd "${1:-$top/build}" && pwd)
[ -f "$build/compile_commands.json" ] || {
    echo "$0: no compile_commands.json in $build: configure and build it first" >&2
    exit 1
}
cd "$top"
# An anchored header filter: a checkout under some ".../src/" folder must not pull
# in the generated headers of the build folder.
# clang-tidy counts the warnings it hid (system headers) in a line of its own.
# Only the sources this build compiles: the other platform's seam files need that
# platform's headers (the Windows cross check builds them).
# The path-sensitive analyzer runs over the program's own sources: over the tests and
# the benchmark it would cost several times the rest of the checks (a minute for one
# window test) and find only what the program's sources already answer for.
sources() {
    python3 - "$build/compile_commands.json" "$@" <<'PY' | sort -z
import json, sys
files = {entry["file"] for entry in json.load(open(sys.argv[1]))}
folders = tuple(sys.argv[2:])
sys.stdout.write("".join(f + "\0" for f in sorted(files) if f.startswith(folders)))
PY
}
tidy() {
    xargs -0 -n 1 -P "$jobs" clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
        --header-filter="^$top/(src|tests|bench)/" "$@" 2>&1 |
        sed -u -E '/^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$/d'
}
sources "$top/src/" | tidy
sources "$top/tests/" "$top/bench/" | tidy --checks='-clang-analyzer-*'
