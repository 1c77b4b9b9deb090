#!/usr/bin/env bash
# The documents against the tree: every file and folder that the README's Layout
# names exists, every folder of src/ is named there, and every relative link in
# README.md and docs/*.md leads to a file that exists. Names every fault it finds.
#
# In the Layout every name in backquotes is a path: one with a slash from the top of
# the checkout, one without in the folder named last before it; a * matches as in
# the shell.
#
# Usage: bash tests/docs/documentation_test.sh [checkout, default: the one it is in]
set -euo pipefail
top=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
cd "$top"
faults=0
fault() {
    echo "documentation: $*" >&2
    faults=$((faults + 1))
}

layout=$(awk '/^## Layout$/ { inside = 1; next } /^## / { inside = 0 } inside' README.md)
[ -n "$layout" ] || fault "README.md has no section \"## Layout\""

quote='`'
folder=""
declare -A named=()
while IFS= read -r name; do
    case $name in
    */*) path=$name ;;
    *) path=$folder$name ;;
    esac
    named[$path]=1
    if [[ $path == *'*'* ]]; then
        compgen -G "$path" >/dev/null || fault "the Layout names $name ($path): no such file"
    elif [[ $path == */ ]]; then
        [ -d "$path" ] || fault "the Layout names $name ($path): no such folder"
        folder=$path
    else
        [ -e "$path" ] || fault "the Layout names $name ($path): no such file"
    fi
done < <(grep -o "${quote}[^${quote}]*${quote}" <<<"$layout" | tr -d "$quote")

while IFS= read -r found; do
    [ -n "${named[$found/]:-}" ] || fault "the Layout does not name the folder $found/"
done < <(find src -type d | sort)

links=0
for document in README.md docs/*.md; do
    here=$(dirname "$document")
    while IFS= read -r target; do
        target=${target%% *}
        target=${target%%#*}
        case $target in
        "" | [a-z]*:*) continue ;;
        esac
        links=$((links + 1))
        [ -e "$here/$target" ] || fault "$document links to $target: no such file"
    done < <(grep -o '](\([^)]*\))' "$document" | sed 's/^](//; s/)$//')
done

if [ "$faults" -gt 0 ]; then
    echo "documentation: $faults faults" >&2
    exit 1
fi
echo "documentation: the Layout's ${#named[@]} names exist, every folder of src/ is named," \
    "$links relative links lead to files"
