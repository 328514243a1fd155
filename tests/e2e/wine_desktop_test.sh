#!/usr/bin/env bash
# Kestrum.exe as a person uses it, under Wine in a real X server with a window manager: the
# title and client size, the prompt selected at start, a typed path computed and copied, the
# not-found message, Browse by keyboard in the system's dialog, a file held by another program
# with no sharing (the error box, OK, the status kept, a later Compute that works), and starts
# asked to show the window minimised or maximised.
# Usage: wine_desktop_test.sh KESTRUM.EXE PROBE.EXE ARTEFACT-FOLDER WINE-COMMAND...
set -euo pipefail
kestrum=$1
probe=$2
artefacts=$3
shift 3
wine=("$@")
mkdir -p "$artefacts"
source "$(dirname "$0")/common.sh"

"${wine[@]}" --version >/dev/null || exit 77  # this Wine cannot run here: skipped, wine-run says why
export WINEDEBUG=-all
start_x_server
end_wine_programs  # Wine's desktop process stays bound to the display it started on
trap 'end_wine_programs; cleanup' EXIT
"${wine[@]}" regedit "$(dirname "$0")/wine-fonts.reg" >/dev/null 2>&1 || fail "regedit"

source "$(dirname "$0")/../names.sh"
under_wine=1
arch=$(basename "$(dirname "$(dirname "$(dirname "$kestrum")")")")

"${wine[@]}" "$kestrum" >"$work/kestrum.log" 2>&1 &
kestrum_pid=$!
pids+=($kestrum_pid)
window=$(timeout=300 kestrum_window "$work/kestrum.log")
size=$(client_size "$window")
[ "$size" = 456x135 ] || fail "client area is $size"

# At start the prompt is selected: a copy copies it whole.
[ "$(copy_focused_field)" = "请选择需要校验的文件..." ] || fail "the prompt is not selected"

# Compute with the prompt: the not-found message, in Chinese.
xdotool key Tab Tab Tab space Tab Tab
[ "$(copy_focused_field)" = "打开指定文件失败! 请重新选择文件..." ] || fail "not-found message"

# A real file: typed over the selected prompt, computed, copied. Enter in the field does nothing.
xdotool key shift+Tab
file=$work/sample.bin
head -c 300000 /dev/urandom >"$file"
expected=$(md5sum "$file" | cut -d' ' -f1)
xdotool type --delay 5 "$(name_for "$file")"
xdotool key Return Escape Tab
[ "$(copy_focused_field)" = "打开指定文件失败! 请重新选择文件..." ] || fail "Enter or Escape in the field did something"
xdotool key Tab Tab space Tab Tab
copied=$(copy_result "$expected")
[ "$copied" = "$expected" ] || fail "copied '$copied', md5sum says '$expected'"

# Browse by keyboard: from the result Tab to the button, Enter; the dialog opens on the file name, where the
# path is typed and confirmed. The path lands in the file name, and Compute gives its code.
other=$work/other.bin
head -c 5000 /dev/urandom >"$other"
xdotool key Tab Return
timeout=150 wait_for active_is_not "$window" || fail "no open-file dialog"
sleep 0.5
import -window root "$artefacts/kestrum-wine-$arch-dialog.png"
xdotool type --delay 5 "$(name_for "$other")"
xdotool key Return
wait_for active_is "$window" || fail "the dialog did not close"
xdotool key shift+Tab shift+Tab
[ "$(copy_focused_field)" = "$(name_for "$other")" ] || fail "the chosen path is not in the field"
xdotool key Tab Tab Tab Return Tab Tab
[ "$(copy_result "$(md5sum "$other" | cut -d' ' -f1)")" = "$(md5sum "$other" | cut -d' ' -f1)" ] ||
  fail "the chosen file's code"

# Held by another program with no sharing: the error box, with the executable's name as title.
held=$work/held.bin
head -c 1000 /dev/urandom >"$held"
"${wine[@]}" "$probe" hold "$(name_for "$held")" >"$work/holder.out" 2>&1 &
holder_pid=$!
pids+=($holder_pid)
timeout=200 wait_for grep -q held "$work/holder.out" || fail "the holder did not open the file"
xdotool key shift+Tab
xdotool type --delay 5 "$(name_for "$held")"
xdotool key Tab Tab Tab space
wait_for sh -c "[ \"\$(xdotool getactivewindow getwindowname)\" = Kestrum ] && [ \"\$(xdotool getactivewindow)\" != $window ]" ||
  fail "no error box"
import -window root "$artefacts/kestrum-wine-$arch-error.png"
box=$("${wine[@]}" "$probe" box | tr -d '\r')
reason=$("${wine[@]}" "$probe" reason 32 | tr -d '\r')  # ERROR_SHARING_VIOLATION
expected_box=$(printf 'Kestrum\nCannot open file "%s". %s.' "$(name_for "$held")" "$reason")
[ "$box" = "$expected_box" ] || fail "the box says '$box', not '$expected_box'"
xdotool key Return
wait_for active_is "$window" || fail "the box did not close"
xdotool key Tab Tab
[ "$(copy_focused_field)" = "正在计算校验码...." ] || fail "the status did not stay"

# Once the other program lets go, Compute works.
kill "$holder_pid"
wait "$holder_pid" 2>/dev/null || true
xdotool key Tab Tab space Tab Tab
[ "$(copy_result "$(md5sum "$held" | cut -d' ' -f1)")" = "$(md5sum "$held" | cut -d' ' -f1)" ] ||
  fail "the code after the holder ended"

import -window root "$artefacts/kestrum-wine-$arch.png"
xdotool key alt+F4
wait_for sh -c "! kill -0 $kestrum_pid" || fail "the program did not end with its window"
# A shortcut's request to start minimised or maximised is obeyed.
for request in min:Iconic max:_NET_WM_STATE_MAXIMIZED_HORZ; do
  "${wine[@]}" start "/${request%%:*}" /unix "$kestrum"
  timeout=300 wait_for xdotool search --name '^Kestrum$' || fail "no window for start /${request%%:*}"
  started=$(xdotool search --name '^Kestrum$' | head -n 1)
  wait_for sh -c "xprop -id $started WM_STATE _NET_WM_STATE | grep -q ${request#*:}" ||
    fail "start /${request%%:*}: $(xprop -id "$started" WM_STATE _NET_WM_STATE | tr '\n' ' ')"
  end_wine_programs
  wait_for sh -c "! xdotool search --name '^Kestrum\$'" || fail "the window stayed"
done
echo "end to end under Wine ($arch): title, size, prompt, not-found, typed and browsed files, error box, minimised and maximised starts"
