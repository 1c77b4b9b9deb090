#!/usr/bin/env bash
# Installs what the program needs, builds it, creates the two demo databases in
# demo/ of the checkout (printing their paths) and starts the window.
#
# Usage: bash tools/setup-and-start.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

bash "$top/tools/install-packages.sh"
bash "$top/tools/build.sh"
bash "$top/tools/create-demo-databases.sh" "$top/demo"

cat <<'TEXT'

Type or pick (with "...") these two paths in the window, press "Apri Database",
then "Esegui" and answer Yes.
TEXT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$0: no graphical session (DISPLAY is not set): start $top/build/Project1 from one." >&2
    exit 1
fi

# The embedded engine keeps its lock files in /tmp/firebird unless told otherwise;
# when that folder belongs to another user, the demo folder takes its place.
if [ -z "${FIREBIRD_LOCK:-}" ] && [ -e /tmp/firebird ] && [ ! -w /tmp/firebird ]; then
    mkdir -p "$top/demo/lock"
    export FIREBIRD_LOCK="$top/demo/lock"
fi

cd "$top/build"
exec ./Project1
