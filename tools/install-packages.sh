#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
# shellcheck disable=SC2046
$sudo apt-get install -y $(grep -v '^#' "$here/packages.txt")
