#!/usr/bin/env bash
# Kestrum as a person uses it, in a real X server with a window manager: type a path, Tab to
# Compute, press Space, Tab into the result, copy it and compare the clipboard with md5sum.
# Usage: desktop_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
kestrum=$1
artefacts=$2
mkdir -p "$artefacts"
source "$(dirname "$0")/common.sh"
start_x_server

start_kestrum "$kestrum"

title=$(xprop -id "$window" _NET_WM_NAME | sed 's/^[^"]*"\(.*\)"$/\1/')
[ "$title" = Kestrum ] || fail "title is '$title'"
size=$(client_size "$window")
[ "$size" = 456x135 ] || fail "client area is $size"

# Compute with the prompt still in the file name: the not-found message, in Chinese.
xdotool key Tab Tab Tab space Tab Tab
[ "$(copy_focused_field)" = "打开指定文件失败! 请重新选择文件..." ] || fail "not-found message"

# A real file: typed over the selected prompt, computed, copied.
xdotool key shift+Tab
file=$work/sample.bin
head -c 300000 /dev/urandom >"$file"
xdotool type --delay 5 "$file"
xdotool key Tab Tab Tab space Tab Tab
copied=$(copy_focused_field)
expected=$(md5sum "$file" | cut -d' ' -f1)
[ "$copied" = "$expected" ] || fail "copied '$copied', md5sum says '$expected'"

import -window root "$artefacts/kestrum-e2e.png"

# Closing the window ends the program.
xdotool key alt+F4
wait_for sh -c "! kill -0 $kestrum_pid" || fail "the program did not end with its window"
echo "end to end: check code $copied copied; title and size as stored"
