# shellcheck shell=bash
# Sourced by the packaging tests: makes the Debian package from a build with CPack.
#
# make_package BUILD WORK: the package into WORK/out, its path in $deb. On failure
# prints CPack's log and ends the test with status 1.
make_package() {
    local debs
    if ! cpack --config "$1/CPackConfig.cmake" -G DEB -B "$2/out" >"$2/cpack.log" 2>&1; then
        cat "$2/cpack.log"
        echo "FAIL: cpack"
        exit 1
    fi
    debs=("$2"/out/*.deb)
    if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
        echo "FAIL: not one package: ${debs[*]}"
        exit 1
    fi
    # shellcheck disable=SC2034 # read by the test that sources this file
    deb=${debs[0]}
}
