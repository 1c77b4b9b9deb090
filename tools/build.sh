#!/usr/bin/env bash
# Configures and builds everything into build/ of the checkout.
#
# Usage: bash tools/build.sh [--strict] [--sanitize]
#   --strict    shadowing and conversion warnings too, every warning an error
#               (without it, build/ keeps the setting it was configured with)
#   --sanitize  into build-asan/ instead, with AddressSanitizer and
#               UndefinedBehaviorSanitizer, at -O1 with line tables only (the
#               benchmark is built, for tidy, but its figures there mean nothing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/jobs.sh
source "$top/tools/jobs.sh"
jobs=$(project1_jobs)
folder="$top/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
for argument in "$@"; do
    case $argument in
    --strict) options+=(-DPROJECT1_STRICT=ON) ;;
    --sanitize)
        folder="$top/build-asan"
        # -O1, as AddressSanitizer advises, and line tables only, which its reports
        # need: the build takes half the time of -O2 -g, which matters on two cores.
        options+=(-DPROJECT1_SANITIZE=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
        ;;
    *)
        echo "usage: $0 [--strict] [--sanitize]" >&2
        exit 2
        ;;
    esac
done
cmake -S "$top" -B "$folder" "${options[@]}" >/dev/null
cmake --build "$folder" -j"$jobs"
