#!/usr/bin/env bash
# The source package as Debian builds and tests it: made here by `scripts/package --source`; then,
# in a clean Debian system of scripts/debian-system (made afresh from its tarball), unpacked with
# dpkg-source, its Build-Depends alone installed with apt-get build-dep, built with
# dpkg-buildpackage (which runs the build-time tests), and the packages built there tested by
# autopkgtest (debian/tests) in that same system (the null back end).
# Needs root and the system made (scripts/test does both).
# Usage: source_test.sh SOURCE-FOLDER BUILD-FOLDER SYSTEM
set -euo pipefail
source_folder=$(realpath "$1")
build=$(realpath -m "$2")
system=$3
artefacts=$build/artefacts
rm -rf "$build"
mkdir -p "$artefacts"
source "$source_folder/tests/e2e/common.sh"

copy_sources "$source_folder" "$work/kestrum"
bash "$work/kestrum/scripts/package" --source "$build/source" >"$build/package.log" 2>&1 ||
  fail "scripts/package --source: $(tail -n 20 "$build/package.log")"
bash "$source_folder/scripts/debian-system" fresh "$system"
bash "$source_folder/scripts/debian-system" run "$system" bash -c '
  set -euo pipefail
  build=$0 system=$1
  fail() { echo "FAIL ($system): $*" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  cd "$build"
  { apt-get update -qq && apt-get install -y -qq --no-install-recommends dpkg-dev; } >apt.log 2>&1 ||
    fail "dpkg-dev: $(tail -n 5 apt.log)"
  dpkg-source -x source/kestrum_*.dsc kestrum >/dev/null
  apt-get build-dep -y -qq --no-install-recommends ./kestrum >>apt.log 2>&1 ||
    fail "apt-get build-dep: $(tail -n 5 apt.log)"
  (cd kestrum && dpkg-buildpackage -us -uc -b -j"$(nproc)") >build.log 2>&1 ||
    fail "dpkg-buildpackage: $(tail -n 30 build.log)"
  grep "^100% tests passed, 0 tests failed out of [1-9]" build.log || fail "no tests ran at build time"
  apt-get install -y -qq --no-install-recommends autopkgtest >>apt.log 2>&1 || fail "autopkgtest: $(tail -n 5 apt.log)"
  autopkgtest --output-dir autopkgtest ./kestrum/ ./kestrum_*.deb -- null >autopkgtest.log 2>&1 ||
    fail "autopkgtest: $(tail -n 40 autopkgtest.log)"
  sed -n "/@@@@@@@@@@@@@@@@@@@@ summary/,\$p" autopkgtest.log
' "$build" "$system"
summary=$(sed -n '/@@@@@@@@@@@@@@@@@@@@ summary/,$p' "$build/autopkgtest.log")
for test in check-codes window; do
  grep -qx "$test *PASS" <<<"$summary" || fail "autopkgtest: $test did not pass: $summary"
done
echo "source package: built in the $system system from its Build-Depends alone; its build-time tests and autopkgtest passed there"
