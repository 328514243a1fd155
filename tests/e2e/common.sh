# What the end-to-end tests share: a scratch folder (`work`, removed at the end) with a runtime
# folder for the desktop's programs, a virtual X server with a window manager, polling, failing
# with a screenshot, and copying through the clipboard. Sourced; the caller may set `artefacts`
# (where screenshots go) first.
work=$(mktemp -d)
artefacts=${artefacts:-$work}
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

# A free display number, chosen by the server itself, and openbox on it: without a window
# manager nothing gets the keyboard focus.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  timeout=300 wait_for test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(cat "$work/display")
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  timeout=300 wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Copies the text of the focused field through the clipboard; a marker first, so that a copy
# that copies nothing cannot pass for one.
copy_focused_field() {
  printf 'nothing copied' | xclip -selection clipboard -i >/dev/null 2>&1
  xdotool key ctrl+c
  wait_for sh -c '[ "$(xclip -o -selection clipboard)" != "nothing copied" ]' || true
  xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

# Ends every program of the Wine prefix, its desktop process among them, which stays bound to
# the X server that it started on and would outlive this test's.
end_wine_programs() {
  if command -v wineserver >/dev/null; then wineserver -k 2>/dev/null || true; fi
}

# The client area's size of a window, as WIDTHxHEIGHT.
client_size() {
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}
