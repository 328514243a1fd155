#!/usr/bin/env bash
# The package for another architecture (arm64, armhf) as people on such machines install it:
# cross-built by `scripts/package ARCH` on this machine twice, from copies of the sources in two
# folders, the two the same to the byte, and lintian-clean; then, in that architecture's Debian
# system of scripts/debian-system (run by QEMU), installed with apt, the digest tests and
# digest-file (cross-built here) run there, Kestrum's window used end to end (a file's code
# through keys, in Xvfb), and removed again.
# Needs root and the system made (scripts/test does both).
# Usage: cross_test.sh ARCH SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
architecture=$1
source_folder=$(realpath "$2")
build=$(realpath -m "$3")
artefacts=$build/artefacts
mkdir -p "$build" "$artefacts"
source "$source_folder/tests/e2e/common.sh"
source "$source_folder/scripts/packages.sh"

# Two packages from two folders; the sources' last commit gives both the same time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_folder" log -1 --format=%ct 2>/dev/null || true)}
for copy in one/kestrum two/deeper/sources; do
  copy_sources "$source_folder" "$work/$copy"
  bash "$work/$copy/scripts/package" "$architecture" "$work/dist-${copy%%/*}" >"$work/package.log" 2>&1 ||
    fail "scripts/package $architecture in $copy: $(tail -n 20 "$work/package.log")"
done
deb=$work/dist-one/kestrum_1.0.0.1-1_$architecture.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/dist-one")"
for made in "$deb" "$work/dist-one/kestrum-dbgsym_1.0.0.1-1_$architecture.deb"; do
  cmp "$made" "$work/dist-two/$(basename "$made")" || fail "two builds of the same sources in two folders differ: $(basename "$made")"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
declare -A machine_of=([arm64]="ARM aarch64" [armhf]="ARM, EABI5")
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/kestrum >"$work/kestrum"
file "$work/kestrum" | grep -q "${machine_of[$architecture]}" || fail "the program is $(file -b "$work/kestrum")"
lintian --allow-root "$work/dist-one/kestrum_1.0.0.1-1_$architecture.changes" >"$work/lintian.txt" 2>/dev/null || true
! grep -q '^[EW]:' "$work/lintian.txt" || fail "lintian: $(grep '^[EW]:' "$work/lintian.txt")"
cp "$deb" "$build/"

# The digest tests and digest-file for the architecture, without the window (its tests run on
# the build machine's own Qt), cross-built with Debian's cross compilers.
install_cross_build_packages "$architecture"
triple=$(dpkg-architecture -a "$architecture" -qDEB_HOST_GNU_TYPE 2>/dev/null)
cmake -S "$source_folder" -B "$build/tests" -DCMAKE_SYSTEM_NAME=Linux \
  -DCMAKE_SYSTEM_PROCESSOR="$(dpkg-architecture -a "$architecture" -qDEB_HOST_GNU_CPU 2>/dev/null)" \
  -DCMAKE_C_COMPILER="$triple-gcc" -DCMAKE_CXX_COMPILER="$triple-g++" \
  -DCMAKE_BUILD_TYPE=Release -DKESTRUM_WERROR=ON -DBUILD_TESTING=ON -DKESTRUM_GUI=OFF \
  -DKESTRUM_BENCH=OFF >/dev/null
cmake --build "$build/tests" --parallel "$(nproc)" --target digest_tests digest-file >"$work/build.log" 2>&1 ||
  fail "the $architecture tests do not build: $(tail -n 20 "$work/build.log")"

# In the system: what a person does there, and the tests.
bash "$source_folder/scripts/debian-system" run "$architecture" bash -c '
  set -euo pipefail
  source_folder=$0 build=$1 architecture=$3
  fail() { echo "FAIL ($architecture): $*" >&2; exit 1; }
  [ "$(dpkg --print-architecture)" = "$architecture" ] || fail "the system is $(dpkg --print-architecture)"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$build/$(basename "$2")" \
    >"$build/apt.txt" 2>&1 || fail "apt-get install: $(cat "$build/apt.txt")"
  trap "DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kestrum >/dev/null 2>&1" EXIT
  "$build/tests/tests/digest_tests" --gtest_brief=1 || fail "the digest tests"
  bash "$source_folder/tests/digest_file_test.sh" "$build/tests/bench/digest-file" || fail "digest-file"
  bash "$source_folder/tests/e2e/desktop_test.sh" /usr/bin/kestrum "$build/artefacts" || fail "the window end to end"
  echo "$architecture: $(dpkg-query -W -f="\${Package} \${Version} \${Architecture}" kestrum) installed with apt; digest tests, digest-file and the window passed"
' "$source_folder" "$build" "$deb" "$architecture"
echo "$architecture package: the same from two folders, lintian clean; installed and used in Debian $architecture"
