# shellcheck shell=bash
# Sourced by the tools: how many jobs a build, the tests and clang-tidy run at once.
# PROJECT1_JOBS sets it, else CMake's own CMAKE_BUILD_PARALLEL_LEVEL, else every core,
# so that a shared or small machine can keep some for itself.
project1_jobs() {
    local jobs=${PROJECT1_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-}}
    if [ -z "$jobs" ]; then
        nproc
    elif [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "$jobs"
    else
        echo "PROJECT1_JOBS must be a positive number of jobs, not '$jobs'" >&2
        return 1
    fi
}
