#!/usr/bin/env bash
# The test command's own rules, where they are cheap to try:
# - scripts/run-ctest lists a skipped test with its reason; its report fails in CI (CI=true),
#   naming the test, and elsewhere sums the skips up in one line and passes;
# - the 32-bit probe of scripts/packages.sh sees a kernel that runs 32-bit programs even with
#   TMPDIR on a file system that runs none (noexec). The kernel is made to run them, whatever it
#   does by itself, in a user namespace whose own binfmt_misc hands i386 programs to /bin/true;
# - scripts/in-user-namespace, through which the emulated 32-bit Wine runs, starts its command
#   however slowly that starts, and refuses other users than root with a reason.
# Usage: scripts_test.sh SOURCE-FOLDER
set -uo pipefail
source_folder=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A project of two tests, one of which skips with a reason.
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
add_test(NAME runs COMMAND true)
add_test(NAME skips COMMAND sh -c "echo looking; echo 'no widget on this machine' >&2; exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
EOF
cmake -S "$work/project" -B "$work/build" >/dev/null || fail "the project does not configure"
KESTRUM_SKIPPED=$work/skipped bash "$source_folder/scripts/run-ctest" "$work/build" >"$work/ctest.log" 2>&1 ||
  fail "run-ctest failed: $(cat "$work/ctest.log")"
[ "$(cat "$work/skipped")" = "$work/build: skips: no widget on this machine" ] ||
  fail "listed as skipped: $(cat "$work/skipped")"
report=$(CI=true bash "$source_folder/scripts/run-ctest" --report "$work/skipped")
[ $? = 1 ] && [[ "$report" == *"skips: no widget on this machine"* ]] || fail "in CI: '$report'"
report=$(CI= bash "$source_folder/scripts/run-ctest" --report "$work/skipped")
[ $? = 0 ] && [ "$report" = "Skipped 1 tests (not run on this machine): $work/build: skips: no widget on this machine" ] ||
  fail "outside CI: '$report'"
: >"$work/none"
[ -z "$(CI=true bash "$source_folder/scripts/run-ctest" --report "$work/none")" ] || fail "a report of no skips"

# The probe, with TMPDIR on a noexec file system.
# binfmt_misc's entry for i386 programs, as the emulated Wine's chroot registers it.
eval "$(grep -E '^i386_(magic|mask)=' "$source_folder/scripts/wine32-chroot")"
mkdir "$work/tmp"
answer=$(unshare --user --map-root-user --mount --propagation private -- bash -c '
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
    echo ":i386-probe:M::$1:$2:/bin/true:" >/proc/sys/fs/binfmt_misc/register &&
    mount -t tmpfs -o noexec tmpfs "$3" || { echo "cannot set up"; exit; }
  export TMPDIR=$3
  source "$4/scripts/packages.sh"
  if runs_32bit_programs; then echo runs; else echo "runs none"; fi
  ls -A "$3"' _ "$i386_magic" "$i386_mask" "$work/tmp" "$source_folder" 2>&1)
if [ "$answer" = "cannot set up" ]; then
  fail "no user namespace with a binfmt_misc of its own on this kernel (Linux $(uname -r); 6.7 and later have it)"
elif [ "$answer" != runs ]; then
  fail "with TMPDIR on a noexec file system, the probe says: $answer"
fi

# in-user-namespace starts its command only once every id is mapped, even when the command's side
# is slow to get going (its shell sleeping first, as on a busy machine, once left it waiting for
# ever); for another user than root it says why it cannot and exits 125.
mkdir "$work/slow"
printf '#!/bin/sh\nsleep 0.5\nexec /bin/sh "$@"\n' >"$work/slow/sh"
chmod +x "$work/slow/sh"
if [ "$(id -u)" = 0 ]; then
  answer=$(PATH=$work/slow:$PATH timeout 30 bash "$source_folder/scripts/in-user-namespace" cat /proc/self/uid_map 2>&1)
  status=$?
  [ $status = 0 ] && [ "$(echo $answer)" = "0 0 4294967295" ] ||
    fail "in a user namespace, started slowly: status $status, '$answer'"
  # The same script, where another user can read it.
  shared=$(mktemp -d)
  chmod 755 "$shared"
  cp "$source_folder/scripts/in-user-namespace" "$shared/"
  answer=$(cd / && setpriv --reuid=65534 --regid=65534 --clear-groups \
    timeout 30 bash "$shared/in-user-namespace" true 2>&1)
  status=$?
  rm -rf "$shared"
else
  answer=$(timeout 30 bash "$source_folder/scripts/in-user-namespace" true 2>&1)
  status=$?
fi
[ $status = 125 ] && [[ "$answer" == "in-user-namespace: no user namespace with every id mapped"* ]] ||
  fail "in a user namespace as another user than root: status $status, '$answer'"

[ $failures = 0 ] && echo "run-ctest lists and reports skips; the 32-bit probe runs from the build folder; in-user-namespace starts a slow command and refuses other users"
[ $failures = 0 ]
