#!/usr/bin/env bash
# Sourced by the scripts that show the Windows build's window under wine: an X server
# of their own (Xvfb, on a free display) and a wine server that uses it.
#   start_display: starts the server and exports DISPLAY; returns 1 when it did not
#   start. stop_display: ends it (for the caller's EXIT trap; harmless when none).
display_xvfb=""
display_file=""

start_display() {
    # The server says which display it took on a descriptor of ours.
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
    display_xvfb=$!
    for _ in $(seq 100); do
        [ -s "$display_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$display_file" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    DISPLAY=:$(head -n1 "$display_file")
    export DISPLAY
    # A wine server started without a display (by the console tests) keeps a desktop
    # that has none, where no window can be made: it is ended, and the next one starts
    # with this display.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
}

stop_display() {
    if [ -n "$display_xvfb" ]; then
        kill "$display_xvfb" 2>/dev/null || true
        wait "$display_xvfb" 2>/dev/null || true
        display_xvfb=""
    fi
    [ -z "$display_file" ] || rm -f "$display_file"
    display_file=""
}
