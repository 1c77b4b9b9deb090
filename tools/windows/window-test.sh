#!/usr/bin/env bash
# Runs the Windows build's window tests (window_win32_tests.exe, built in BUILD) under
# wine on an X server of their own (Xvfb, on a free display), in the wine prefix that
# the caller set up (WINEPREFIX). With --screenshot FILE, also shows the window once
# more and saves a picture of it, cropped to its frame, as a PNG.
# Usage: tools/windows/window-test.sh BUILD [--screenshot FILE]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
screenshot=""
if [ "${1:-}" = "--screenshot" ]; then
    screenshot=$2
fi
tools=(Xvfb wine)
if [ -n "$screenshot" ]; then
    tools+=(xwd convert)
fi
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: install xvfb and wine (for a screenshot x11-apps and imagemagick)" >&2
        exit 1
    fi
done

# shellcheck source=tools/windows/display.sh
source "$(dirname "$0")/display.sh"
trap stop_display EXIT
start_display || exit 1

wine "$build/window_win32_tests.exe" 2>&1 | grep -vE '^\[ +(RUN|OK) +\]|^\[-+\]|^$' || {
    echo "window_win32_tests failed" >&2
    exit 1
}

if [ -n "$screenshot" ]; then
    # On a desktop of wine's own, which draws the window's frame and caption as
    # Windows does; there is no window manager here to draw them.
    rm -f "$build/window-rect.txt" "$build/window-shot-taken"
    wine explorer /desktop=shot,1024x768 "$build/window_win32_tests.exe" \
        --gtest_also_run_disabled_tests --gtest_filter='*ForAScreenshot' >/dev/null 2>&1 &
    holder=$!
    for _ in $(seq 300); do
        [ -s "$build/window-rect.txt" ] && break
        sleep 0.1
    done
    # The desktop sits at the top left of the screen.
    xwd -root -display "$DISPLAY" -silent |
        convert xwd:- -crop "$(cat "$build/window-rect.txt")" +repage "$screenshot"
    touch "$build/window-shot-taken"
    wait "$holder" || true
    echo "screenshot: $screenshot"
fi
