#!/usr/bin/env bash
# A second Compute given while the first one waits on a slow file system: the keys that change
# the name and press Compute again wait until the first command has returned, so the result is
# the code of the name the field ends with. The slow file is fault_fs's `slow` (every look-up
# takes 3 seconds); the other is its `whole`, whose code differs. Linux's Kestrum, or
# Kestrum.exe under Wine (which sees /a/b as Z:\a\b), in a real X server with a window manager.
# Usage: second_compute_test.sh KESTRUM ARTEFACT-FOLDER [WINE-COMMAND...]
set -euo pipefail
kestrum=$1
artefacts=$2
shift 2
wine=("$@")
mkdir -p "$artefacts"
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/../fault_fs.sh"
source "$(dirname "$0")/../names.sh"
under_wine=$([ ${#wine[@]} -gt 0 ] && echo 1 || echo 0)
if [ $under_wine = 1 ]; then
  "${wine[@]}" --version >/dev/null || exit 77  # this Wine cannot run here: skipped, wine-run says why
  export WINEDEBUG=-all
fi
trap '[ $under_wine = 1 ] && end_wine_programs; unmount_fault_fs; cleanup' EXIT
mount_fault_fs
start_x_server
[ $under_wine = 1 ] && end_wine_programs  # Wine's desktop process stays bound to its display

LANGUAGE= LANG=C.UTF-8 "${wine[@]}" "$kestrum" >"$work/kestrum.log" 2>&1 &
pids+=($!)
window=$(timeout=600 kestrum_window "$work/kestrum.log")

# The slow file, computed; then, while its look-ups still wait, the field entered again (Tab
# selects its text), the other name typed over it, and Compute pressed again.
slow=$(name_for "$mount_point/slow")
whole=$(name_for "$mount_point/whole")
xdotool type --delay 5 "$slow"
looked_up=$(lookups_of slow)
xdotool key Tab Tab Tab space
# The first Compute has begun once it waits on the slow file's first look-up; its status shows
# only after two of them, while the window does not answer.
more_lookups() { [ "$(lookups_of slow)" -gt "$looked_up" ]; }
timeout=50 wait_for more_lookups || fail "Compute did not look the file up"
started=$(date +%s%N)
xdotool key Tab  # from Compute, the field is next
xdotool type --delay 5 "$whole"
xdotool key Tab Tab Tab space
given_in=$((($(date +%s%N) - started) / 1000000))
[ $given_in -lt 2500 ] || fail "the keys took $given_in ms, longer than the first look-up"

# Afterwards: the field holds the second name, and the result is its code, and stays so.
expected=$(fault_fs_code 1048576)
xdotool key Tab Tab
copied=$(copy_result "$expected")
import -window root "$artefacts/second-compute$([ $under_wine = 1 ] && echo -wine).png"
[ "$copied" = "$expected" ] || fail "the result is '$copied', not the code of $whole ($expected)"
sleep 4  # long enough for the first command, were it still running, to put its code
xdotool key shift+Tab Tab
copied=$(copy_result "$expected")
[ "$copied" = "$expected" ] || fail "the result changed to '$copied'"
xdotool key shift+Tab  # the field comes before the result in the Tab order
for _ in $(seq 10); do
  field=$(timeout=100 copy_focused_field)
  [ "$field" = "$whole" ] && break
done
[ "$field" = "$whole" ] || fail "the field holds '$field'"
echo "second Compute during a slow first one (keys given in $given_in ms): the field's file's code, $expected"
