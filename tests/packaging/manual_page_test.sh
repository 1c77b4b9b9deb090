#!/usr/bin/env bash
# Checks the manual page against the built program: every option that
# "Project1 --help" lists appears in it as an option, and man formats it without
# a warning.
#
# Usage: manual_page_test.sh <build folder> <manual page>. Exit status 77: man is
# missing.
set -euo pipefail

build=$1
page=$2
command -v man >/dev/null || { echo "SKIP: man is missing"; exit 77; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

help=$("$build/Project1" --help)
# Each -x or --name token, as the usage and the option list print them.
mapfile -t options < <(grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' <<<"$help" |
    sed -E 's/^[^-]*//' | sort -u)
[ "${#options[@]}" -ge 2 ] || fail "no options found in --help:"$'\n'"$help"

# The page's text without its font changes and escaped hyphens.
text=$(sed -E 's/\\-/-/g; s/\\f(\(..|\[[^]]*\]|.)//g; s/\\&//g' "$page")
for option in "${options[@]}"; do
    grep -qE -- "(^|[^[:alnum:]-])${option}([^[:alnum:]-]|$)" <<<"$text" ||
        fail "the manual page does not name $option"
done

# The checks of lintian's manual page test: groff's own warnings, in UTF-8.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$page" 2>&1 >/dev/null) || fail "man could not format the page"
[ -z "$warnings" ] || fail "man warns:"$'\n'"$warnings"

[ $failures -eq 0 ] || exit 1
echo "the manual page names ${options[*]}"
