#!/usr/bin/env bash
# Kestrum in a Wayland session without X: weston without a screen (drawing on the CPU with
# pixman), a session bus and an accessibility bus of the test's own. The window shows (weston's
# scene graph names it, Kestrum's own) and Compute gives a file's code, driven over AT-SPI.
# Usage: wayland_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
kestrum=$1
artefacts=$2
mkdir -p "$artefacts"
source "$(dirname "$0")/common.sh"
unset DISPLAY  # no X server at all: Qt chooses Wayland, as in a Wayland session

weston --backend=headless-backend.so --use-pixman --socket=kestrum-wayland --idle-time=0 --debug \
  --width=1280 --height=1024 >"$work/weston.log" 2>&1 &
pids+=($!)
timeout=300 wait_for test -S "$XDG_RUNTIME_DIR/kestrum-wayland" || fail "weston did not start: $(cat "$work/weston.log")"
export WAYLAND_DISPLAY=kestrum-wayland

printf 'checked on Wayland\n' >"$work/file.txt"
expected=$(md5sum "$work/file.txt" | cut -d' ' -f1)

inner=$(cat <<'INNER'
set -euo pipefail
work=$1 kestrum=$2 here=$3 expected=$4
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
XDG_SESSION_TYPE=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANGUAGE= LANG=C.UTF-8 "$kestrum" >"$work/kestrum.log" 2>&1 &
program=$!
stop() { kill "$program" "$launcher" 2>/dev/null || true; wait 2>/dev/null || true; }
trap stop EXIT
# The compositor's own view of what it shows: a top-level window of this program, titled Kestrum.
shown="top-level window 'Kestrum' of kestrum"
for _ in $(seq 200); do
  weston-debug scene-graph >"$work/scene.txt" 2>&1 || true
  grep -q "PID $program, .*$shown" "$work/scene.txt" && break
  kill -0 "$program" 2>/dev/null || { echo "FAIL: Kestrum ended: $(cat "$work/kestrum.log")"; exit 1; }
  sleep 0.1
done
grep -q "PID $program, .*$shown" "$work/scene.txt" ||
  { echo "FAIL: weston shows no window of Kestrum's: $(cat "$work/scene.txt")"; exit 1; }
grep -A1 "$shown" "$work/scene.txt" | sed -n 's/^[[:space:]]*position: /on Wayland, the window at /p'
/usr/bin/python3 "$here/atspi_compute.py" "$work/file.txt" "$expected"
INNER
)
dbus-run-session -- bash -c "$inner" wayland "$work" "$kestrum" "$(dirname "$0")" "$expected" ||
  fail "$(cat "$work/kestrum.log")"
