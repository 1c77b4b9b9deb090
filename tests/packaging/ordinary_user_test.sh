#!/usr/bin/env bash
# The README's way from the package to a finished run, as an ordinary account with no
# sudo: the package installed with apt-get (as root), the account made and put in the
# group firebird (as root, once), then, as that account only, the credentials written
# with --init-credentials, the check and a run on databases in its own home. The
# package and the account are removed afterwards.
#
# It changes the machine, so it runs only as root, and only where the package is not
# installed already (it would replace it). Exit status 77: skipped.
#
# Usage: ordinary_user_test.sh <build folder> <source folder>
set -euo pipefail
# shellcheck source=tests/packaging/make_package.sh
source "$(dirname "$0")/make_package.sh"

build=$1
source=$2
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to install the package"; exit 77; }
for tool in cpack apt-get useradd userdel adduser su isql-fb flock; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
if dpkg-query -W -f='${Status}' project1 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIP: project1 is installed on this machine"
    exit 77
fi

# One at a time on a machine: the package and dpkg are the machine's.
exec 9>/var/lock/project1-ordinary-user-test.lock
flock 9

work=$(mktemp -d)
chmod 755 "$work"
account="p1user$$"
cleanup() {
    apt-get purge -y project1 >/dev/null 2>&1 || true
    userdel -r "$account" >/dev/null 2>&1 || true
    rm -rf -- "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

make_package "$build" "$work"
# As root: the install, the account and its group (README, "Installing").
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
useradd -m -s /bin/bash "$account"
adduser "$account" firebird >/dev/null
home=$(getent passwd "$account" | cut -d: -f6)
mkdir "$work/tools"
cp -r "$source/tools/create-demo-databases.sh" "$source/tools/demo" "$work/tools/"
chmod -R a+rX "$work/tools"

# From here on only the account, in a login shell of its own (the new group), with
# no sudo and nothing of root's but the installed program.
as_account() { su - "$account" -c "$1" </dev/null; }
as_account "bash $work/tools/create-demo-databases.sh \$HOME/studio >/dev/null" ||
    fail "the account could not create its databases"
credentials=$(printf 'SYSDBA\nmasterkey\n' | su - "$account" -c "Project1 --init-credentials" 2>&1) ||
    fail "--init-credentials: $credentials"
setting="$home/.config/Project1/Project1.credentials"
[ "$(stat -c '%a %U' "$setting")" = "600 $account" ] ||
    fail "the setting is $(stat -c '%a %U' "$setting")"

databases="--patients \$HOME/studio/Pazienti.fdb --config \$HOME/studio/Agenda.fdb"
checked=$(as_account "Project1 --check $databases" 2>&1) || fail "--check: $checked"
grep -q "Esito: la conversione si potrebbe avviare" <<<"$checked" || fail "--check said: $checked"
ran=$(as_account "Project1 --yes $databases" 2>&1) || fail "the run: $ran"
grep -q "Finito!" <<<"$ran" || fail "the run said: $ran"
reports=$(as_account "ls \$HOME/.local/share/Project1/" 2>&1)
grep -q "^conversione-.*\.csv$" <<<"$reports" || fail "no report: $reports"
echo "PASS: installed, set up and run as $account without root"
