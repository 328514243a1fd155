#!/usr/bin/env bash
# The Debian package as people install it, made by scripts/package twice from copies of the
# sources in two folders: the two packages the same to the byte; its control fields and file
# list, lintian (no errors), the menu entry and the software-centre entry validated, installed
# with apt-get, started from /usr/bin in a virtual X server, and removed again leaving nothing
# behind. Needs root, and a machine where Kestrum is not installed yet; run by another user it
# reports itself skipped (exit status 77).
# Usage: package_test.sh SOURCE-FOLDER ARTEFACT-FOLDER
set -euo pipefail
source_folder=$1
artefacts=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing and removing a system package needs root; this is user $(id -un)"
  exit 77
fi
mkdir -p "$artefacts"
source "$(dirname "$0")/../e2e/common.sh"

if dpkg-query -W -f='${Status}' kestrum 2>/dev/null | grep -q 'ok installed'; then
  fail "kestrum is installed on this machine already: the test would remove it"
fi

# Two copies of the sources (as they are, built files aside) in folders of different names and
# depths, each packaged; the sources' last commit gives both the same time.
# (The copies have no history; where the sources have none either, scripts/package takes the
# changelog's time.)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_folder" log -1 --format=%ct 2>/dev/null || true)}
for copy in one/kestrum two/deeper/sources; do
  copy_sources "$source_folder" "$work/$copy"
  bash "$work/$copy/scripts/package" "$work/dist-${copy%%/*}" >"$work/package.log" 2>&1 ||
    fail "scripts/package in $copy: $(tail -n 20 "$work/package.log")"
done
deb=$(ls "$work"/dist-one/kestrum_*.deb)
[ "$(basename "$deb")" = "kestrum_1.0.0.1_$(dpkg --print-architecture).deb" ] || fail "named $(basename "$deb")"
cmp "$deb" "$work/dist-two/$(basename "$deb")" ||
  fail "two builds of the same sources in two folders differ"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrum ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0.0.1 ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
# The publisher's names: without a publisher's, names reserved for examples, and no picture.
[ "$(field Maintainer)" = "The Kestrum developers <developers@kestrum.invalid>" ] || fail "Maintainer: $(field Maintainer)"
[ "$(field Homepage)" = https://kestrum.example/ ] || fail "Homepage: $(field Homepage)"
[ "$(field Description | head -n 1)" = "MD5 check code of a file, in a small window" ] || fail "Description"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"
for dependency in fonts-wqy-microhei qt6-translations-l10n libqt6widgets6 libqt6dbus6 libc6; do
  field Depends | grep -q "\b$dependency\b" || fail "Depends lacks $dependency: $(field Depends)"
done
[ "$(field Recommends)" = "xdg-desktop-portal-gtk | xdg-desktop-portal-backend, qt6-wayland" ] ||
  fail "Recommends: $(field Recommends)"

# The files, exactly.
expected_files="./usr/bin/kestrum
./usr/share/applications/kestrum.desktop
./usr/share/doc/kestrum/changelog.gz
./usr/share/doc/kestrum/copyright
$(for size in 16 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/kestrum.png"; done)
./usr/share/icons/hicolor/scalable/apps/kestrum.svg
./usr/share/man/man1/kestrum.1.gz
./usr/share/metainfo/org.kestrum.Kestrum.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$(sort <<<"$expected_files")" ] || fail "the package holds:
$files"

# lintian: no errors; its warnings are listed.
lintian --allow-root "$deb" >"$work/lintian.txt" 2>/dev/null || true
grep '^W:' "$work/lintian.txt" || true
! grep -q '^E:' "$work/lintian.txt" || fail "lintian: $(grep '^E:' "$work/lintian.txt")"

# The menu entry and the software-centre entry, as installed.
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/kestrum.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.kestrum.Kestrum.metainfo.xml" >"$work/appstream.txt" ||
  fail "appstreamcli: $(cat "$work/appstream.txt")"
man -l "$work/tree/usr/share/man/man1/kestrum.1.gz" 2>&1 >/dev/null | grep . && fail "the manual page has faults"
! grep -q '<screenshot' "$work/tree/usr/share/metainfo/org.kestrum.Kestrum.metainfo.xml" ||
  fail "a picture's address that nobody serves"
grep -qx 'Source: https://kestrum.example/' "$work/tree/usr/share/doc/kestrum/copyright" ||
  fail "the copyright file's Source: $(grep '^Source' "$work/tree/usr/share/doc/kestrum/copyright")"
# A publisher's names, given at release time, reach every file that carries them.
KESTRUM_HOMEPAGE=https://software.example/kestrum/ KESTRUM_CONTACT='A Publisher <kestrum@software.example>' \
  KESTRUM_SCREENSHOT_URL=https://software.example/kestrum/window.png \
  cmake -S "$source_folder" -B "$work/published" -DBUILD_TESTING=OFF -DKESTRUM_BENCH=OFF >/dev/null ||
  fail "configured with a publisher's names"
published=$work/published/src/checker
grep -q '<url type="homepage">https://software.example/kestrum/</url>' "$published/org.kestrum.Kestrum.metainfo.xml" &&
  grep -q '<image>https://software.example/kestrum/window.png</image>' "$published/org.kestrum.Kestrum.metainfo.xml" ||
  fail "the publisher's software-centre entry: $(cat "$published/org.kestrum.Kestrum.metainfo.xml")"
appstreamcli validate --no-net "$published/org.kestrum.Kestrum.metainfo.xml" >/dev/null || fail "the publisher's entry is not valid"
grep -qx 'Upstream-Contact: A Publisher <kestrum@software.example>' "$published/copyright" &&
  grep -q '^ -- A Publisher <kestrum@software.example>  ' "$published/changelog" ||
  fail "the publisher's copyright and changelog: $(grep -h 'Upstream-Contact\| -- ' "$published/copyright" "$published/changelog")"
grep -q 'CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://software.example/kestrum/"' "$work/published/CPackConfig.cmake" &&
  grep -q 'CPACK_PACKAGE_CONTACT "A Publisher <kestrum@software.example>"' "$work/published/CPackConfig.cmake" ||
  fail "the publisher's package fields: $(grep 'HOMEPAGE\|CONTACT' "$work/published/CPackConfig.cmake")"

# Installed as people install it, started from the menu's command, removed again.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.txt" 2>&1 ||
  fail "apt-get install: $(cat "$work/apt.txt")"
installed=$(dpkg -L kestrum)
remove() { DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kestrum >/dev/null 2>&1 || true; }
trap 'remove; cleanup' EXIT
[ -x /usr/bin/kestrum ] || fail "no /usr/bin/kestrum"

start_x_server
LANGUAGE= LANG=C.UTF-8 /usr/bin/kestrum >"$work/kestrum.log" 2>&1 &
pids+=($!)
wait_for xdotool search --onlyvisible --class kestrum || fail "no window from /usr/bin/kestrum"
window=$(xdotool search --onlyvisible --class kestrum | head -n 1)
[ "$(xdotool getwindowname "$window")" = Kestrum ] || fail "title $(xdotool getwindowname "$window")"
[ "$(client_size "$window")" = 456x135 ] || fail "client area $(client_size "$window")"
import -window root "$artefacts/package-window.png" 2>/dev/null || true
kill "${pids[-1]}"

remove
dpkg-query -W -f='${Status}' kestrum 2>/dev/null | grep -q 'ok installed' && fail "still installed"
left=$(while read -r path; do [ -f "$path" ] && echo "$path"; done <<<"$installed" || true)
[ -z "$left" ] || fail "left behind: $left"
echo "package: $(basename "$deb"), the same from two folders, $(wc -l <<<"$files") files, lintian: $(grep -c '^[EW]:' "$work/lintian.txt" || true) errors and warnings; installed, started, removed"
