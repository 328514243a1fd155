#!/usr/bin/env bash
# Browse against portals that answer as a real one rarely does, on a session bus of the test's
# own that starts no service but the stand-in, late, once the test gives it a service file (so
# no real portal comes in): a stand-in portal (fake_portal.py) that refuses the call, answers
# with an encoded or a non-local URI, answers without the filter entry or as "ended", answers
# before its reply or at a path of its own choosing, replies too late, leaves the bus (before
# its reply, at once after it, or later) without answering, is started by the bus later than
# the call waits, or hands its name to another while its chooser shows. Where no chooser shows,
# Qt's own dialog does; a request that timed out is closed, also when it reaches a portal that
# the bus was still starting; nothing hangs, and the field holds what was chosen or what it
# held. The field, and whether Kestrum still waits for an answer, are read over AT-SPI.
# Usage: portal_faults_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
if [ -z "${KESTRUM_OWN_BUS:-}" ]; then
  config=$(mktemp)
  services=$(mktemp -d)
  trap 'rm -rf "$config" "$services"' EXIT
  cat >"$config" <<CONFIG
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
  KESTRUM_OWN_BUS=1 KESTRUM_SERVICES=$services dbus-run-session --config-file="$config" -- bash "$0" "$@"
  exit
fi
kestrum=$(realpath "$1")
artefacts=$2
mkdir -p "$artefacts"
here=$(realpath "$(dirname "$0")")
source "$here/common.sh"
start_x_server
start_accessibility_bus

cd "$work"  # the folder asked for until a local file is chosen
LANGUAGE= LANG=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$kestrum" >"$work/kestrum.log" 2>&1 &
kestrum_pid=$!
pids+=($kestrum_pid)
window=$(kestrum_window "$work/kestrum.log")
xdotool key Tab Tab  # to Browse, where the focus stays from here on

window_is() { /usr/bin/python3 "$here/atspi_window.py" "$@" || fail "the window: see above"; }
field_holds() { window_is holds 文件名 "$1"; }
# Browse, and Qt's own dialog comes (a window of Kestrum's), cancelled with Escape.
browse_to_qt_dialog() {
  xdotool key space
  qt_dialog_shows "$window" "$kestrum_pid" "$1"
}
requests=$work/requests
lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
more_lines() { [ "$(lines "$1")" -gt "$2" ]; }
# Browse with the stand-in portal doing what the arguments say; once it was asked and has
# answered, waits until Kestrum has handled the answer (it shows no dialog any more).
browse_to_portal() {
  echo "$*" >"$work/next"
  local asked answered
  asked=$(lines "$requests") answered=$(lines "$requests.answered")
  xdotool key space
  wait_for more_lines "$requests" "$asked" || fail "the portal was not asked: $*"
  [ "${1%%-*}" = answer ] || return 0
  wait_for more_lines "$requests.answered" "$answered" || fail "no answer: $*"
  window_is free
}
# The request on line LINE (a sed address) asked for FOLDER and the filter entry ENTRY.
asked() {  # asked LINE FOLDER ENTRY
  local request
  request=$(sed -n "$1p" "$requests")
  [ "$request" = "$2 | $3" ] || fail "request $1 asked for '$request', not '$2 | $3'"
}

# A session bus without a portal: Qt's own dialog.
browse_to_qt_dialog "no portal on the bus"

start_portal() {
  rm -f "$work/portal-ready"
  /usr/bin/python3 "$here/fake_portal.py" "$requests" "$work/next" "$work/portal-ready" >"$work/portal.log" 2>&1 &
  portal=$!
  pids+=($portal)
  wait_for_file_from "$portal" "$work/portal-ready" "the stand-in portal" "$work/portal.log"
}
start_portal

# The portal refuses the call: Qt's own dialog instead.
echo refuse >"$work/next"
browse_to_qt_dialog "the portal refused"
[ "$(lines "$requests")" = 1 ] || fail "the refusing portal was asked $(lines "$requests") times"

# A chosen file whose URI is percent-encoded, with the second filter entry: its path.
mkdir "$work/a b"
browse_to_portal answer 0 "file://$work/a%20b/c%23d.text" 文本文件
field_holds "$work/a b/c#d.text"
# Next: its folder and that entry asked for. A non-local choice, without the filter entry: the
# field holds the URI as given (Compute says it cannot open it), and the entry stays.
browse_to_portal answer 0 sftp://example.org/e.text
field_holds sftp://example.org/e.text
asked 3 "$work/a b" 文本文件
# Ended without a choice (as GTK reports Escape): nothing changes.
browse_to_portal answer 2
field_holds sftp://example.org/e.text

# Answered before the reply that names the request, and answered at a path that the portal
# chose: the file chosen, either way.
browse_to_portal answer-first 0 "file://$work/first.text"
field_holds "$work/first.text"
browse_to_portal answer-elsewhere 0 "file://$work/elsewhere.text"
field_holds "$work/elsewhere.text"
# No reply in time: the request is closed, so that the portal shows no chooser late, and Qt's
# own dialog shows instead.
echo late >"$work/next"
xdotool key space
timeout=200 qt_dialog_shows "$window" "$kestrum_pid" "the portal replied late"
closed=$(cat "$requests.closed" 2>/dev/null || true)
[[ "$closed" =~ ^/org/freedesktop/portal/desktop/request/[0-9_]+/kestrum[0-9]+$ ]] ||
  fail "the request that timed out was not closed: '$closed'"
field_holds "$work/elsewhere.text"
browse_to_portal answer 0 sftp://example.org/e.text
field_holds sftp://example.org/e.text

# The portal leaves the bus without answering: the wait ends, the field is unchanged, and the
# next Browse (no portal now) shows Qt's own dialog. Its request still asked for the entry chosen
# with the file (neither the answer without an entry nor the ended one changed it), and for the
# current folder, the choice being no local file.
browse_to_portal vanish
asked '$' "$work" 文本文件
wait_for sh -c "! kill -0 $portal" || fail "the stand-in portal did not leave"
window_is free
field_holds sftp://example.org/e.text
browse_to_qt_dialog "after the portal left"

# The portal leaves at once after its reply: the wait ends all the same.
start_portal
browse_to_portal vanish-at-once
wait_for sh -c "! kill -0 $portal" || fail "the stand-in portal did not leave"
window_is free
field_holds sftp://example.org/e.text
# The portal leaves before its reply: no chooser showed, so Qt's own dialog does.
start_portal
echo vanish-unreplied >"$work/next"
browse_to_qt_dialog "the portal left before its reply"
field_holds sftp://example.org/e.text

# No portal runs, and the bus starts one from its service file, 12 s after the call: the call
# times out and Qt's own dialog shows; the request's Close waits for the portal being started,
# which gets it right after the call, and so never answers (it shows no chooser late).
cat >"$work/late-portal" <<LATE
#!/bin/sh
sleep 12
exec /usr/bin/python3 "$here/fake_portal.py" "$requests" "$work/next" "$work/portal-ready"
LATE
chmod +x "$work/late-portal"
printf '[D-BUS Service]\nName=org.freedesktop.portal.Desktop\nExec=%s\n' "$work/late-portal" \
  >"$KESTRUM_SERVICES/org.freedesktop.portal.Desktop.service"
rm -f "$work/portal-ready"
echo "answer 0 file://$work/late.text" >"$work/next"
answered=$(lines "$requests.answered") closed=$(lines "$requests.closed")
xdotool key space
timeout=200 qt_dialog_shows "$window" "$kestrum_pid" "the portal was started late"
timeout=200 wait_for test -s "$work/portal-ready" || fail "the bus did not start the portal"
portal=$(cat "$work/portal-ready")
pids+=("$portal")
wait_for more_lines "$requests.closed" "$closed" || fail "the late portal's request was not closed"
wait_for test -s "$requests.withheld" || fail "the late portal was not due to answer"
[ "$(lines "$requests.answered")" = "$answered" ] || fail "the closed request was answered"
window_is free
field_holds sftp://example.org/e.text

# The portal hands its name to another while its chooser shows (as `xdg-desktop-portal
# --replace` does) and stays on the bus: no answer can come, the wait ends, and nothing changes.
# The next Browse asks the new one.
browse_to_portal replaced
wait_for test -s "$requests.replacement" || fail "no portal took the name"
pids+=("$(cat "$requests.replacement")")
window_is free
field_holds sftp://example.org/e.text
kill -0 "$portal" || fail "the replaced portal left the bus"
browse_to_portal answer 0 "file://$work/replacement.text"
field_holds "$work/replacement.text"
echo "portal faults: Qt's dialog without a portal, when refused, replied late (the request closed), left before replying or was started late (the request closed in the portal started); encoded and non-local choices; answers before the reply and at the portal's own path; ended, vanished and replaced portals change nothing"
