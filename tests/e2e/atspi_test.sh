#!/usr/bin/env bash
# Kestrum as a screen reader sees it over AT-SPI: in a virtual X server, with a session bus and
# the accessibility bus of its own, the program started with accessibility on.
# Usage: atspi_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
[ -n "${KESTRUM_OWN_BUS:-}" ] || exec env KESTRUM_OWN_BUS=1 dbus-run-session -- bash "$0" "$@"
kestrum=$(realpath "$1")
artefacts=$2
mkdir -p "$artefacts"
here=$(realpath "$(dirname "$0")")
source "$here/common.sh"
start_x_server
start_accessibility_bus

QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANGUAGE= LANG=C.UTF-8 "$kestrum" >"$work/kestrum.log" 2>&1 &
pids+=($!)
/usr/bin/python3 "$here/atspi_tree.py" || fail "the window over AT-SPI: see above; Kestrum: $(cat "$work/kestrum.log")"
