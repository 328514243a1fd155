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
# depths, each packaged, the second without the build-time tests (nocheck must change nothing);
# the sources' last commit gives both the same time. (The copies have no history; where the
# sources have none either, scripts/package takes the changelog's time.)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_folder" log -1 --format=%ct 2>/dev/null || true)}
for copy in one/kestrum two/deeper/sources; do
  copy_sources "$source_folder" "$work/$copy"
  options=""
  [ "$copy" = one/kestrum ] || options=nocheck
  DEB_BUILD_OPTIONS=$options bash "$work/$copy/scripts/package" "$work/dist-${copy%%/*}" \
    >"$work/package-${copy%%/*}.log" 2>&1 ||
    fail "scripts/package in $copy: $(tail -n 20 "$work/package-${copy%%/*}.log")"
done
architecture=$(dpkg --print-architecture)
made="kestrum-dbgsym_1.0.0.1-1_$architecture.deb
kestrum_1.0.0.1-1.debian.tar.xz
kestrum_1.0.0.1-1.dsc
kestrum_1.0.0.1-1_$architecture.buildinfo
kestrum_1.0.0.1-1_$architecture.changes
kestrum_1.0.0.1-1_$architecture.deb
kestrum_1.0.0.1.orig.tar.xz"
[ "$(ls "$work/dist-one" | LC_ALL=C sort)" = "$(LC_ALL=C sort <<<"$made")" ] ||
  fail "scripts/package made: $(ls "$work/dist-one")"
# The source package and the binary packages, the same to the byte (what records the build
# itself, its paths and times, aside).
for file in $(grep -v 'buildinfo\|changes' <<<"$made"); do
  cmp "$work/dist-one/$file" "$work/dist-two/$file" || fail "two builds of the same sources in two folders differ: $file"
done
deb=$work/dist-one/kestrum_1.0.0.1-1_$architecture.deb
# The build ran the tests that need no display.
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/package-one.log" ||
  fail "no tests ran at build time: $(grep -A3 dh_auto_test "$work/package-one.log")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrum ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0.0.1-1 ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture: $(field Architecture)"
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
./usr/share/doc/kestrum/changelog.Debian.gz
./usr/share/doc/kestrum/copyright
$(for size in 16 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${size}x${size}/apps/kestrum.png"; done)
./usr/share/icons/hicolor/scalable/apps/kestrum.svg
./usr/share/lintian/overrides/kestrum
./usr/share/man/man1/kestrum.1.gz
./usr/share/metainfo/org.kestrum.Kestrum.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$(sort <<<"$expected_files")" ] || fail "the package holds:
$files"
# The debug symbols: the program's, found by its build ID as debuggers look for them.
dpkg-deb -x "$deb" "$work/tree"
dpkg-deb -x "$work/dist-one/kestrum-dbgsym_1.0.0.1-1_$architecture.deb" "$work/tree"
build_id=$(readelf -n "$work/tree/usr/bin/kestrum" | awk '/Build ID/ {print $3}')
symbols=$work/tree/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
[ -f "$symbols" ] || fail "no debug symbols for build ID $build_id: $(dpkg-deb -c "$work/dist-one/kestrum-dbgsym_1.0.0.1-1_$architecture.deb")"
readelf -S "$symbols" 2>/dev/null | grep -q '\.debug_info' || fail "no debugging information in $symbols"
! readelf -S "$work/tree/usr/bin/kestrum" | grep -q '\.debug_info' || fail "the program is not stripped"

# lintian on the source package and the binary packages: no errors, no warnings.
lintian --allow-root "$work/dist-one/kestrum_1.0.0.1-1_$architecture.changes" >"$work/lintian.txt" 2>/dev/null || true
! grep -q '^[EW]:' "$work/lintian.txt" || fail "lintian: $(grep '^[EW]:' "$work/lintian.txt")"

# The menu entry and the software-centre entry, as installed.
desktop-file-validate "$work/tree/usr/share/applications/kestrum.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.kestrum.Kestrum.metainfo.xml" >"$work/appstream.txt" ||
  fail "appstreamcli: $(cat "$work/appstream.txt")"
man -l "$work/tree/usr/share/man/man1/kestrum.1.gz" 2>&1 >/dev/null | grep . && fail "the manual page has faults"
! grep -q '<screenshot' "$work/tree/usr/share/metainfo/org.kestrum.Kestrum.metainfo.xml" ||
  fail "a picture's address that nobody serves"
grep -qx 'Source: https://kestrum.example/' "$work/tree/usr/share/doc/kestrum/copyright" ||
  fail "the copyright file's Source: $(grep '^Source' "$work/tree/usr/share/doc/kestrum/copyright")"
# A publisher's names, given at release time, reach every file of the source package that carries
# them, and a rebuild of that source elsewhere, without them in its environment, keeps them.
KESTRUM_HOMEPAGE=https://software.example/kestrum/ KESTRUM_CONTACT='A Publisher <kestrum@software.example>' \
  KESTRUM_SCREENSHOT_URL=https://software.example/kestrum/window.png \
  bash "$work/one/kestrum/scripts/package" --source "$work/published" >"$work/package-published.log" 2>&1 ||
  fail "scripts/package --source with a publisher's names: $(tail -n 20 "$work/package-published.log")"
[ "$(ls "$work/published" | grep -c 'tar\|dsc')" = 3 ] || fail "--source made: $(ls "$work/published")"
dsc=$work/published/kestrum_1.0.0.1-1.dsc
grep -qx 'Maintainer: A Publisher <kestrum@software.example>' "$dsc" &&
  grep -qx 'Homepage: https://software.example/kestrum/' "$dsc" || fail "the publisher's source package: $(cat "$dsc")"
lintian --allow-root "$dsc" >"$work/lintian-published.txt" 2>/dev/null || true
! grep -q '^[EW]:' "$work/lintian-published.txt" || fail "lintian: $(grep '^[EW]:' "$work/lintian-published.txt")"
dpkg-source -x "$dsc" "$work/published/source" >/dev/null
published=$work/published/source
grep -qx 'Upstream-Contact: A Publisher <kestrum@software.example>' "$published/debian/copyright" &&
  grep -qx 'Source: https://software.example/kestrum/' "$published/debian/copyright" &&
  grep -qx 'Contact: A Publisher <kestrum@software.example>' "$published/debian/upstream/metadata" &&
  grep -q '^ -- A Publisher <kestrum@software.example>  ' "$published/debian/changelog" &&
  ! grep '^ -- ' "$published/debian/changelog" | grep -qv '^ -- A Publisher <kestrum@software.example>  ' ||
  fail "the publisher's copyright, metadata and changelog: $(grep -h 'Contact\|Source\| -- ' "$published"/debian/{copyright,upstream/metadata,changelog})"
cmake -S "$published" -B "$work/published/build" -DBUILD_TESTING=OFF -DKESTRUM_BENCH=OFF >/dev/null ||
  fail "the publisher's source does not configure"
metainfo=$work/published/build/src/checker/org.kestrum.Kestrum.metainfo.xml
grep -q '<url type="homepage">https://software.example/kestrum/</url>' "$metainfo" &&
  grep -q '<image>https://software.example/kestrum/window.png</image>' "$metainfo" ||
  fail "the publisher's software-centre entry: $(cat "$metainfo")"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "the publisher's entry is not valid"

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
