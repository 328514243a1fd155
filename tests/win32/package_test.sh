#!/usr/bin/env bash
# Kestrum for Windows as people install it, from what scripts/package-windows makes: SHA256SUMS
# verifies, the zip holds exactly both programs (each one file needing only the system's DLLs),
# LICENSE and README.txt; one setup program (x64 or x86) installed silently under Wine for the
# current user: its files, its Start-menu shortcut's target, its uninstall entry's values; the
# installed Kestrum.exe shows its window; the silent uninstall leaves no file, shortcut or key
# behind. With --twice, the packages are
# made twice, from copies of the sources in two folders, and must be the same to the byte. The
# x86 setup is also run as a person runs it, and answered No when it says that this Windows is
# 64-bit. Each setup's version information is checked.
# Usage: package_test.sh [--twice] SOURCE-FOLDER ARTEFACT-FOLDER x64|x86 WINE-COMMAND...
set -euo pipefail
twice=0
[ "$1" = --twice ] && { twice=1; shift; }
source_folder=$1
artefacts=$2
setup_arch=$3
shift 3
wine=("$@")
mkdir -p "$artefacts"
source "$(dirname "$0")/../e2e/common.sh"
"${wine[@]}" --version >/dev/null 2>&1 || exit 77  # this Wine cannot run here: skipped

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
names="Kestrum-1.0.0.1-windows.zip Kestrum-1.0.0.1-x64-setup.exe Kestrum-1.0.0.1-x86-setup.exe SHA256SUMS"
[ "$(ls "$dist" | xargs)" = "$names" ] || fail "dist holds $(ls "$dist" | xargs)"
if [ $twice = 1 ]; then
  for name in $names; do
    cmp "$dist/$name" "$work/dist-two/$name" || fail "two builds of the same sources differ: $name"
  done
fi
(cd "$dist" && sha256sum --check --strict SHA256SUMS >/dev/null) || fail "SHA256SUMS does not verify"
[ "$(wc -l <"$dist/SHA256SUMS")" = 3 ] || fail "SHA256SUMS: $(cat "$dist/SHA256SUMS")"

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

# A prefix of the test's own, for the install.
export WINEPREFIX=$work/prefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
start_x_server
trap 'end_wine_programs; cleanup' EXIT
"${wine[@]}" wineboot -i >/dev/null 2>&1 || true
# Chinese glyphs for the window's fonts, as a Chinese Windows has them.
"${wine[@]}" regedit "$(dirname "$0")/../e2e/wine-fonts.reg" >/dev/null 2>&1 || fail "regedit"
program=$work/zip/$([ "$setup_arch" = x64 ] && echo x86_64 || echo i686)/Kestrum.exe
user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
home=$WINEPREFIX/drive_c/users/$user
folder=$home/AppData/Local/Programs/Kestrum
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kestrum.lnk"
setup=$dist/Kestrum-1.0.0.1-$setup_arch-setup.exe
for text in Kestrum 1.0.0.1 "Kestrum $setup_arch setup"; do  # its version information
  strings -e l "$setup" | grep -qx "$text" || fail "the setup's version information lacks '$text'"
done

# On 64-bit Windows the x86 setup says that the x64 one fits better; answered No, it installs
# nothing.
if [ "$setup_arch" = x86 ]; then
  "${wine[@]}" "$setup" >"$work/setup.log" 2>&1 &
  setup_pid=$!
  pids+=($setup_pid)
  timeout=600 wait_for xdotool search --onlyvisible --name 'Kestrum' || fail "the x86 setup asks nothing"
  sleep 0.5
  import -window root "$artefacts/x86-setup-on-64-bit.png"
  xdotool key n
  timeout=300 wait_for sh -c "! kill -0 $setup_pid" || fail "the x86 setup did not end after No"
  [ ! -e "$folder" ] || fail "the x86 setup installed after No"
fi
"${wine[@]}" "$setup" /S >"$work/setup.log" 2>&1 ||
  fail "the silent install failed: $(cat "$work/setup.log")"

[ "$(ls "$folder" | xargs)" = "Kestrum.exe LICENSE.txt uninstall.exe" ] || fail "installed: $(ls "$folder" | xargs)"
cmp "$folder/Kestrum.exe" "$program" || fail "the installed program is not the zip's $setup_arch one"
windows_folder="C:\\users\\$user\\AppData\\Local\\Programs\\Kestrum"
target=$(python3 "$(dirname "$0")/shortcut_target.py" "$shortcut") || fail "no shortcut: $shortcut"
[ "$target" = "$windows_folder\\Kestrum.exe" ] || fail "the shortcut points at $target"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrum'
values=$("${wine[@]}" reg query "$key" 2>/dev/null | tr -d '\r' | awk 'NF >= 3 {name=$1; $1=""; $2=""; sub(/^ +/, ""); print name "=" $0}' | sort)
size=$(( ($(stat -c %s "$folder/Kestrum.exe") + $(stat -c %s "$folder/LICENSE.txt") + $(stat -c %s "$folder/uninstall.exe")) / 1024 ))
expected=$(sort <<EOF
DisplayIcon=$windows_folder\\Kestrum.exe,0
DisplayName=Kestrum
DisplayVersion=1.0.0.1
EstimatedSize=$(printf '0x%x' "$size")
InstallLocation=$windows_folder
NoModify=0x1
NoRepair=0x1
Publisher=Kestrum
QuietUninstallString="$windows_folder\\uninstall.exe" /S
UninstallString="$windows_folder\\uninstall.exe"
EOF
)
[ "$values" = "$expected" ] || fail "uninstall entry:
$values
expected:
$expected"

# The installed program shows its window.
"${wine[@]}" "$windows_folder\\Kestrum.exe" >"$work/kestrum.log" 2>&1 &
timeout=600 wait_for xdotool search --onlyvisible --name '^Kestrum$' || fail "the installed Kestrum shows no window: $(cat "$work/kestrum.log")"
import -window root "$artefacts/installed-$setup_arch.png"
end_wine_programs

# The silent uninstall: the uninstaller copies itself away and returns; its copy removes the rest.
uninstall=$("${wine[@]}" reg query "$key" /v QuietUninstallString | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ "${uninstall: -3}" = " /S" ] || fail "QuietUninstallString is $uninstall"
uninstaller=${uninstall% /S}
uninstaller=${uninstaller#\"}
"${wine[@]}" "${uninstaller%\"}" /S >/dev/null 2>&1 || true
timeout=600 wait_for sh -c "[ ! -e '$folder' ]" || fail "left behind: $(ls "$folder")"
[ ! -e "$shortcut" ] || fail "the shortcut stays"
if "${wine[@]}" reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry stays"; fi
[ -d "$home/AppData/Local/Programs" ] || fail "the user's Programs folder went too"
echo "Windows packages ($setup_arch setup): sums, zip, silent install (files, shortcut, uninstall entry), window, silent uninstall$([ $twice = 1 ] && echo ', two builds identical')"
