#!/usr/bin/env bash
# Runs shellcheck over the repository's shell scripts: tools/*.sh, tools/windows/*.sh,
# .ci/run and every *.sh under tests/; any finding fails it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
{
    printf '%s\0' tools/*.sh tools/windows/*.sh .ci/run
    find tests -type f -name '*.sh' -print0 | sort -z
} | xargs -0 shellcheck
