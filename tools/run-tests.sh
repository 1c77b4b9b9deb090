#!/usr/bin/env bash
# Checks the sources and runs every test; CI runs exactly this. Tests make their own
# databases; the ones that need a server start a throwaway one on 127.0.0.1.
#
# In order: the formatting of src/, tests/ and bench/; shellcheck over the shell
# scripts; one build into build-asan/ in which every warning is an error, with
# AddressSanitizer and UndefinedBehaviorSanitizer; clang-tidy over src/, tests/ and
# bench/; the whole suite on that build; the Windows cross build and its tests under
# wine. The first failure ends it. One build serves the warnings, tidy and the
# suite: on two cores a second build and a second run of the suite cost a quarter
# of an hour, and a sanitized run finds all that a plain one does and more.
#
# Usage: bash tools/run-tests.sh [--quick]
#   --quick  only build into build/ and run the tests there
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/jobs.sh
source "$top/tools/jobs.sh"
jobs=$(project1_jobs)
quick=no
case ${1:-} in
"") ;;
--quick) quick=yes ;;
*)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac

export QT_QPA_PLATFORM=offscreen

started=$(date +%s)
# Each step with the minutes:seconds since the start, so that a slow one shows.
step() {
    local elapsed=$(($(date +%s) - started))
    printf '\n== %s (at %d:%02d)\n' "$*" $((elapsed / 60)) $((elapsed % 60))
}
run_suite() {
    ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout 600
}

if [ "$quick" = yes ]; then
    bash "$top/tools/build.sh"
    run_suite "$top/build"
    exit 0
fi

step "Formatting"
bash "$top/tools/check-format.sh"
step "shellcheck"
bash "$top/tools/check-shell.sh"
# Children (run_driver, the program itself) inherit these; isql-fb and the
# Firebird server are not instrumented and ignore them. The runtime's tracking of
# dynamic TLS blocks is off: with the client library's thread-local blocks it
# now and then handed the leak scan a bogus range at exit, and the blocks stay
# reachable for the scan through glibc's own pointers anyway.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0:check_initialization_order=1:strict_init_order=1
export LSAN_OPTIONS="suppressions=$top/tools/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "Build, warnings as errors, sanitized"
bash "$top/tools/build.sh" --strict --sanitize
step "clang-tidy"
bash "$top/tools/check-tidy.sh" "$top/build-asan"
step "Tests, sanitized"
run_suite "$top/build-asan"

step "Windows cross build under wine"
bash "$top/tools/windows-cross-check.sh"
step "All passed"
