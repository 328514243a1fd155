#!/usr/bin/env bash
# Qt's own open-file dialog (there is no desktop portal here) under a real window manager, on a small screen at scale factor 2 (a
# 1024 x 768 screen that Qt treats as 512 x 384): the dialog's frame, title bar included, lies
# inside the screen.
# Usage: dialog_frame_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
kestrum=$1
artefacts=$2
mkdir -p "$artefacts"
source "$(dirname "$0")/common.sh"
start_x_server 1024x768

# The frame's place as LEFT TOP RIGHT BOTTOM: the client area's, widened by the frame's extents.
frame_of() {
  local x y w h extents
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r l r t b <<<"$extents"
  echo $((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))
}
within_screen() {  # within_screen "LEFT TOP RIGHT BOTTOM"
  local left top right bottom
  read -r left top right bottom <<<"$1"
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le 1024 ] && [ "$bottom" -le 768 ]
}
inside() {  # inside WHAT "LEFT TOP RIGHT BOTTOM"
  within_screen "$2" || fail "the $1's frame ($2) reaches past the 1024 x 768 screen"
}

LANGUAGE= LANG=C.UTF-8 QT_SCALE_FACTOR=2 HOME=$work "$kestrum" >"$work/kestrum.log" 2>&1 &
kestrum_pid=$!
pids+=($kestrum_pid)
window=$(kestrum_window "$work/kestrum.log")

xdotool key Tab Tab space  # Browse
wait_for active_is_not "$window" || fail "no open-file dialog"
dialog=$(xdotool getactivewindow)
# No portal in this session: the dialog is Qt's own, a window of Kestrum's.
[ "$(xdotool getwindowpid "$dialog")" = "$kestrum_pid" ] || fail "the dialog is not Kestrum's own"
wait_for sh -c "xprop -id $dialog _NET_FRAME_EXTENTS | grep -q =" || fail "the dialog has no frame"
# The window manager places it once mapped, and Kestrum then moves its frame inside: the frame
# gets there, or the last place it had is the failure.
dialog_inside() { within_screen "$(frame_of "$dialog")"; }
wait_for dialog_inside || true
import -window root "$artefacts/dialog-at-scale-2.png"
inside dialog "$(frame_of "$dialog")"
echo "the dialog's frame $(frame_of "$dialog"): inside the 1024 x 768 screen"
