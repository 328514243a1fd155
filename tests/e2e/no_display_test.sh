#!/usr/bin/env bash
# Kestrum started where no display answers: one line on standard error and exit status 1, never
# the toolkit's abort.
# Usage: no_display_test.sh PATH-TO-KESTRUM
set -uo pipefail
kestrum=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A display number with no server behind it.
display=59
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done

failures=0
check() {  # check WHAT ENV-ASSIGNMENTS...
  local what=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$@" \
    "$kestrum" >"$work/out" 2>"$work/err" </dev/null
  local status=$?
  local lines
  lines=$(wc -l <"$work/err")
  if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -q '^kestrum: there is no display' "$work/err"; then
    echo "FAIL: $what: exit $status, $lines lines:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  else
    echo "$what: $(cat "$work/err")"
  fi
}
check "no display set"
check "DISPLAY=:$display with no server" DISPLAY=":$display"
check "WAYLAND_DISPLAY naming no server" WAYLAND_DISPLAY=nowhere-$$
exit $((failures > 0))
