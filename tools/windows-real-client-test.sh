#!/usr/bin/env bash
# The Windows program on real databases under wine: builds the test-only fbclient.dll
# of tests/support/wine_fbclient (a wine builtin DLL whose Unix side calls this
# machine's Firebird client, embedded engine), makes the demo pair of databases
# twice, runs the Windows Project1.exe (--check, then the renumbering) on one copy
# and the Linux Project1 on the other, and compares the outputs, the reports and
# every row of both databases. Then the window's whole road on a third copy, under
# an X server of its own (tools/windows/display.sh): window_win32_tests.exe opens the
# pair in Project1.exe's window, runs it and answers its boxes; its rows are compared
# with the Linux run's too (skipped, saying why, without Xvfb or the test program;
# PROJECT1_WINDOW_REAL_RUN=no skips it). The same program checks the host named in
# the window's error box, and, with the configuration database on a throwaway server
# behind a proxy that holds its connection for a few seconds (the Linux build's
# tests/delaying_server), that a click and typing during the opening come after it.
# Skipped, saying why, when wine's development files or Firebird's tools are
# missing. The Linux program: $PROJECT1_LINUX_PROGRAM, or the newer of
# build-asan/Project1 and build/Project1; without one only the Windows run is
# checked.
#
# Usage: bash tools/windows-real-client-test.sh [build-windows folder]
# Runs in $WINEPREFIX when set (windows-cross-check.sh passes its own), otherwise
# in a prefix of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-windows}" && pwd)
bridge_source="$top/tests/support/wine_fbclient"

skip() {
    echo "real client under wine: skipped ($*)"
    exit 0
}
crt0=
for candidate in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/libwinecrt0.a \
    /usr/lib/wine/x86_64-windows/libwinecrt0.a; do
    [ -f "$candidate" ] && crt0=$candidate && break
done
[ -n "$crt0" ] || skip "no libwinecrt0.a: install libwine-dev"
for tool in winebuild winepath x86_64-w64-mingw32-gcc-posix gcc isql-fb iconv; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
[ -x "$build/Project1.exe" ] || skip "no $build/Project1.exe"
[ -f "$build/firebird-include/ibase.h" ] || skip "no ibase.h in $build/firebird-include"

# The bridge: the PE side marked as a builtin, its Unix side beside it.
out="$build/wine_fbclient"
mkdir -p "$out"
{
    echo "LIBRARY fbclient.dll"
    echo "EXPORTS"
    sed -n 's/^ *X([a-z_0-9]*, *\([a-z_0-9]*\),.*/    \1/p' "$top/src/database/client_entry_points.h"
} >"$out/fbclient.def"
x86_64-w64-mingw32-gcc-posix -std=c11 -O2 -Wall -Wextra -Werror -shared \
    -I"$top/src" -I"$build/firebird-include" -o "$out/fbclient.dll" \
    "$bridge_source/fbclient_windows.c" "$out/fbclient.def" "$crt0" -lntdll
winebuild --builtin "$out/fbclient.dll"
gcc -std=c11 -O2 -Wall -Wextra -Werror -shared -fPIC -fvisibility=hidden -I"$top/src" \
    -o "$out/fbclient.so" "$bridge_source/fbclient_unix.c" -lfbclient
echo "real client under wine: built $out/fbclient.dll and fbclient.so"

linux_program=${PROJECT1_LINUX_PROGRAM:-}
if [ -z "$linux_program" ]; then
    for candidate in "$top/build-asan/Project1" "$top/build/Project1"; do
        if [ -x "$candidate" ] && { [ -z "$linux_program" ] || [ "$candidate" -nt "$linux_program" ]; }; then
            linux_program=$candidate
        fi
    done
fi

# The server behind a delaying proxy, from the same Linux build.
delaying_server=
if [ -n "$linux_program" ] && [ -x "$(dirname "$linux_program")/tests/delaying_server" ]; then
    delaying_server=$(dirname "$linux_program")/tests/delaying_server
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/project1-real-client.XXXXXX")
own_prefix=no
if [ -z "${WINEPREFIX:-}" ]; then
    own_prefix=yes
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
fi
# shellcheck source=tools/windows/display.sh
source "$top/tools/windows/display.sh"
server_pid=
hung_pid=
cleanup() {
    local pid
    for pid in $server_pid $hung_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    stop_display
    if [ "$own_prefix" = yes ]; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
[ "$own_prefix" = no ] || wineboot --init >/dev/null 2>&1 || true

# The embedded engine's lock files, private to this run.
mkdir "$work/lock"
export FIREBIRD_LOCK="$work/lock"
# The Linux program and its client take file names in the locale's character set.
export LC_ALL=C.UTF-8
bash "$top/tools/create-demo-databases.sh" "$work/made" >/dev/null
# A folder whose name is not ASCII: the Windows program passes it in the ANSI code
# page, which the bridge turns into the Unix name.
databases=Città
for side in windows linux window; do
    mkdir -p "$work/$side/data" "$work/$side/config" "$work/$side/$databases"
    cp "$work/made/Pazienti.fdb" "$work/made/Agenda.fdb" "$work/$side/$databases/"
done

# Its Windows name on wine's drive Z:, the Unix root.
windows_name() {
    printf 'Z:%s' "${1//\//\\}"
}

failures=0
fail() {
    echo "real client under wine: FAILED: $*" >&2
    failures=$((failures + 1))
}

# run_side <side> <name> <arguments...>: the program's output and errors in
# <side>/<name>.out and .err.
run_side() {
    local side=$1 name=$2 status=0
    shift 2
    local folder=$work/$side/$databases
    if [ "$side" = windows ]; then
        local patients config
        patients=$(windows_name "$folder/Pazienti.fdb")
        config=$(windows_name "$folder/Agenda.fdb")
        echo "+ wine Project1.exe --patients $patients --config $config $*"
        # The Windows search finds fbclient.dll on the PATH; wine then loads it as a
        # builtin, Unix side included, from WINEDLLPATH.
        WINEPATH=$(windows_name "$out") WINEDLLPATH="$out" timeout 300 \
            wine "$build/Project1.exe" --patients "$patients" --config "$config" "$@" \
            >"$work/$side/$name.out" 2>"$work/$side/$name.err" || status=$?
    else
        echo "+ $linux_program --patients $folder/Pazienti.fdb --config $folder/Agenda.fdb $*"
        XDG_DATA_HOME="$work/$side/data" XDG_CONFIG_HOME="$work/$side/config" \
            QT_QPA_PLATFORM=offscreen \
            timeout 300 "$linux_program" --patients "$folder/Pazienti.fdb" \
            --config "$folder/Agenda.fdb" "$@" >"$work/$side/$name.out" 2>"$work/$side/$name.err" ||
            status=$?
    fi
    if [ "$status" -ne 0 ]; then
        fail "$side $name exited with $status"
        cat "$work/$side/$name.out" "$work/$side/$name.err" >&2
    fi
}

# Every row of every table of both databases, one line each.
# shellcheck disable=SC2016 # Firebird's names, not the shell's.
tables_sql='set heading off;
select trim(rdb$relation_name) from rdb$relations where rdb$system_flag = 0 order by 1;'
dump() {
    local folder=$1 file table
    for file in Pazienti Agenda; do
        for table in $(isql-fb -q "$folder/$file.fdb" <<<"$tables_sql"); do
            echo "== $file $table"
            # A finished run's row names its identity, time and workstation, and the
            # digest of its undo file, which holds the identity: they differ from run
            # to run.
            printf 'set list on;\nselect * from %s order by 1;\n' "$table" |
                isql-fb -q "$folder/$file.fdb" |
                if [ "$table" = PROJECT1_FINISHED ]; then
                    sed -E 's/^(RUN_ID|UNDOES|STARTED_AT|HOST_NAME|UNDO_SHA256)( +).*/\1\2<per run>/'
                else
                    cat
                fi
        done
    done
}

# Text as the program shows it, the same on both sides: UTF-8, LF, the databases'
# folder and the report's path as names, and what differs from run to run (the
# time, also in the backup files' names, the run's identity, the progress's speed)
# left out.
normalized() {
    local side=$1 file=$2 folder=$work/$1/$databases text
    if [ "$side" = windows ]; then
        text=$(iconv -f CP1252 -t UTF-8 <"$file")
        folder=$(windows_name "$folder")
    else
        text=$(cat "$file")
    fi
    text=${text//"$folder\\"/<databases>/}
    text=${text//"$folder"/<databases>}
    printf '%s\n' "$text" | tr -d '\r' | sed -E -e 's/^(Resoconto: ).*/\1<report>/' \
        -e 's/, [0-9]+\/s, rimane [0-9:]+$//' \
        -e 's/^(Conversione avviata;).*/\1<time>/' -e 's/^(Identità della conversione;).*/\1<identity>/' \
        -e 's/-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.fbk/-<time>.fbk/g'
}

# The report's file, named on the output's "Resoconto: " line, as a Unix path.
report_of() {
    local side=$1 line
    line=$(grep -a '^Resoconto: ' "$work/$side/run.out" | head -n 1 | tr -d '\r') || true
    line=${line#Resoconto: }
    [ -n "$line" ] || return 0
    if [ "$side" = windows ]; then
        winepath -u "$line" 2>/dev/null
    else
        echo "$line"
    fi
}

dump "$work/made" >"$work/before.txt"
sides=windows
[ -z "$linux_program" ] || sides="windows linux"
for side in $sides; do
    run_side "$side" check --check
    dump "$work/$side/$databases" >"$work/$side/checked.txt"
    if ! cmp -s "$work/before.txt" "$work/$side/checked.txt"; then
        fail "$side --check changed the databases"
    fi
    run_side "$side" run --yes
    dump "$work/$side/$databases" >"$work/$side/after.txt"
done

# The window, driven by its test program as an operator would; the bridge on the
# PATH as for the command line. (Its click on "Esegui" once the panel showed was
# lost on a fresh clone while the configuration side was still opening; the window
# now holds it until the opening has ended.)
window_ran=no
if [ "${PROJECT1_WINDOW_REAL_RUN:-yes}" != yes ]; then
    echo "real client under wine: the window's run skipped (PROJECT1_WINDOW_REAL_RUN=no)"
elif [ ! -x "$build/window_win32_tests.exe" ]; then
    echo "real client under wine: the window skipped (no window_win32_tests.exe)"
elif ! command -v Xvfb >/dev/null; then
    echo "real client under wine: the window skipped (Xvfb is missing: install xvfb)"
elif ! start_display; then
    fail "no display for the window"
else
    window_ran=yes
    window_started=$SECONDS
    # Wine keeps no access list of its own: the folder of the records and reports that
    # the command line's run left is group-writable for it, and the next run refuses
    # it as not the user's alone. Made the user's alone, as that refusal asks.
    private_data_folder() {
        find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -path '*/AppData/Roaming/Project1' \
            -exec chmod 700 {} +
    }
    private_data_folder
    window_tests='*RenumbersARealPair:*NamesTheHostThatDidNotAnswerLetterForLetter'
    echo "+ wine window_win32_tests.exe --gtest_filter='$window_tests'"
    if PROJECT1_WINDOW_PAIR=$(windows_name "$work/window/$databases") \
        WINEPATH=$(windows_name "$out") WINEDLLPATH="$out" timeout 300 \
        wine "$build/window_win32_tests.exe" --gtest_also_run_disabled_tests \
        --gtest_filter="$window_tests" >"$work/window/test.out" 2>&1; then
        grep -aE '^(progress|end box): ' "$work/window/test.out" | tr -d '\r' |
            iconv -f CP1252 -t UTF-8 | sed 's/^/    window: /' || true
        # The label's last code, the one that the command line's run wrote last.
        shown=$(grep -a '^progress: ' "$work/window/test.out" | tr -d '\r') || true
        written=$(grep -a '^Ultimo Numero utilizzato: ' "$work/windows/run.out" | tail -n 1 |
            tr -d '\r') || true
        if [ "${shown#progress: }" != "$written" ]; then
            fail "the window's progress showed '${shown#progress: }', the command line '$written'"
        fi
    else
        fail "the window's run failed"
        cat "$work/window/test.out" >&2
    fi
    # The configuration side of a fourth copy behind the delaying proxy, for the
    # program in a folder of its own beside the server's credentials. An ASCII name:
    # the server's database name reaches the program through the environment.
    if [ -z "$delaying_server" ]; then
        echo "real client under wine: the opening held by a proxy skipped (no tests/delaying_server" \
            "beside the Linux program)"
    else
        mkdir -p "$work/held/pair" "$work/held/program"
        cp "$work/made/Pazienti.fdb" "$work/made/Agenda.fdb" "$work/held/pair/"
        cp "$build/Project1.exe" "$work/held/program/"
        printf 'user_name=SYSDBA\npassword=masterkey\n' >"$work/held/program/Project1.credentials"
        chmod 600 "$work/held/program/Project1.credentials"
        "$delaying_server" 3000 "$work/held/pair/Agenda.fdb" >"$work/held/server.out" &
        server_pid=$!
        # And one that holds it for ten minutes, far longer than the test waits.
        "$delaying_server" 600000 "$work/held/pair/Agenda.fdb" >"$work/held/hung.out" &
        hung_pid=$!
        for _ in $(seq 300); do
            grep -qx ready "$work/held/server.out" 2>/dev/null &&
                grep -qx ready "$work/held/hung.out" 2>/dev/null && break
            sleep 0.1
        done
        private_data_folder
        echo "+ wine window_win32_tests.exe --gtest_filter='HeldOpening.*'"
        if ! grep -qx ready "$work/held/server.out" || ! grep -qx ready "$work/held/hung.out"; then
            fail "the servers behind the delaying proxies did not start"
        elif PROJECT1_WINDOW_HELD_PROGRAM=$(windows_name "$work/held/program") \
            PROJECT1_WINDOW_HELD_PATIENTS=$(windows_name "$work/held/pair/Pazienti.fdb") \
            PROJECT1_WINDOW_HELD_CONFIG=$(head -n 1 "$work/held/server.out") \
            PROJECT1_WINDOW_HUNG_CONFIG=$(head -n 1 "$work/held/hung.out") \
            WINEPATH=$(windows_name "$out") WINEDLLPATH="$out" timeout 300 \
            wine "$build/window_win32_tests.exe" --gtest_also_run_disabled_tests \
            --gtest_filter='HeldOpening.*' >"$work/held/test.out" 2>&1; then
            grep -aE '^\[ +OK +\]' "$work/held/test.out" | tr -d '\r' | sed 's/^/    window: /' || true
        else
            fail "the window's opening held by the proxy"
            cat "$work/held/test.out" >&2
        fi
        kill "$server_pid" "$hung_pid" 2>/dev/null || true
        wait "$server_pid" "$hung_pid" 2>/dev/null || true
        server_pid=
        hung_pid=
    fi
    # The console programs that follow need no display.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    stop_display
    unset DISPLAY
    dump "$work/window/$databases" >"$work/window/after.txt"
    echo "real client under wine: the window's run took $((SECONDS - window_started)) s"
fi

echo "real client under wine: the Windows run said:"
iconv -f CP1252 -t UTF-8 <"$work/windows/run.out" | tr -d '\r' | sed 's/^/    /'

for side in windows window; do
    if [ -f "$work/$side/after.txt" ] && cmp -s "$work/before.txt" "$work/$side/after.txt"; then
        fail "the $side run changed no row"
    fi
done
if [ -z "$linux_program" ]; then
    echo "real client under wine: no Linux Project1 to compare with (build/ or build-asan/)"
else
    rows=$(grep -c '^' "$work/windows/after.txt")
    if diff -u "$work/linux/after.txt" "$work/windows/after.txt" >"$work/rows.diff"; then
        echo "real client under wine: both databases' rows the same after both runs ($rows lines)"
    else
        fail "the databases differ after the runs (Linux ---, Windows +++)"
        cat "$work/rows.diff" >&2
    fi
    if [ "$window_ran" = yes ]; then
        if diff -u "$work/linux/after.txt" "$work/window/after.txt" >"$work/window-rows.diff"; then
            echo "real client under wine: the window's rows the same as the Linux run's"
        else
            fail "the databases differ after the window's run (Linux ---, window +++)"
            cat "$work/window-rows.diff" >&2
        fi
    fi
    windows_report=$(report_of windows)
    linux_report=$(report_of linux)
    if [ -z "$windows_report" ] || [ ! -f "$windows_report" ] || [ -z "$linux_report" ]; then
        fail "a report is missing (Windows: '$windows_report', Linux: '$linux_report')"
    else
        cp "$windows_report" "$work/windows/report"
        cp "$linux_report" "$work/linux/report"
    fi
    for name in check.out check.err run.out run.err report; do
        [ -f "$work/windows/$name" ] || continue
        normalized linux "$work/linux/$name" >"$work/linux/$name.txt"
        normalized windows "$work/windows/$name" >"$work/windows/$name.txt"
        if diff -u "$work/linux/$name.txt" "$work/windows/$name.txt" >"$work/$name.diff"; then
            echo "real client under wine: $name the same ($(grep -c '^' "$work/windows/$name.txt") lines)"
        else
            fail "$name differs (Linux ---, Windows +++)"
            cat "$work/$name.diff" >&2
        fi
    done
fi
if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "real client under wine: passed"
