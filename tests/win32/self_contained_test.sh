#!/usr/bin/env bash
# Kestrum.exe is one file that needs nothing installed: it imports only the system's own DLLs
# (the C++ runtime is linked in) and stays within 1 MiB; its manifest asks for long paths and
# for the rights of the user who starts it, never more.
# Usage: self_contained_test.sh OBJDUMP KESTRUM.EXE
set -euo pipefail
objdump=$1
program=$2
allowed="comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll"
imports=$("$objdump" -p "$program" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | xargs)
for dll in $imports; do
  [[ " $allowed " == *" $dll "* ]] || { echo "FAIL: imports $dll (all: $imports)"; exit 1; }
done
size=$(stat -c %s "$program")
[ "$size" -le 1048576 ] || { echo "FAIL: $size bytes"; exit 1; }
for part in '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
            '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
  grep -qF "$part" "$program" || { echo "FAIL: the manifest lacks $part"; exit 1; }
done
echo "$(basename "$program"): $size bytes, imports $imports"
