#!/usr/bin/env bash
# Kestrum as a screen reader sees it over AT-SPI: in a virtual X server, with a session bus and
# the accessibility bus of its own, the program started with accessibility on.
# Usage: atspi_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
kestrum=$1
artefacts=$2
mkdir -p "$artefacts"
source "$(dirname "$0")/common.sh"
start_x_server

inner=$(cat <<'INNER'
set -euo pipefail
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANGUAGE= LANG=C.UTF-8 "$1" >"$2/kestrum.log" 2>&1 &
program=$!
status=0
/usr/bin/python3 "$3" || status=$?
kill "$program" "$launcher" 2>/dev/null || true
wait 2>/dev/null || true
exit $status
INNER
)
dbus-run-session -- bash -c "$inner" atspi "$kestrum" "$work" "$(dirname "$0")/atspi_tree.py"
