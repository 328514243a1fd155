#!/usr/bin/env bash
# Makes the picture of Kestrum's window that README shows: the program itself, in a virtual X
# server under openbox, with a file's check code computed, taken with its frame.
# Usage: tools/make-screenshot.sh PATH-TO-KESTRUM OUTPUT.png
set -euo pipefail
kestrum=$(realpath "$1")
output=$(realpath -m "$2")
source "$(dirname "$0")/../tests/e2e/common.sh"
start_x_server 800x400

# A download, named as a person types it in its folder.
mkdir "$work/Downloads"
cd "$work/Downloads"
file=kestrum-1.0.0.1-windows.zip
head -c 700000 /dev/zero >"$file"
LANGUAGE= LANG=C.UTF-8 "$kestrum" >"$work/kestrum.log" 2>&1 &
pids+=($!)
window=$(kestrum_window "$work/kestrum.log")
xdotool type --delay 5 "$file"
xdotool key Tab Tab Tab space Tab Tab
expected=$(md5sum "$file" | cut -d' ' -f1)
[ "$(copy_focused_field)" = "$expected" ] || fail "the window does not show the file's code"
xdotool key shift+Tab shift+Tab  # the focus on Compute, as after pressing it
import -window "$window" -frame -define png:exclude-chunks=date,time "$output"
echo "$output: $(identify -format '%wx%h' "$output")"
