#!/usr/bin/env bash
# Makes the Debian package from the build with CPack and runs lintian over it: any
# error fails, warnings and the rest are shown. Also checks that the changelog's
# latest entry is the package's version.
#
# Usage: lintian_test.sh <build folder>. Exit status 77: lintian is missing.
set -euo pipefail
# shellcheck source=tests/packaging/make_package.sh
source "$(dirname "$0")/make_package.sh"

build=$1
command -v lintian >/dev/null || { echo "SKIP: lintian is missing"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

make_package "$build" "$work"

failures=0
# Every tag, informational and pedantic ones included, so that the log tells all;
# overridden tags are shown as O: lines.
status=0
lintian --display-info --pedantic --display-experimental --show-overrides --fail-on none \
    "$deb" >"$work/lintian.log" 2>"$work/lintian.err" || status=$?
cat "$work/lintian.log"
if [ "$status" -ne 0 ]; then
    cat "$work/lintian.err"
    echo "FAIL: lintian ended with $status"
    failures=$((failures + 1))
fi
if grep -q '^E: ' "$work/lintian.log"; then
    echo "FAIL: lintian reports errors"
    failures=$((failures + 1))
fi

# The changelog entry on top names the package's version.
version=$(dpkg-deb -f "$deb" Version)
top=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/project1/changelog.gz | gzip -dc |
    head -n 1)
if [[ "$top" != "project1 ($version) "* ]]; then
    echo "FAIL: the changelog begins with \"$top\", the package is version $version"
    failures=$((failures + 1))
fi

[ $failures -eq 0 ] || exit 1
echo "lintian finds no error in $(basename "$deb")"
