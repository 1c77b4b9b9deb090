#!/usr/bin/env bash
# Installs Project1-setup.exe of the Windows cross build under wine, in a wine prefix
# of its own, and checks what it leaves: the program, its icon and uninstaller in
# Program Files, the Start menu shortcut, the Add/Remove Programs entry and the
# user's credentials setting (never overwritten by a second install); starts the
# installed program; uninstalls and checks that the program is gone and that the
# user's setting, journals and reports are still there; installs once more where the
# user's folder is left without a setting; the backup folder offered to a quiet
# install (/BACKUP_FOLDER=).
#
# Usage: bash tools/windows-installer-test.sh [cross build folder, default build-windows/]
# (the targets installer and installer_probe built in it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build-windows}" && pwd)

# The window step: with "yes" (the default) the installed program is started without
# arguments, and its window must come and close on WM_CLOSE; with "no" it is started
# with --version and --help only, for a machine without a display server.
window_step=${PROJECT1_INSTALLER_WINDOW_STEP:-yes}
if [ "$window_step" = yes ] && [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a bash "$0" "$@"
fi

setup="$build/Project1-setup.exe"
probe="$build/installer_probe.exe"
for file in "$setup" "$probe" "$build/installer/Project1.exe" \
    "$build/libstand_in_required_client.dll"; do
    [ -f "$file" ] || {
        echo "$0: $file is missing: build the cross build, the target installer too" >&2
        exit 1
    }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/project1-installer.XXXXXX")
# No menu entries of the host for the shortcuts the installer makes.
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1 || true

fail() {
    echo "installer test: $*" >&2
    exit 1
}
# A Windows program's standard output, without the console's carriage returns.
windows() {
    wine "$@" | tr -d '\r'
}
# Waits until every process of the prefix has ended (an uninstaller copies itself
# away and returns at once).
settle() {
    timeout 120 wineserver -w || fail "wine processes still running after 120 s"
}
# Waits for the uninstaller's copy of itself (Au_.exe) alone, while another program
# of the prefix goes on.
uninstalling() {
    local waited=0
    while pgrep -f 'Au_\.exe' >/dev/null; do
        [ "$waited" -lt 1200 ] || fail "the uninstaller still running after 120 s"
        sleep 0.1
        waited=$((waited + 1))
    done
}

folder_windows='C:\Program Files\Project1'
exe_windows="$folder_windows\\Project1.exe"
folder="$WINEPREFIX/drive_c/Program Files/Project1"
shortcut_windows='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\FIX CODICE PERSONALE.lnk'
shortcut=$(winepath -u "$shortcut_windows")
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Project1'
data_windows="$(windows cmd /c echo %APPDATA%)\\Project1"
data=$(winepath -u "$data_windows")
setting="$data/Project1.credentials"

install() {
    wine "$setup" /S || fail "the installer failed ($*)"
}

# A backup folder that a run could not copy into stops a quiet install before
# anything is installed.
backup_windows='C:\Copie'
backup=$(winepath -u "$backup_windows")
if wine "$setup" /S "/BACKUP_FOLDER=$backup_windows" 2>/dev/null; then
    fail "an install with a backup folder that does not exist went on"
fi
settle
[ ! -e "$folder" ] || fail "an install refused for its backup folder installed: $(ls -A "$folder")"
[ ! -e "$setting" ] || fail "an install refused for its backup folder wrote $setting"
echo "backup folder that does not exist: the install refused, nothing installed"

install "first install"
cmp "$build/installer/Project1.exe" "$folder/Project1.exe" || fail "Project1.exe not installed"
cmp "$top/src/window/MAINICON.ico" "$folder/Project1.ico" || fail "the icon not installed"
cmp "$top/LICENSE" "$folder/LICENSE.txt" || fail "the licence not installed"
[ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
echo "installed: Project1.exe, Project1.ico, LICENSE.txt, Uninstall.exe in $folder_windows"

[ -f "$shortcut" ] || fail "no Start menu shortcut $shortcut_windows"
link=$(windows "$probe" link "$shortcut_windows")
[ "$link" = "$exe_windows"$'\n'"$folder_windows\\Project1.ico" ] ||
    fail "the shortcut reads: $link"
echo "shortcut: $shortcut_windows -> $exe_windows"

entry=$(windows reg query "$key") || fail "no Add/Remove Programs entry"
for value in "DisplayName +REG_SZ +FIX CODICE PERSONALE" "DisplayVersion +REG_SZ +$version" \
    "UninstallString +REG_SZ +\"C:\\\\Program Files\\\\Project1\\\\Uninstall.exe\"$"; do
    grep -qE "^ +$value" <<<"$entry" || fail "the entry lacks $value: $entry"
done
echo "Add/Remove Programs entry: $key"

cmp "$top/config/Project1.credentials" "$setting" || fail "no credentials setting in $data_windows"
# The user's alone, as the program judges its data folder and its setting.
owner_only() {
    local judged
    judged=$(windows "$probe" private "$data_windows" "$data_windows\Project1.credentials" |
        iconv -f WINDOWS-1252 -t UTF-8) || fail "$1: $judged"
}
owner_only "the installed folder and setting are not the user's alone"
# Where the program itself looks for the setting (its texts are in the ANSI code
# page, Windows-1252).
found=$(windows "$exe_windows" --init-credentials </dev/null 2>&1) &&
    fail "--init-credentials wrote over the installed setting: $found"
found=$(iconv -f WINDOWS-1252 -t UTF-8 <<<"$found")
grep -qF "$data_windows\\Project1.credentials c'è già" <<<"$found" ||
    fail "the program does not find the installed setting: $found"
echo "credentials setting: $data_windows\\Project1.credentials, owner-only, found by the program"

# The user's own values survive a second install.
printf 'user_name=medico\npassword=cambiata\n' >"$setting"
cp "$setting" "$WINEPREFIX/changed.credentials"
install "second install"
cmp "$WINEPREFIX/changed.credentials" "$setting" || fail "a second install overwrote the setting"
cmp "$build/installer/Project1.exe" "$folder/Project1.exe" || fail "Project1.exe not reinstalled"
echo "second install: the user's setting left as it was"

# A client library placed beside the program by hand, as the practice's IT support
# does: the window does not open without one. This one has the entry points the
# program requires and is never called here.
cp "$build/libstand_in_required_client.dll" "$folder/fbclient.dll"
if [ "$window_step" = yes ]; then
    wine "$exe_windows" &
    program=$!
    windows "$probe" close-window "FIX CODICE PERSONALE" 60 >/dev/null ||
        fail "the installed program showed no window"
    status=0
    wait "$program" || status=$?
    [ "$status" = 0 ] || fail "the installed program ended with status $status after WM_CLOSE"
    echo "started: its window came and closed"

    # A quiet uninstall while the program runs is refused and removes nothing: the
    # program's file, held while it runs, would be left with nothing to remove it.
    wine "$exe_windows" &
    program=$!
    windows "$probe" wait-window "FIX CODICE PERSONALE" 60 >/dev/null ||
        fail "the installed program showed no window"
    wine "$folder/Uninstall.exe" /S || fail "the uninstaller did not start"
    uninstalling
    for file in Project1.exe Project1.ico Uninstall.exe; do
        [ -f "$folder/$file" ] || fail "an uninstall while the program ran removed $file"
    done
    [ -f "$shortcut" ] || fail "an uninstall while the program ran removed the shortcut"
    windows reg query "$key" >/dev/null 2>&1 ||
        fail "an uninstall while the program ran removed the Add/Remove Programs entry"
    windows "$probe" close-window "FIX CODICE PERSONALE" 60 >/dev/null ||
        fail "the installed program's window is gone"
    wait "$program" || fail "the installed program ended with an error after WM_CLOSE"
    echo "uninstall while the program runs: refused, nothing removed"
else
    started=$(windows "$exe_windows" --version) || fail "--version failed"
    [ "$started" = "Project1 $version" ] || fail "--version says: $started"
    usage=$(windows "$exe_windows" --help) || fail "--help failed"
    grep -qF -- "--init-credentials" <<<"$usage" || fail "--help says: $usage"
    echo "started: $started (the window step is off)"
fi

# A journal and a report of earlier runs, beside the setting: the user's data folder.
journal="$data/conversione-in-corso-00112233445566778899aabbccddeeff.journal"
report="$data/conversione-2026-01-15_09-30-00.csv"
echo "PROJECT1 RUN JOURNAL 2" >"$journal"
printf 'CODICE_CLIENTE;Vecchio codice;Nuovo codice\r\n' >"$report"
kept_before=$(cd "$data" && sha256sum -- *)

wine "$folder/Uninstall.exe" /S || fail "the uninstaller failed"
settle
# Only the client library placed by hand is left, with its folder.
left=$(ls -A "$folder")
[ "$left" = fbclient.dll ] || fail "left in $folder_windows: $left"
[ ! -e "$shortcut" ] || fail "the Start menu shortcut is still there"
if windows reg query "$key" >/dev/null 2>&1; then
    fail "the Add/Remove Programs entry is still there"
fi
[ -d "$data" ] || fail "the uninstaller removed $data_windows"
kept_after=$(cd "$data" && sha256sum -- *)
[ "$kept_after" = "$kept_before" ] ||
    fail "the user's files changed: before $kept_before, after $kept_after"
echo "uninstalled: program, shortcut and entry gone; the setting, journal, report and" \
    "the client library placed by hand kept"

# An account whose data folder is there (journals, reports) but has no setting gets
# the delivered one in it, its other files untouched.
rm "$setting"
install "install beside the user's files"
cmp "$top/config/Project1.credentials" "$setting" || fail "no setting written into $data_windows"
owner_only "the setting written into the user's folder is not the user's alone"
kept_again=$(cd "$data" && sha256sum -- conversione-*)
[ "$kept_again" = "$(grep -v 'Project1\.credentials$' <<<"$kept_before")" ] ||
    fail "the install changed the user's files: $kept_again"
echo "install into the user's existing folder: the setting written, the journal and report kept"

# The backup folder given to a quiet install becomes the setting's last line, which
# keeps the setting the user's alone; a setting that names a folder keeps its own.
mkdir -p "$backup" "$backup-altra"
wine "$setup" /S "/BACKUP_FOLDER=$backup_windows" || fail "the install with a backup folder failed"
expected="$WINEPREFIX/expected.credentials"
{
    cat "$top/config/Project1.credentials"
    printf 'backup_folder=%s\r\n' "$backup_windows"
} >"$expected"
cmp "$expected" "$setting" || fail "the setting with the backup folder reads: $(cat -A "$setting")"
owner_only "the setting with the backup folder is not the user's alone"
[ -z "$(ls -A "$backup")" ] || fail "the check of the backup folder left: $(ls -A "$backup")"
wine "$setup" /S "/BACKUP_FOLDER=$backup_windows-altra" ||
    fail "the install with another backup folder failed"
cmp "$expected" "$setting" || fail "a second folder changed the setting: $(cat -A "$setting")"
echo "backup folder: written as backup_folder=$backup_windows, owner-only, kept by the next install"

# The uninstaller as an operator sees it: confirmed in its window, its details end
# with an uninstall's words.
if [ "$window_step" = yes ]; then
    wine "$folder/Uninstall.exe" &
    details=$(windows "$probe" uninstall "Disinstallazione di FIX CODICE PERSONALE" 120) ||
        fail "the uninstaller's window: $details"
    settle
    last=$(tail -n 1 <<<"$details")
    [ "$last" = "Disinstallazione completata" ] || fail "the uninstaller's last line: $details"
    [ ! -e "$folder/Project1.exe" ] || fail "the uninstaller's window left Project1.exe"
    echo "uninstall from its window: the details end with \"$last\""
fi
