#!/usr/bin/env bash
# Creates the two demo databases in the given folder: the patients register
# (Pazienti.fdb, dialect 1, like the practice's old InterBase database) and the
# configuration database with the settings text and the appointment tables
# (Agenda.fdb, dialect 3). Old files of those names are replaced. Prints the
# absolute path of each.
#
# Usage: bash tools/create-demo-databases.sh <folder>
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
    echo "usage: $0 <folder>" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
isql=${ISQL:-isql-fb}
command -v "$isql" >/dev/null || {
    echo "$0: $isql not found (Debian package firebird3.0-utils)" >&2
    exit 1
}

mkdir -p -- "$1"
folder=$(cd -- "$1" && pwd -P)
patients="$folder/Pazienti.fdb"
configuration="$folder/Agenda.fdb"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# The embedded engine keeps its lock files in $FIREBIRD_LOCK, by default
# /tmp/firebird, which belongs to the firebird group and so is closed to other
# users. Nothing else has the new files open, so a private lock folder is safe.
if [ -z "${FIREBIRD_LOCK:-}" ]; then
    mkdir "$work/lock"
    export FIREBIRD_LOCK="$work/lock"
fi

# create_database <file> <dialect> <sql file>
create_database() {
    local file=$1 dialect=$2 sql=$3 script="$work/script.sql" output
    rm -f -- "$file"
    {
        printf 'SET SQL DIALECT %d;\n' "$dialect"
        # The password is not checked on the embedded engine.
        printf "CREATE DATABASE '%s' USER 'SYSDBA' PASSWORD 'masterkey'" "${file//\'/\'\'}"
        printf ' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n'
        cat -- "$sql"
    } >"$script"
    if ! output=$("$isql" -q -b -i "$script" 2>&1); then
        printf '%s\n' "$output" >&2
        echo "$0: could not create $file" >&2
        rm -f -- "$file"
        exit 1
    fi
}

create_database "$patients" 1 "$here/demo/pazienti.sql"
create_database "$configuration" 3 "$here/demo/agenda.sql"

echo "Patients database: $patients"
echo "Configuration database: $configuration"
