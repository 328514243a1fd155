#!/usr/bin/env bash
# Kestrum in a Wayland session without X: weston without a screen (drawing on the CPU with
# pixman), a session bus and an accessibility bus of the test's own. The window shows (weston's
# scene graph names it, Kestrum's own) and Compute gives a file's code, driven over AT-SPI.
# Usage: wayland_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
[ -n "${KESTRUM_OWN_BUS:-}" ] || exec env KESTRUM_OWN_BUS=1 dbus-run-session -- bash "$0" "$@"
kestrum=$(realpath "$1")
artefacts=$2
mkdir -p "$artefacts"
here=$(realpath "$(dirname "$0")")
source "$here/common.sh"
unset DISPLAY  # no X server at all: Qt chooses Wayland, as in a Wayland session

weston --backend=headless-backend.so --use-pixman --socket=kestrum-wayland --idle-time=0 --debug \
  --width=1280 --height=1024 >"$work/weston.log" 2>&1 &
pids+=($!)
timeout=300 wait_for test -S "$XDG_RUNTIME_DIR/kestrum-wayland" || fail "weston did not start: $(cat "$work/weston.log")"
export WAYLAND_DISPLAY=kestrum-wayland
start_accessibility_bus

printf 'checked on Wayland\n' >"$work/file.txt"
expected=$(md5sum "$work/file.txt" | cut -d' ' -f1)

XDG_SESSION_TYPE=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANGUAGE= LANG=C.UTF-8 "$kestrum" >"$work/kestrum.log" 2>&1 &
kestrum_pid=$!
pids+=($kestrum_pid)
# The compositor's own view of what it shows: a top-level window of this program, titled Kestrum.
shown="top-level window 'Kestrum' of kestrum"
in_scene() {
  weston-debug scene-graph >"$work/scene.txt" 2>&1 || true
  grep -q "PID $kestrum_pid, .*$shown" "$work/scene.txt"
}
timeout=200 wait_for in_scene ||
  fail "weston shows no window of Kestrum's: $(cat "$work/scene.txt"); Kestrum: $(cat "$work/kestrum.log")"
grep -A1 "$shown" "$work/scene.txt" | sed -n 's/^[[:space:]]*position: /on Wayland, the window at /p'
/usr/bin/python3 "$here/atspi_compute.py" "$work/file.txt" "$expected" ||
  fail "Compute over AT-SPI: see above; Kestrum: $(cat "$work/kestrum.log")"
