#!/usr/bin/env bash
# The test command's own rules, where they are cheap to try:
# - scripts/run-ctest lists a skipped test with its reason; its report fails in CI (CI=true),
#   naming the test, and elsewhere sums the skips up in one line and passes;
# - the 32-bit probe of scripts/packages.sh sees a kernel that runs 32-bit programs even with
#   TMPDIR on a file system that runs none (noexec). The kernel is made to run them, whatever it
#   does by itself, in a user namespace whose own binfmt_misc hands i386 programs to /bin/true;
# - scripts/in-user-namespace, through which the emulated 32-bit Wine runs, starts its command
#   however slowly that starts, and refuses other users than root with a reason;
# - a Debian system that an interrupted set-up left half-made is never used;
# - the test command, ended by SIGTERM, leaves nothing it started running;
# - a machine that refuses what a part needs (a kernel before 6.7, which gives a user namespace
#   no binfmt_misc of its own; no user namespaces at all, as in many containers) skips that part
#   with its reason and runs the rest. Both refusals are made here (a preloaded mount() that
#   refuses binfmt_misc; a user namespace that may make no other), and under each this test
#   skips, with that reason, failing nothing, and the emulated systems (scripts/wine32-chroot,
#   scripts/debian-system's arm64) say why in one line.
# What this machine cannot try is skipped (status 77), the reasons in the last line.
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
skipped=()
# What this kernel allows: a user namespace, and one with a binfmt_misc of its own.
userns_error=$(unshare --user --map-root-user true 2>&1) && userns_error=""
binfmt_error=$(source "$source_folder/scripts/packages.sh" && binfmt_misc_refusal)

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
if [ -n "$binfmt_error" ]; then
  skipped+=("the 32-bit probe with a noexec TMPDIR: no user namespace with a binfmt_misc of its own here (Linux 6.7 and later): $binfmt_error")
else
  answer=$(unshare --user --map-root-user --mount --propagation private -- bash -c '
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
      echo ":i386-probe:M::$1:$2:/bin/true:" >/proc/sys/fs/binfmt_misc/register &&
      mount -t tmpfs -o noexec tmpfs "$3" || { echo "cannot set up"; exit; }
    export TMPDIR=$3
    source "$4/scripts/packages.sh"
    if runs_32bit_programs; then echo runs; else echo "runs none"; fi
    ls -A "$3"' _ "$i386_magic" "$i386_mask" "$work/tmp" "$source_folder" 2>&1)
  [ "$answer" = runs ] || fail "with TMPDIR on a noexec file system, the probe says: $answer"
fi

# in-user-namespace starts its command only once every id is mapped, even when the command's side
# is slow to get going (its shell sleeping first, as on a busy machine, once left it waiting for
# ever); for another user than root it says why it cannot and exits 125.
mkdir "$work/slow"
printf '#!/bin/sh\nsleep 0.5\nexec /bin/sh "$@"\n' >"$work/slow/sh"
chmod +x "$work/slow/sh"
if [ "$(id -u)" = 0 ] && [ -z "$userns_error" ]; then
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
  # Not root, or no user namespace here: the script must refuse, saying why.
  [ -n "$userns_error" ] &&
    skipped+=("in-user-namespace starting a command: no user namespace can be made here: $userns_error")
  answer=$(timeout 30 bash "$source_folder/scripts/in-user-namespace" true 2>&1)
  status=$?
fi
[ $status = 125 ] && [[ "$answer" == "in-user-namespace: no user namespace with every id mapped"* ]] ||
  fail "in-user-namespace where it cannot be: status $status, '$answer'"

# A Debian system of scripts/debian-system that an interrupted set-up left half-made (no mark that
# it is whole) is never entered: the run says so and how to make it, and fails.
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$work/systems/kestrum-trixie/usr/bin"
  KESTRUM_SYSTEMS=$work/systems bash "$source_folder/scripts/debian-system" ready trixie &&
    fail "debian-system takes a half-made system for ready"
  answer=$(KESTRUM_SYSTEMS=$work/systems bash "$source_folder/scripts/debian-system" run trixie true 2>&1)
  status=$?
  [ $status = 1 ] && [[ "$answer" == *"half-made"*"debian-system setup trixie"* ]] ||
    fail "debian-system runs in a half-made system: status $status, '$answer'"
fi

# The test command ended by SIGTERM, as a CI time-out ends it, while a step runs (here a
# stand-in for cmake that waits, and leaves an orphan, as mmdebstrap is left behind when the
# unshare that started it ends): it ends at once, and nothing it started runs on.
mkdir "$work/stand-in"
cat >"$work/stand-in/cmake" <<STANDIN
#!/bin/sh
(sleep 600 & echo \$! >"$work/orphan.pid")
echo \$\$ >"$work/step.pid"
exec sleep 600
STANDIN
chmod +x "$work/stand-in/cmake"
(cd "$source_folder" && PATH=$work/stand-in:$PATH KESTRUM_BUILD=$work/run KESTRUM_SKIPPED=$work/run.skipped \
  exec bash scripts/test linux-release) >"$work/run.log" 2>&1 &
run=$!
within() {  # within TENTHS COMMAND...: whether COMMAND succeeds within TENTHS tenths of a second
  for _ in $(seq "$1"); do "${@:2}" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }
if within 300 test -s "$work/step.pid" -a -s "$work/orphan.pid"; then
  kill -TERM $run
  within 50 gone $run || fail "the test command did not end at once on SIGTERM"
  wait $run
  status=$?
  [ $status = 143 ] || fail "the test command ended by SIGTERM exited with $status"
  for process in step orphan; do
    pid=$(cat "$work/$process.pid")
    within 50 gone "$pid" || { fail "the $process the test command started outlived it"; kill "$pid"; }
  done
else
  fail "the stand-in step did not start: $(cat "$work/run.log")"
  kill -TERM $run
fi

# The machines that refuse, made here: this test again, and scripts/wine32-chroot's check, under
# each refusal. Both skip with the refusal's reason and fail nothing.
under_refusal() {  # WHAT REASON COMMAND-PREFIX...
  local what=$1 reason=$2 answer status
  shift 2
  answer=$(KESTRUM_SCRIPTS_TEST_INNER=1 "$@" bash "$source_folder/tests/scripts_test.sh" "$source_folder" 2>&1)
  status=$?
  [ $status = 77 ] && [[ "$(tail -n 1 <<<"$answer")" == SKIPPED:*"$reason"* ]] && ! grep -q FAIL <<<"$answer" ||
    fail "this test $what: status $status, '$answer'"
  local check
  for check in "wine32-chroot check" "debian-system check arm64"; do
    answer=$("$@" bash "$source_folder/scripts/${check%% *}" ${check#* } 2>&1)
    status=$?
    [ $status = 1 ] && [ "$(wc -l <<<"$answer")" = 1 ] && [[ "$answer" == *"$reason"* ]] ||
      fail "$check $what: status $status, '$answer'"
  done
}
if [ -n "${KESTRUM_SCRIPTS_TEST_INNER:-}" ]; then
  :  # this run is itself one of those machines
elif [ "$(id -u)" = 0 ] && [ -z "$binfmt_error" ]; then
  # In a folder that the other user of the test above may read too.
  mkdir -m 755 "$work/preload"
  chmod 711 "$work"
  if cc -shared -fPIC -o "$work/preload/refuse_binfmt_misc.so" "$source_folder/tests/refuse_binfmt_misc.c" -ldl; then
    under_refusal "on a kernel without binfmt_misc in user namespaces" "binfmt_misc" \
      env LD_PRELOAD="$work/preload/refuse_binfmt_misc.so"
  else
    fail "the preloaded mount() that refuses binfmt_misc does not build"
  fi
  under_refusal "where no user namespace can be made" "user namespace" \
    unshare --user --map-root-user --mount -- sh -c 'echo 0 >/proc/sys/user/max_user_namespaces && exec "$@"' _
else
  skipped+=("this test on machines that refuse user namespaces or their binfmt_misc: made only as root where both are allowed")
fi

[ $failures = 0 ] || exit 1
echo "run-ctest lists and reports skips; what this machine allows of the probe and in-user-namespace passed"
if [ ${#skipped[@]} != 0 ]; then
  echo "SKIPPED: $(printf '%s; ' "${skipped[@]}" | sed 's/; $//')"
  exit 77
fi
