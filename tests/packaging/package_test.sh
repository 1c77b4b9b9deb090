#!/usr/bin/env bash
# Makes the Debian package from the build with CPack and checks what it installs:
# its files with their owners and modes, its relations, the menu entry, and that
# the extracted program starts on a credentials setting in the user's configuration
# folder, closes with 0 on SIGTERM and writes nothing into its own tree.
#
# Usage: package_test.sh <build folder>. Exit status 77: a tool is missing.
set -euo pipefail
# shellcheck source=tests/packaging/make_package.sh
source "$(dirname "$0")/make_package.sh"

build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then
        kill -KILL "$program_pid" 2>/dev/null || true
    fi
    rm -rf -- "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

make_package "$build" "$work"

# Every file the package holds, with its mode; directories aside.
expected_files="./etc/project1/Project1.credentials -rw-------
./usr/bin/Project1 -rwxr-xr-x
./usr/share/applications/project1.desktop -rw-r--r--
./usr/share/doc/project1/changelog.gz -rw-r--r--
./usr/share/doc/project1/copyright -rw-r--r--
./usr/share/icons/hicolor/32x32/apps/project1.png -rw-r--r--
./usr/share/lintian/overrides/project1 -rw-r--r--
./usr/share/man/man1/Project1.1.gz -rw-r--r--"
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $6, $1 }' <<<"$listing" | sort)
[ "$files" = "$expected_files" ] || fail "files and modes:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected_files"
not_root=$(awk '$2 != "root/root"' <<<"$listing")
[ -z "$not_root" ] || fail "entries not owned by root: $not_root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = project1 ] || fail "package name: $(field Package)"
for dependency in libfbclient2 libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
    grep -Eq "(^|, )${dependency//+/\\+}( |,|$)" <<<"$(field Depends)" ||
        fail "Depends lacks $dependency: $(field Depends)"
done
grep -Eq "(^|, )firebird3.0-server-core( |,|$)" <<<"$(field Recommends)" ||
    fail "Recommends lacks firebird3.0-server-core: $(field Recommends)"
# A user's edits of the delivered setting survive an upgrade.
conffiles=$(dpkg-deb -I "$deb" conffiles 2>&1) || true
[ "$conffiles" = /etc/project1/Project1.credentials ] || fail "conffiles: $conffiles"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/project1.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ -x "$root/usr/bin/$(entry Exec)" ] || fail "the menu entry starts $(entry Exec), not in /usr/bin"
[ -f "$root/usr/share/icons/hicolor/32x32/apps/$(entry Icon).png" ] ||
    fail "the menu entry's icon $(entry Icon) is not installed"
if command -v desktop-file-validate >/dev/null; then
    # Hints too: each would be a fault in some menu.
    if ! validation=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$validation" ]; then
        fail "desktop-file-validate: $validation"
    fi
fi
file -b "$root/usr/share/icons/hicolor/32x32/apps/project1.png" | grep -q "^PNG image data, 32 x 32" ||
    fail "icon: $(file -b "$root/usr/share/icons/hicolor/32x32/apps/project1.png")"

# The start of a freshly installed program: the user copies the delivered setting
# as the manual page says, and nothing else is set up.
home="$work/home"
mkdir -p "$home" "$work/tmp"
mkdir -m 700 "$work/runtime"
# A desktop session gives the runtime folder; without it Qt would make one in TMPDIR.
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
export TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
(umask 077 && mkdir -p "$XDG_CONFIG_HOME/Project1" &&
    cat "$root/etc/project1/Project1.credentials" >"$XDG_CONFIG_HOME/Project1/Project1.credentials")
before=$(find "$root" -printf '%P %m %s %T@\n' | sort)

"$root/usr/bin/Project1" >"$work/program.log" 2>&1 &
program_pid=$!
# SIGTERM is caught from just before the window is made; it then closes the window
# (exit status 0). A window that could not be made leaves the start-up failure box
# up, and the bound below ends the wait.
deadline=$((SECONDS + 60))
caught=0
while [ $SECONDS -lt $deadline ] && kill -0 "$program_pid" 2>/dev/null; do
    mask=$(sed -n 's/^SigCgt:\s*//p' "/proc/$program_pid/status" 2>/dev/null || true)
    if [ -n "$mask" ] && (((0x$mask >> 14) & 1)); then
        caught=1
        break
    fi
    sleep 0.05
done
if [ $caught -eq 1 ]; then
    kill -TERM "$program_pid"
    while [ $SECONDS -lt $deadline ] && kill -0 "$program_pid" 2>/dev/null; do
        sleep 0.05
    done
fi
if kill -0 "$program_pid" 2>/dev/null; then
    fail "the installed program did not end (start-up failure box?)"
else
    status=0
    wait "$program_pid" || status=$?
    program_pid=""
    [ "$status" -eq 0 ] || fail "the installed program ended with $status"
fi
[ ! -s "$work/program.log" ] || { echo "program output:"; cat "$work/program.log"; }

after=$(find "$root" -printf '%P %m %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the program changed its installed tree:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
leftover=$(find "$work/tmp" -mindepth 1)
[ -z "$leftover" ] || fail "left in the temporary folder: $leftover"

[ $failures -eq 0 ] || exit 1
echo "package $(basename "$deb") checked"
