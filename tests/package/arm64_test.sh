#!/usr/bin/env bash
# The arm64 package as people on arm64 machines install it: made by `scripts/package arm64` on
# this machine twice, from copies of the sources in two folders, the two the same to the byte,
# for arm64, and lintian-clean; then, in the Debian arm64 system of scripts/debian-system (run by
# QEMU), installed with apt, the digest tests and digest-file (cross-built here) run there, and
# Kestrum's window used end to end (a file's code through keys, in Xvfb), and removed again.
# Needs root and the arm64 system made (scripts/test does both).
# Usage: arm64_test.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source_folder=$(realpath "$1")
build=$(realpath -m "$2")
artefacts=$build/artefacts
mkdir -p "$build" "$artefacts"
source "$source_folder/tests/e2e/common.sh"

# Two packages from two folders; the sources' last commit gives both the same time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_folder" log -1 --format=%ct 2>/dev/null || true)}
for copy in one/kestrum two/deeper/sources; do
  copy_sources "$source_folder" "$work/$copy"
  bash "$work/$copy/scripts/package" arm64 "$work/dist-${copy%%/*}" >"$work/package.log" 2>&1 ||
    fail "scripts/package arm64 in $copy: $(tail -n 20 "$work/package.log")"
done
deb=$work/dist-one/kestrum_1.0.0.1_arm64.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/dist-one")"
cmp "$deb" "$work/dist-two/$(basename "$deb")" || fail "two builds of the same sources in two folders differ"
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/kestrum >"$work/kestrum"
file "$work/kestrum" | grep -q "ARM aarch64" || fail "the program is $(file -b "$work/kestrum")"
lintian --allow-root "$deb" >"$work/lintian.txt" 2>/dev/null || true
! grep -q '^[EW]:' "$work/lintian.txt" || fail "lintian: $(grep '^[EW]:' "$work/lintian.txt")"
cp "$deb" "$build/"

# The digest tests and digest-file for arm64, without the window (its tests run on the build
# machine's own Qt).
cmake -S "$source_folder" -B "$build/tests" -DCMAKE_TOOLCHAIN_FILE="$source_folder/cmake/debian-arm64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKESTRUM_WERROR=ON -DBUILD_TESTING=ON -DKESTRUM_GUI=OFF \
  -DKESTRUM_BENCH=OFF >/dev/null
cmake --build "$build/tests" --parallel "$(nproc)" --target digest_tests digest-file >"$work/build.log" 2>&1 ||
  fail "the arm64 tests do not build: $(tail -n 20 "$work/build.log")"

# In the arm64 system: what a person does there, and the tests.
bash "$source_folder/scripts/debian-system" run arm64 bash -c '
  set -euo pipefail
  source_folder=$0 build=$1
  fail() { echo "FAIL (arm64): $*" >&2; exit 1; }
  [ "$(uname -m)" = aarch64 ] || fail "the system runs $(uname -m) programs"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$build/$(basename "$2")" \
    >"$build/apt.txt" 2>&1 || fail "apt-get install: $(cat "$build/apt.txt")"
  trap "DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kestrum >/dev/null 2>&1" EXIT
  "$build/tests/tests/digest_tests" --gtest_brief=1 || fail "the digest tests"
  bash "$source_folder/tests/digest_file_test.sh" "$build/tests/bench/digest-file" || fail "digest-file"
  bash "$source_folder/tests/e2e/desktop_test.sh" /usr/bin/kestrum "$build/artefacts" || fail "the window end to end"
  echo "arm64: $(dpkg-query -W -f="\${Package} \${Version} \${Architecture}" kestrum) installed with apt; digest tests, digest-file and the window passed"
' "$source_folder" "$build" "$deb"
echo "arm64 package: the same from two folders, lintian clean; installed and used in Debian arm64"
