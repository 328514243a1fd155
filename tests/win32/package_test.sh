#!/usr/bin/env bash
# Kestrum for Windows as people install it, from what scripts/package-windows makes: SHA256SUMS
# verifies, the zip holds exactly both programs (each one file needing only the system's DLLs),
# LICENSE and README.txt; the setup is a 32-bit program with its version information.
#
# On 64-bit Windows (a 64-bit prefix), as people use it over time: an older version installed
# into a folder of the user's choice; the setup then upgrades it in place (the 64-bit program,
# one entry with the new version, the shortcut starting in Documents); the installed Kestrum
# shows its window; while it runs, the setup and the uninstaller change nothing (silent: exit
# code 2; asked: Retry after closing Kestrum installs, Cancel leaves all); a left-over copy
# elsewhere, uninstalled, leaves the entry and shortcut to the installation they name; the
# silent uninstall leaves nothing behind. With --twice the packages are made twice, from copies
# of the sources in two folders, and must be the same to the byte.
# On 32-bit Windows (a 32-bit prefix): the same setup installs the 32-bit program, which shows
# its window, and uninstalls.
# Wine's menu builder leaves nothing in the home folder, the test's own or the real one.
# Usage: package_test.sh [--twice] SOURCE-FOLDER ARTEFACT-FOLDER 64|32
set -euo pipefail
twice=0
[ "$1" = --twice ] && { twice=1; shift; }
source_folder=$1
artefacts=$2
width=$3
real_home=$HOME
mkdir -p "$artefacts"
source "$(dirname "$0")/../e2e/common.sh"
run() { bash "$(dirname "$0")/../../cmake/wine-run" "$@"; }  # run 32|64 PROGRAM ARGUMENTS...
# A prefix of the test's own, of the Windows width under test. An emulated 32-bit Wine marks
# it (and no other) before it is made.
export WINEPREFIX=$work/prefix WINEDEBUG=-all
[ "$width" = 32 ] && export WINEARCH=win32
run 32 --version >/dev/null || exit 77  # the setup is 32-bit; no Wine here runs it (wine-run says so): skipped
stamp=$work/stamp
touch "$stamp"

# The packages, from copies of the sources (as they are, built files aside) in folders of
# different names and depths; the sources' last commit gives them the same time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_folder" log -1 --format=%ct 2>/dev/null || true)}
copies=(one/kestrum)
[ $twice = 1 ] && copies+=(two/deeper/sources)
for copy in "${copies[@]}"; do
  copy_sources "$source_folder" "$work/$copy"
  bash "$work/$copy/scripts/package-windows" "$work/dist-${copy%%/*}" >"$work/package.log" 2>&1 ||
    fail "scripts/package-windows in $copy: $(tail -n 20 "$work/package.log")"
done
dist=$work/dist-one
names="Kestrum-1.0.0.1-setup.exe Kestrum-1.0.0.1-windows.zip SHA256SUMS"
[ "$(ls "$dist" | xargs)" = "$names" ] || fail "dist holds $(ls "$dist" | xargs)"
if [ $twice = 1 ]; then
  for name in $names; do
    cmp "$dist/$name" "$work/dist-two/$name" || fail "two builds of the same sources differ: $name"
  done
fi
(cd "$dist" && sha256sum --check --strict SHA256SUMS >/dev/null) || fail "SHA256SUMS does not verify"
[ "$(wc -l <"$dist/SHA256SUMS")" = 2 ] || fail "SHA256SUMS: $(cat "$dist/SHA256SUMS")"

# The zip: exactly these entries, the programs of both widths.
zip=$dist/Kestrum-1.0.0.1-windows.zip
[ "$(unzip -Z1 "$zip" | xargs)" = "x86_64/Kestrum.exe i686/Kestrum.exe LICENSE README.txt" ] ||
  fail "the zip holds $(unzip -Z1 "$zip" | xargs)"
unzip -q "$zip" -d "$work/zip"
file "$work/zip/x86_64/Kestrum.exe" | grep -q 'PE32+ executable (GUI) x86-64' || fail "x86_64 program: $(file "$work/zip/x86_64/Kestrum.exe")"
file "$work/zip/i686/Kestrum.exe" | grep -q 'PE32 executable (GUI) Intel 80386' || fail "i686 program: $(file "$work/zip/i686/Kestrum.exe")"
for arch in x86_64 i686; do
  bash "$(dirname "$0")/self_contained_test.sh" x86_64-w64-mingw32-objdump "$work/zip/$arch/Kestrum.exe" >"$work/imports.log" ||
    fail "the zip's $arch program: $(cat "$work/imports.log")"
done
cmp "$work/zip/LICENSE" "$source_folder/LICENSE" || fail "LICENSE"
grep -q $'\r$' "$work/zip/README.txt" || fail "README.txt has no Windows line ends"

# The setup: 32-bit, so that every Windows starts it, with its version information.
setup=$dist/Kestrum-1.0.0.1-setup.exe
file "$setup" | grep -q 'PE32 executable (GUI) Intel 80386' || fail "the setup: $(file "$setup")"
for text in Kestrum 1.0.0.1 "Kestrum setup"; do
  strings -e l "$setup" | grep -qx "$text" || fail "the setup's version information lacks '$text'"
done

mkdir -p "$WINEPREFIX"
start_x_server
trap 'end_wine_programs; cleanup' EXIT
run "$width" wineboot -i >/dev/null 2>&1 || true
# Chinese glyphs for the window's fonts, as a Chinese Windows has them.
run "$width" regedit "$(dirname "$0")/../e2e/wine-fonts.reg" >/dev/null 2>&1 || fail "regedit"
program=$work/zip/$([ "$width" = 64 ] && echo x86_64 || echo i686)/Kestrum.exe
user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
home=$WINEPREFIX/drive_c/users/$user
windows_home="C:\\users\\$user"
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kestrum.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrum'

# The uninstall entry's values, one NAME=VALUE a line, sorted; nothing when there is none.
entry() {
  run "$width" reg query "$key" 2>/dev/null | tr -d '\r' |
    awk '$2 ~ /^REG_/ {name=$1; $1=""; $2=""; sub(/^ +/, ""); print name "=" $0}' | sort
}
no_entry() { [ -z "$(entry)" ]; }
# Whether COUNT visible windows are named NAME (a pattern).
windows_named() {  # windows_named NAME COUNT
  [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" = "$2" ]
}
# What an installation in FOLDER (Linux path) is: its files with their sums, the entry, the
# shortcut. Compared before and after what must change nothing.
state() {
  (cd "$1" && sha256sum ./*) 2>&1
  entry
  [ -e "$shortcut" ] && python3 "$(dirname "$0")/shortcut.py" "$shortcut"
  true
}
# Checks an installation in FOLDER (Windows path) of VERSION with PROGRAM: its files, the
# shortcut's target and working folder, the entry's values.
check_installed() {  # check_installed WINDOWS-FOLDER VERSION PROGRAM
  local folder
  folder=$(run "$width" winepath -u "$1" 2>/dev/null)
  [ "$(ls "$folder" | xargs)" = "Kestrum.exe LICENSE.txt uninstall.exe" ] || fail "installed in $1: $(ls "$folder" | xargs)"
  cmp "$folder/Kestrum.exe" "$3" || fail "the program in $1 is not $3"
  [ "$(python3 "$(dirname "$0")/shortcut.py" "$shortcut")" = "$1\\Kestrum.exe
$windows_home\\Documents" ] || fail "the shortcut: $(python3 "$(dirname "$0")/shortcut.py" "$shortcut")"
  local size=$((($(stat -c %s "$folder/Kestrum.exe") + $(stat -c %s "$folder/LICENSE.txt") + $(stat -c %s "$folder/uninstall.exe")) / 1024))
  local expected
  expected=$(sort <<EOF
DisplayIcon=$1\\Kestrum.exe,0
DisplayName=Kestrum
DisplayVersion=$2
EstimatedSize=$(printf '0x%x' "$size")
InstallLocation=$1
NoModify=0x1
NoRepair=0x1
Publisher=Kestrum
QuietUninstallString="$1\\uninstall.exe" /S
UninstallString="$1\\uninstall.exe"
EOF
  )
  [ "$(entry)" = "$expected" ] || fail "uninstall entry:
$(entry)
expected:
$expected"
}
# Starts the installed Kestrum and waits for its window.
start_kestrum() {  # start_kestrum WINDOWS-FOLDER SCREENSHOT-NAME
  run "$width" "$1\\Kestrum.exe" >"$work/kestrum.log" 2>&1 &
  timeout=600 wait_for xdotool search --onlyvisible --name '^Kestrum$' ||
    fail "the installed Kestrum shows no window: $(cat "$work/kestrum.log")"
  import -window root "$artefacts/$2.png"
}
# Closes Kestrum's window as a person does, and waits for the program to end.
close_kestrum() {
  press alt+F4 '^Kestrum$' || fail "no Kestrum window to close"
  timeout=300 wait_for windows_named '^Kestrum$' 0 ||
    fail "Kestrum did not close"
  timeout=300 wait_for sh -c "! pgrep -f 'Kestrum\\\\Kestrum.exe'" || fail "Kestrum did not end"
}
# Runs the silent uninstall as Windows's Settings does (QuietUninstallString): the uninstaller
# copies itself away and returns; its copy removes the rest, which is waited for.
uninstall_silently() {  # uninstall_silently LINUX-FOLDER
  local uninstall
  uninstall=$(entry | sed -n 's/^QuietUninstallString=//p')
  [ "${uninstall: -3}" = " /S" ] || fail "QuietUninstallString is $uninstall"
  uninstall=${uninstall% /S}
  uninstall=${uninstall#\"}
  run 32 "${uninstall%\"}" /S >/dev/null 2>&1 || true
  timeout=600 wait_for sh -c "[ ! -e '$1' ]" || fail "left behind: $(ls "$1")"
  # The entry goes last.
  timeout=600 wait_for no_entry || true  # checked, with its values, by the caller
}
# Presses KEY in the newest visible window named NAME, made active first. (Not one xdotool
# command: it would send the key's release to a window that its press closed.)
press() {  # press KEY NAME
  local window
  window=$(xdotool search --onlyvisible --name "$2" | sort -n | tail -n 1)
  [ -n "$window" ] && xdotool windowactivate --sync "$window" && xdotool key "$1"
}

default_folder="$windows_home\\AppData\\Local\\Programs\\Kestrum"
if [ "$width" = 32 ]; then
  # 32-bit Windows: the same setup installs the 32-bit program.
  run 32 "$setup" /S >"$work/setup.log" 2>&1 || fail "the silent install failed: $(cat "$work/setup.log")"
  check_installed "$default_folder" 1.0.0.1 "$program"
  start_kestrum "$default_folder" installed-32
  close_kestrum
  uninstall_silently "$home/AppData/Local/Programs/Kestrum"
  [ -d "$home/AppData/Local/Programs" ] || fail "the user's Programs folder went too"
else
  # An older version, installed silently into a folder of the user's choice. (Wine's command
  # line from a Linux shell cuts /D= at a space, so the folder has none.)
  stage=$work/one/kestrum/build/package-windows/stage
  makensis -V2 -DVERSION=1.0.0.0 -DPROGRAM64="$stage/i686/Kestrum.exe" \
    -DPROGRAM32="$stage/i686/Kestrum.exe" -DLICENSE="$stage/LICENSE" \
    -DICON="$work/one/kestrum/src/checker/resources/kestrum.ico" -DOUTPUT="$work/old-setup.exe" \
    "$work/one/kestrum/packaging/windows/kestrum.nsi" >"$work/makensis.log" 2>&1 ||
    fail "the older setup: $(cat "$work/makensis.log")"
  chosen='C:\Tools\Kestrum'
  chosen_linux=$WINEPREFIX/drive_c/Tools/Kestrum
  run 32 "$work/old-setup.exe" /S "/D=$chosen" >/dev/null 2>&1 || fail "the older setup failed"
  check_installed "$chosen" 1.0.0.0 "$work/zip/i686/Kestrum.exe"

  # The setup finds it and upgrades it in place, even asked for another folder.
  run 32 "$setup" /S "/D=C:\\Elsewhere" >"$work/setup.log" 2>&1 ||
    fail "the upgrade failed: $(cat "$work/setup.log")"
  check_installed "$chosen" 1.0.0.1 "$program"
  [ ! -e "$home/AppData/Local/Programs/Kestrum" ] && [ ! -e "$WINEPREFIX/drive_c/Elsewhere" ] ||
    fail "a second copy was installed"

  # While Kestrum runs, silently: nothing changes, and the exit code says why. The uninstaller
  # runs in place (_?=) so that its own exit code is the one seen.
  start_kestrum "$chosen" installed-64
  before=$(state "$chosen_linux")
  status=0
  run 32 "$setup" /S >/dev/null 2>&1 || status=$?
  [ $status = 2 ] || fail "the silent setup while Kestrum runs exited with $status"
  status=0
  run 32 "$chosen\\uninstall.exe" /S "_?=$chosen" >/dev/null 2>&1 || status=$?
  [ $status = 2 ] || fail "the silent uninstall while Kestrum runs exited with $status"
  [ "$(state "$chosen_linux")" = "$before" ] || fail "changed while Kestrum ran:
$(state "$chosen_linux")
before:
$before"

  # Asked, the uninstaller's Cancel leaves everything. (Its confirmation page first: Uninstall.)
  run 32 "$chosen\\uninstall.exe" >/dev/null 2>&1 &
  timeout=600 wait_for xdotool search --onlyvisible --name 'Kestrum Uninstall' || fail "no uninstaller"
  # Its page takes keys only once it has made its controls, which X does not show: a Return
  # before then is lost, so it is pressed until the uninstaller asks (a second window of its
  # name). One that comes late presses the box's Retry, which asks again.
  for _ in $(seq 20); do
    press Return 'Kestrum Uninstall'
    timeout=50 wait_for windows_named 'Kestrum Uninstall' 2 && break
  done
  windows_named 'Kestrum Uninstall' 2 || fail "the uninstaller asks nothing while Kestrum runs"
  import -window root "$artefacts/uninstall-while-kestrum-runs.png"
  xdotool key Escape
  timeout=600 wait_for windows_named 'Kestrum Uninstall' 0 ||
    fail "the uninstaller did not end after Cancel"
  [ "$(state "$chosen_linux")" = "$before" ] || fail "changed after Cancel"

  # Asked, the setup waits for Kestrum to be closed; Retry then installs. A file the user
  # changed shows that the files were written after Retry.
  echo changed >"$chosen_linux/LICENSE.txt"
  run 32 "$setup" >"$work/setup.log" 2>&1 &
  setup_pid=$!
  timeout=600 wait_for windows_named 'Kestrum Setup' 2 ||
    fail "the setup asks nothing while Kestrum runs"
  import -window root "$artefacts/setup-while-kestrum-runs.png"
  close_kestrum
  [ "$(cat "$chosen_linux/LICENSE.txt")" = changed ] || fail "the setup wrote before Retry"
  press Return 'Kestrum Setup'  # Retry, the first button, in the box opened last
  timeout=600 wait_for cmp "$chosen_linux/LICENSE.txt" "$source_folder/LICENSE" ||
    fail "Retry installed nothing"
  # The finish page: Finish, with "Run Kestrum" ticked, starts it where the shortcut does, among
  # the user's files: a name typed without a folder is one in Documents.
  printf 'in Documents\n' >"$home/Documents/kestrum-start.txt"
  for _ in $(seq 60); do
    kill -0 $setup_pid 2>/dev/null || break
    press Return 'Kestrum Setup' 2>/dev/null || true
    sleep 2
  done
  ! kill -0 $setup_pid 2>/dev/null || fail "the setup did not end"
  timeout=600 wait_for xdotool search --onlyvisible --name '^Kestrum$' || fail "Finish started no Kestrum"
  xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Kestrum$' | head -n 1)"
  xdotool type --delay 5 kestrum-start.txt
  xdotool key Tab Tab Tab space Tab Tab
  expected=$(md5sum "$home/Documents/kestrum-start.txt" | cut -d' ' -f1)
  copied=$(copy_result "$expected")
  [ "$copied" = "$expected" ] || fail "Finish started Kestrum elsewhere than Documents: 'kestrum-start.txt' gave '$copied'"
  rm "$home/Documents/kestrum-start.txt"
  close_kestrum
  check_installed "$chosen" 1.0.0.1 "$program"

  # A copy left elsewhere by an older setup, uninstalled: its own files go; the entry and the
  # shortcut, the installation's they name, stay.
  mkdir -p "$WINEPREFIX/drive_c/Old"
  cp -r "$chosen_linux" "$WINEPREFIX/drive_c/Old/Kestrum"
  run 32 'C:\Old\Kestrum\uninstall.exe' /S >/dev/null 2>&1 || true
  timeout=600 wait_for sh -c "[ ! -e '$WINEPREFIX/drive_c/Old/Kestrum' ]" || fail "the copy stays"
  check_installed "$chosen" 1.0.0.1 "$program"

  uninstall_silently "$chosen_linux"
fi
[ ! -e "$shortcut" ] || fail "the shortcut stays"
[ -z "$(entry)" ] || fail "the uninstall entry stays: $(entry)"

# Nothing of Wine's in a home folder: in the test's own, nothing where Wine's menu builder puts
# what it makes (menu entries and their folders, file associations, icons, menu files, links on
# the desktop) and no prefix of Wine's own; in the real one, nothing new of Wine's or Kestrum's.
# (Other programs may keep caches there, such as fontconfig's of a font folder that the system's
# cache does not cover yet: they are no fault of the setup's.)
made=$(cd "$HOME" && find .local/share/applications .local/share/desktop-directories \
  .local/share/mime .local/share/icons .config/menus Desktop .wine ! -type d 2>/dev/null || true)
[ -z "$made" ] || fail "written in the home folder: $made"
made=$(cd "$real_home" && find .wine .local .config -newer "$stamp" \( -iname '*wine*' -o -iname '*kestrum*' \) 2>/dev/null || true)
[ -z "$made" ] || fail "written in the real home folder: $made"
echo "Windows packages ($width-bit Windows): sums, zip, setup$([ "$width" = 64 ] && echo ', upgrade in place, a running Kestrum (silent and asked), a left-over copy'), install, shortcut, entry, window, silent uninstall$([ $twice = 1 ] && echo ', two builds identical')"
