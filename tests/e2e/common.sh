# What the end-to-end tests share: a scratch folder (`work`, removed at the end) with a runtime
# folder for the desktop's programs, a virtual X server with a window manager, polling, failing
# with a screenshot, and copying through the clipboard. Sourced; the caller may set `artefacts`
# (where screenshots go) first.
work=$(mktemp -d)
artefacts=${artefacts:-$work}
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A home folder of the test's own: what the programs started here keep there (openbox's log,
# Wine's user folders and menu entries) goes with the test.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
  XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
# No session bus but one the test makes itself (it sets KESTRUM_OWN_BUS): through the bus of the
# desktop that the tests were started from, its portal's chooser would show on that desktop.
# An address that leads nowhere, so that no bus is started on the test's display either.
[ -n "${KESTRUM_OWN_BUS:-}" ] || export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
pids=()
# Ends the programs started here, the last started first (the window manager before the X server
# it is a client of), waiting for each to be gone.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  # What the desktop's services mounted there: the document portal's files in the runtime folder.
  findmnt -rn -o TARGET | grep -F "$work/" | xargs -r -n1 fusermount3 -uz 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "$artefacts/$(basename "$0" .sh)-failure.png" 2>/dev/null || true
  exit 1
}

# Polls a command until it succeeds, for up to `timeout` tenths of a second (10 s unless set).
wait_for() {
  for _ in $(seq "${timeout:-100}"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Waits until FILE exists, for up to `timeout` tenths of a second, while the program PID runs:
# fails at once, with LOG, when the program has ended.
wait_for_file_from() {  # wait_for_file_from PID FILE WHAT LOG
  for _ in $(seq "${timeout:-100}"); do
    [ -s "$2" ] && return 0
    kill -0 "$1" 2>/dev/null || fail "$3 ended before it was ready: $(cat "$4")"
    sleep 0.1
  done
  fail "$3 was not ready in time: $(cat "$4")"
}

# A virtual X server on a free display number, chosen by the server itself, and openbox on it:
# without a window manager nothing gets the keyboard focus. The server is told not to reset:
# by default it resets whenever its last client disconnects, dropping every connection still
# being set up at that moment, so a short-lived client ending while openbox connects would take
# openbox down. Openbox says itself when it manages the screen, by running its start-up command.
start_x_server() {  # start_x_server [WIDTHxHEIGHT], 1280x1024 unless given
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  timeout=300 wait_for_file_from $! "$work/display" "Xvfb" "$work/xvfb.log"
  export DISPLAY=:$(cat "$work/display")
  openbox --startup "sh -c 'echo ready >\"$work/openbox-ready\"'" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  timeout=300 wait_for_file_from $! "$work/openbox-ready" "openbox" "$work/openbox.log"
}

# Copies the text of the focused field through the clipboard; a marker first, so that a copy
# that copies nothing cannot pass for one.
copy_focused_field() {
  printf 'nothing copied' | xclip -selection clipboard -i >/dev/null 2>&1
  xdotool key ctrl+c
  wait_for sh -c '[ "$(xclip -o -selection clipboard)" != "nothing copied" ]' || true
  xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

# Ends Wine's server for the prefix, and with it every program of the prefix: its desktop
# process among them, which stays bound to the X server that it started on and would outlive
# this test's. A server kept running between programs is ended too; the next program starts one.
end_wine_programs() {
  bash "$(dirname "${BASH_SOURCE[0]}")/../../cmake/wine-run" server -k 2>/dev/null || true
}

# The result field's text once it holds EXPECTED, with the focus in it. A program still busy
# with Compute (the emulated 32-bit one is slow) handles the copy's keys only after it, and
# setting the result drops the selection that Tab made: the field is entered again from the one
# before it until it holds what is expected, for a minute at most.
copy_result() {  # copy_result EXPECTED
  local copied
  for _ in $(seq 60); do
    copied=$(timeout=10 copy_focused_field)
    [ "$copied" = "$1" ] && break
    xdotool key shift+Tab Tab
    sleep 0.5
  done
  printf '%s' "$copied"
}

# Whether WINDOW is (or is not) the active window.
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active_is_not() { ! active_is "$1"; }

# The accessibility bus on the test's session bus, through which windows are read as a screen
# reader reads them.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  pids+=($!)
}

# Browse's dialog is Qt's own: the active window, other than WINDOW, is one of PID (Kestrum's
# process). Closed with Escape. WHAT says in which case, for a failure.
qt_dialog_shows() {  # qt_dialog_shows WINDOW PID WHAT
  wait_for active_is_not "$1" || fail "no dialog: $3"
  [ "$(xdotool getwindowpid "$(xdotool getactivewindow)")" = "$2" ] ||
    fail "the dialog is not Kestrum's own: $3"
  xdotool key Escape
  wait_for active_is "$1" || fail "the dialog stays: $3"
}

# Kestrum's window (titled "Kestrum"), once it shows and is active: under openbox a new window
# is active at map. Fails with LOG, the program's output, when no window shows.
kestrum_window() {  # kestrum_window LOG
  wait_for xdotool search --onlyvisible --name '^Kestrum$' || fail "no Kestrum window: $(cat "$1")"
  local window
  window=$(xdotool search --onlyvisible --name '^Kestrum$' | head -n 1)
  wait_for active_is "$window" || fail "the window is not active"
  echo "$window"
}

# Starts Kestrum (PATH) with Qt's own texts in English; once its window shows and is active,
# kestrum_pid and window name it.
start_kestrum() {  # start_kestrum PATH
  LANGUAGE= LANG=C.UTF-8 "$1" >"$work/kestrum.log" 2>&1 &
  kestrum_pid=$!
  pids+=($kestrum_pid)
  window=$(kestrum_window "$work/kestrum.log")
}

# The client area's size of a window, as WIDTHxHEIGHT.
client_size() {
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# A copy of the sources as they are, built files and history aside.
copy_sources() {  # copy_sources SOURCE-FOLDER DESTINATION
  mkdir -p "$2"
  tar -C "$1" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$2" -xf -
}
