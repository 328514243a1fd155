#!/usr/bin/env bash
# Runs a Windows test program with the Wine prefix set to a screen density, as a user sets it
# in Windows's display settings (the current user's LogPixels), and sets it back afterwards.
# Usage: at-dpi.sh DPI RUNNER WINE-COMMAND... PROGRAM.exe [ARGUMENTS...]
# (RUNNER is what runs the program, such as in-x-server.sh; WINE-COMMAND the words before the
# first .exe, which also run Wine's reg.)
set -uo pipefail
dpi=$1
runner=$2
shift 2
wine=()
while [ $# -gt 0 ] && [[ $1 != *.exe ]]; do
  wine+=("$1")
  shift
done
key='HKCU\Control Panel\Desktop'
"${wine[@]}" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
status=$?
[ $status -eq 77 ] && exit 77  # this Wine cannot run here: skipped
[ $status -eq 0 ] || { echo "could not set LogPixels to $dpi" >&2; exit 1; }
bash "$runner" "${wine[@]}" "$@"
status=$?
"${wine[@]}" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
exit $status
