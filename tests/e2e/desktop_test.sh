#!/usr/bin/env bash
# Kestrum as a person uses it, in a real X server with a window manager: type a path, Tab to
# Compute, press Space, Tab into the result, copy it and compare the clipboard with md5sum.
# Usage: desktop_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
kestrum=$1
artefacts=$2
mkdir -p "$artefacts"
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$artefacts/kestrum-failure.png" 2>/dev/null || true
  exit 1
}

# Polls a command until it succeeds, for up to 10 seconds.
wait_for() {
  for _ in $(seq 100); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# Without a window manager nothing gets the keyboard focus.
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

LANGUAGE= LANG=C.UTF-8 "$kestrum" >"$work/kestrum.log" 2>&1 &
kestrum_pid=$!
pids+=($kestrum_pid)
wait_for xdotool search --onlyvisible --class kestrum || fail "no Kestrum window"
window=$(xdotool search --onlyvisible --class kestrum | head -n 1)
wait_for sh -c "[ \"\$(xdotool getactivewindow)\" = $window ]" || fail "the window is not active"

title=$(xprop -id "$window" _NET_WM_NAME | sed 's/^[^"]*"\(.*\)"$/\1/')
[ "$title" = Kestrum ] || fail "title is '$title'"
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = 456x135 ] || fail "client area is $size"

# Copies the text of the focused field through the clipboard; a marker first, so that a copy
# that copies nothing cannot pass for one.
copy_focused_field() {
  printf 'nothing copied' | xclip -selection clipboard -i >/dev/null 2>&1
  xdotool key ctrl+c
  wait_for sh -c '[ "$(xclip -o -selection clipboard)" != "nothing copied" ]' || true
  xclip -o -selection clipboard 2>/dev/null
}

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
