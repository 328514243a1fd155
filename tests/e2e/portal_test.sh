#!/usr/bin/env bash
# Browse in a desktop session that offers the XDG desktop portal, as GNOME's does: a virtual X
# server with a window manager, a session bus of the test's own, the portal with its GTK back
# end, XDG_CURRENT_DESKTOP=GNOME. Browse shows the desktop's chooser (a window of the portal's
# process, over Kestrum's), Kestrum takes no input meanwhile, a typed path fills the field and
# Compute gives its code; the next Browse asks for that file's folder and the filter entry chosen,
# and the chooser shows that entry and lists the file; Cancel changes nothing. With a Qt platform theme chosen, Qt's own
# dialog shows instead.
# Usage: portal_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
# The session bus, made first: what it starts learns the session's variables below, as a
# desktop's start-up tells it.
[ -n "${KESTRUM_OWN_BUS:-}" ] || exec env KESTRUM_OWN_BUS=1 dbus-run-session -- bash "$0" "$@"
kestrum=$(realpath "$1")
artefacts=$2
mkdir -p "$artefacts"
here=$(realpath "$(dirname "$0")")
source "$here/common.sh"
start_x_server
export XDG_CURRENT_DESKTOP=GNOME
dbus-update-activation-environment DISPLAY XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR HOME \
  XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
start_accessibility_bus  # the chooser is read over it
# What Kestrum asks of the portal, as the bus carries it.
dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.FileChooser'" \
  >"$work/bus.txt" 2>&1 &
pids+=($!)
chooser() { /usr/bin/python3 "$here/portal_chooser.py" "$@" || fail "the chooser: see above"; }

mkdir "$work/chosen files"
file="$work/chosen files/notes.text"
printf 'chosen in the desktop'"'"'s own chooser\n' >"$file"
expected=$(md5sum "$file" | cut -d' ' -f1)

cd "$work"  # the folder that the first Browse asks for
# Read over AT-SPI too, as a screen reader would, to know when it takes keys again.
LANGUAGE= LANG=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$kestrum" >"$work/kestrum.log" 2>&1 &
kestrum_pid=$!
pids+=($kestrum_pid)
window=$(kestrum_window "$work/kestrum.log")

# The active window once it is another process's, standing over Kestrum's window.
chooser_window() {
  local active
  active=$(xdotool getactivewindow 2>/dev/null) || return 1
  [ "$active" != "$window" ] && [ "$(xdotool getwindowpid "$active" 2>/dev/null)" != "$kestrum_pid" ] &&
    xprop -id "$active" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$window")" && echo "$active"
}
# Back in Kestrum once the chooser has gone. Its window being active again is not enough: the
# portal's answer reaches Kestrum after the chooser's window has gone, and until Kestrum has
# handled it, its wait for that answer goes on, and keys given to its window are dropped.
back_in_kestrum() {
  wait_for active_is "$window" || fail "Kestrum's window is not active again"
  /usr/bin/python3 "$here/atspi_window.py" free || fail "Kestrum still waits for the chooser's answer"
}
browse() {  # from the file-name field
  xdotool key Tab Tab space
  timeout=200 wait_for chooser_window || fail "no chooser of another process over Kestrum's window"
  dialog=$(chooser_window)
}

# First Browse: the current folder asked for, the first filter entry shown.
browse
chooser asked "$work/bus.txt" "$work" "所有文件"
chooser shown "所有文件"
# Kestrum takes no clicks while the chooser shows: with the chooser moved off its window, a
# click on Compute computes nothing (the result field is checked once the chooser has gone).
xdotool windowmove --sync "$dialog" 0 600
xdotool mousemove --window "$window" 400 58 click 1
chooser pick "文本文件"
import -window root "$artefacts/portal-chooser.png"
xdotool windowactivate --sync "$dialog" key ctrl+l type --delay 20 "$file"
# xdotool returns before GTK's chooser has handled every key, and a Return pressed then was not
# taken for the name (4 runs of 4): it follows once the name field holds the whole path, as a
# person presses it after reading it.
chooser typed "$file"
xdotool key Return
back_in_kestrum
xdotool key Tab Tab Tab  # from Browse round to the result
copied=$(copy_focused_field)
[ "$copied" = "校验结果" ] || fail "Compute ran while the chooser showed: the result field gave '$copied'"
xdotool key shift+Tab
[ "$(copy_focused_field)" = "$file" ] || fail "the field holds '$(copy_focused_field)', not the chosen file"
xdotool key Tab Tab Tab space Tab Tab  # Compute, then into the result
copied=$(copy_result "$expected")
[ "$copied" = "$expected" ] || fail "copied '$copied', md5sum says '$expected'"

# Second Browse: the chosen file's folder and filter entry asked for; the chooser shows the
# entry, and lists the file among its recent ones. Cancelled with the other entry picked.
xdotool key shift+Tab
browse
chooser asked "$work/bus.txt" "$work/chosen files" "文本文件"
chooser shown "文本文件" "notes.text"
# Nor keys: with the chooser moved off its window, keys typed into the file-name field, clicked
# and given the keyboard's focus (which the window manager alone would keep on the chooser),
# leave it as it was. Read once Kestrum is back, after the keys that follow, so that keys held
# back until the chooser had gone would show (no chosen path overwrites them here).
xdotool windowmove --sync "$dialog" 0 600
xdotool mousemove --window "$window" 100 29 click 1 sleep 0.2
xdotool windowfocus --sync "$window" type xyz
chooser pick "所有文件"
xdotool windowactivate --sync "$dialog" key Escape
back_in_kestrum
xdotool key shift+Tab shift+Tab
[ "$(copy_focused_field)" = "$file" ] ||
  fail "keys typed while the chooser showed, or Cancel, changed the file name: '$(copy_focused_field)'"

# Third Browse: what the cancelled one saw changed nothing.
browse
chooser asked "$work/bus.txt" "$work/chosen files" "文本文件"
xdotool windowactivate --sync "$dialog" key Escape
back_in_kestrum
xdotool key Tab Tab Tab
[ "$(copy_focused_field)" = "$expected" ] || fail "Cancel changed the result"

# A Qt platform theme that the person chose (qt6ct's, as its users set it) keeps Qt's own dialog,
# portal or not.
xdotool key alt+F4
wait_for sh -c "! kill -0 $kestrum_pid" || fail "Kestrum did not end with its window"
QT_QPA_PLATFORMTHEME=qt6ct LANGUAGE= LANG=C.UTF-8 "$kestrum" >"$work/kestrum-themed.log" 2>&1 &
themed_pid=$!
pids+=($themed_pid)
window=$(kestrum_window "$work/kestrum-themed.log")
xdotool key Tab Tab space
qt_dialog_shows "$window" "$themed_pid" "with a Qt platform theme chosen"
echo "portal: the desktop's chooser showed, its choice computed to $copied, Cancel changed nothing;"
echo "with a Qt theme chosen, Qt's own dialog"
