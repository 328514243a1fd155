#!/usr/bin/env bash
# Kestrum started where it cannot show its window: no display, or a display that does not
# answer, gets one line saying so; a display that answers with a window-system plugin that
# cannot be loaded gets Qt's own reason, never "no display" and never the list of plugins. Each
# ends with exit status 1, never the toolkit's abort.
# Usage: no_display_test.sh PATH-TO-KESTRUM
set -uo pipefail
kestrum=$1
source "$(dirname "$0")/common.sh"

# A display number with no server behind it.
display=59
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done

failures=0
check() {  # check WHAT LINES PATTERN ENV-ASSIGNMENTS...: status 1, LINES lines, the first matching
  local what=$1 lines=$2 pattern=$3
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$kestrum" >"$work/out" 2>"$work/err" </dev/null
  local status=$?
  if [ "$status" -ne 1 ] || [ "$(wc -l <"$work/err")" -ne "$lines" ] ||
    ! head -n 1 "$work/err" | grep -q "$pattern" || grep -q -v '^kestrum: ' "$work/err" ||
    grep -q 'Available platform plugins' "$work/err"; then
    echo "FAIL: $what: exit $status:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  else
    echo "$what: $(cat "$work/err")"
  fi
}
check "no display set" 1 '^kestrum: there is no display'
check "DISPLAY=:$display with no server" 1 '^kestrum: there is no display' DISPLAY=":$display"
check "WAYLAND_DISPLAY naming no server" 1 '^kestrum: there is no display' WAYLAND_DISPLAY=nowhere-$$

start_x_server
check "a plugin that cannot be loaded, with a display that answers" 2 \
  '^kestrum: Could not find the Qt platform plugin "no-such-plugin"' \
  DISPLAY="$DISPLAY" QT_QPA_PLATFORM=no-such-plugin
exit $((failures > 0))
