#!/usr/bin/env bash
# Kestrum's apt repository (scripts/package-apt) as its users meet it, with throwaway keys made
# here: the Debian packages of 1.0.0.1 and 1.0.0.2 (KESTRUM_VERSION) made on this machine; then,
# in the Debian 13 system of scripts/debian-system, apt with that repository as its one source,
# trusted through the published keyring (Signed-By): `apt install kestrum` installs 1.0.0.1,
# whose window computes a file's code end to end; the repository republished with 1.0.0.2 is
# upgraded to by `apt upgrade`; a repository whose Packages or InRelease was changed after
# signing, or signed by another key, is refused by `apt update`, and nothing is installed from
# it; so is one whose Valid-Until has passed (the clock moved on with faketime), until it is
# signed again (scripts/package-apt --sign-again). The repository's files: its indexes also by
# hash, a Release that lists them alone, and the sources file with the publisher's address.
# Without a key that can sign, scripts/package-apt says why in one line and makes nothing.
# Needs root and the Debian 13 system made (scripts/test does both).
# Usage: apt_test.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source_folder=$(realpath "$1")
build=$(realpath -m "$2")
artefacts=$build/artefacts
mkdir -p "$artefacts"
source "$source_folder/tests/e2e/common.sh"
source "$source_folder/tests/package/keys.sh"
source "$source_folder/scripts/packages.sh"
install_missing "${SIGNING_PACKAGES[@]}" >/dev/null  # so that what the scripts say is theirs alone
trap 'for home in "$work"/gnupg-*; do GNUPGHOME=$home gpgconf --kill all 2>/dev/null; done; cleanup' EXIT

# The packages of two versions, from a copy of the sources; the last commit gives their time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_folder" log -1 --format=%ct 2>/dev/null || true)}
copy_sources "$source_folder" "$work/kestrum"
cd "$work/kestrum"
# (Their build-time tests are the debian_package test's.)
for version in 1.0.0.1 1.0.0.2; do
  DEB_BUILD_OPTIONS=nocheck KESTRUM_VERSION=$version bash scripts/package "$work/packages-$version" >"$work/package.log" 2>&1 ||
    fail "scripts/package $version: $(tail -n 20 "$work/package.log")"
done
# The later version's package is as clean as the project's own (its changelog's new entry too).
lintian --allow-root "$work/packages-1.0.0.2/kestrum_1.0.0.2-1_amd64.changes" >"$work/lintian.txt" 2>/dev/null || true
! grep -q '^[EW]:' "$work/lintian.txt" || fail "lintian on 1.0.0.2: $(grep '^[EW]:' "$work/lintian.txt")"
mkdir "$work/packages-both"
cp "$work"/packages-1.0.0.*/kestrum_*.deb "$work/packages-both/"

openpgp_key "$work/gnupg-publisher" publisher 60d  # still valid 31 days on
openpgp_key "$work/gnupg-other" other
# scripts/package-apt with the key named KEY in the GnuPG home HOME: package_apt HOME KEY ARGS...
package_apt() {
  GNUPGHOME=$1 KESTRUM_SIGNING_KEY=$2 bash scripts/package-apt "${@:3}"
}

# No key, or one that is not there: one line, and no repository.
for key in "" nobody@kestrum.invalid; do
  status=0
  package_apt "$work/gnupg-publisher" "$key" "$work/packages-1.0.0.1" "$work/unsigned" \
    >"$work/out.txt" 2>"$work/error.txt" || status=$?
  [ $status != 0 ] || fail "scripts/package-apt made a repository with the key '$key'"
  [ "$(wc -l <"$work/error.txt")" = 1 ] || fail "with the key '$key' it said: $(cat "$work/error.txt")"
  [ ! -e "$work/unsigned" ] && [ ! -e "$work/unsigned.new" ] ||
    fail "with the key '$key' it left $(ls -d "$work"/unsigned*)"
done
grep -qx "scripts/package-apt: no secret key 'nobody@kestrum.invalid' in $work/gnupg-publisher; no repository made" \
  "$work/error.txt" || fail "an unknown key: $(cat "$work/error.txt")"

# The repositories: as published, then again with 1.0.0.2; a copy of that one with its Packages
# changed after signing, one with its InRelease changed, one signed by another key.
package_apt "$work/gnupg-publisher" publisher@kestrum.invalid "$work/packages-1.0.0.1" \
  "$work/repository-1" >/dev/null
package_apt "$work/gnupg-publisher" publisher@kestrum.invalid "$work/packages-both" \
  "$work/repository-2" >/dev/null
package_apt "$work/gnupg-other" other@kestrum.invalid "$work/packages-both" \
  "$work/repository-other-key" >/dev/null
index=$work/repository-2/dists/stable/main/binary-amd64
sha256() { sha256sum <"$1" | cut -d' ' -f1; }
expected="dists/stable/InRelease
dists/stable/Release
dists/stable/Release.gpg
dists/stable/main/binary-amd64/Packages
dists/stable/main/binary-amd64/Packages.xz
$(printf 'dists/stable/main/binary-amd64/by-hash/SHA256/%s\n' "$(sha256 "$index/Packages")" "$(sha256 "$index/Packages.xz")" | LC_ALL=C sort)
kestrum-archive-keyring.gpg
kestrum.sources
pool/main/k/kestrum/kestrum_1.0.0.1-1_amd64.deb
pool/main/k/kestrum/kestrum_1.0.0.2-1_amd64.deb"
[ "$(cd "$work/repository-2" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" = "$expected" ] ||
  fail "the repository holds: $(cd "$work/repository-2" && find . -type f)"
for file in Packages Packages.xz; do
  cmp -s "$index/$file" "$index/by-hash/SHA256/$(sha256 "$index/$file")" || fail "by-hash's copy of $file differs"
done
# The Release: the two indexes and nothing else (no Release of its own), fetched by hash.
release=$work/repository-2/dists/stable/Release
listed=$(sed -n '/^SHA256:$/,/^[^ ]/p' "$release" | awk 'NF == 3 {print $3}' | xargs)
[ "$listed" = "main/binary-amd64/Packages main/binary-amd64/Packages.xz" ] || fail "the Release lists: $listed"
grep -qx 'Acquire-By-Hash: yes' "$release" || fail "the Release does not ask for indexes by hash"
# How long each Release is valid from its date, and the address its sources file names: the
# defaults, and a publisher's settings.
KESTRUM_APT_URL=https://publisher.example/kestrum/ KESTRUM_APT_VALID_DAYS=7 \
  package_apt "$work/gnupg-publisher" publisher@kestrum.invalid "$work/packages-1.0.0.1" "$work/repository-7" >/dev/null
released() { date -d "$(sed -n "s/^$2: //p" "$work/$1/dists/stable/Release")" +%s; }  # released REPOSITORY FIELD
for case in "repository-2 30 https://kestrum.example/apt/" "repository-7 7 https://publisher.example/kestrum/"; do
  read -r repository days address <<<"$case"
  valid=$((($(released "$repository" Valid-Until) - $(released "$repository" Date)) / 86400))
  [ "$valid" = "$days" ] || fail "$repository is valid for $valid days, not $days"
  [ "$(sed -n 's/^URIs: //p' "$work/$repository/kestrum.sources")" = "$address" ] ||
    fail "$repository's sources file: $(cat "$work/$repository/kestrum.sources")"
done
# The repository signed again 31 days later, as the publisher does before it expires: the same
# indexes and packages, a new date and signature.
cp -r "$work/repository-1" "$work/repository-signed-again"
GNUPGHOME=$work/gnupg-publisher KESTRUM_SIGNING_KEY=publisher@kestrum.invalid \
  faketime -f +31d bash scripts/package-apt --sign-again "$work/repository-signed-again" >/dev/null ||
  fail "scripts/package-apt --sign-again"
diff -r -x 'Release*' -x InRelease "$work/repository-1" "$work/repository-signed-again" >/dev/null ||
  fail "signing again changed more than the Release"
publisher=$(GNUPGHOME=$work/gnupg-publisher gpg --with-colons --list-keys publisher@kestrum.invalid | awk -F: '$1 == "fpr" {print $10; exit}')
gpg --show-keys --with-colons "$work/repository-2/kestrum-archive-keyring.gpg" 2>/dev/null | grep -q "^fpr:*$publisher:" ||
  fail "the keyring is not the publisher's key: $(gpg --show-keys "$work/repository-2/kestrum-archive-keyring.gpg" 2>&1)"
cp -r "$work/repository-2" "$work/repository-packages-changed"
index=$work/repository-packages-changed/dists/stable/main/binary-amd64
sed -i 's/^Description: .*/Description: changed after signing/' "$index/Packages"
xz -9 --force --keep "$index/Packages"
for file in Packages Packages.xz; do  # and where apt fetches them, by their signed hashes
  cp "$index/$file" "$index/by-hash/SHA256/$(sha256 "$work/repository-2/dists/stable/main/binary-amd64/$file")"
done
cp -r "$work/repository-2" "$work/repository-inrelease-changed"
sed -i 's/^Label: Kestrum$/Label: Kestrum, changed after signing/' \
  "$work/repository-inrelease-changed/dists/stable/InRelease"
# The user's copy of the keyring, as from the first repository.
cp "$work/repository-1/kestrum-archive-keyring.gpg" "$work/kestrum-archive-keyring.gpg"

# In the Debian 13 system. apt's source list, lists and cache are the test's own, so that the
# system's own stay as they are; its installed packages (the libraries Kestrum needs among them)
# are the system's.
bash "$source_folder/scripts/debian-system" run trixie bash -c '
  set -euo pipefail
  source_folder=$0 work=$1 artefacts=$2
  fail() { echo "FAIL (Debian 13): $*" >&2; exit 1; }
  export DEBIAN_FRONTEND=noninteractive
  dpkg-query -W kestrum >/dev/null 2>&1 && fail "Kestrum is installed in the system already"
  trap "apt-get remove --purge -y -qq kestrum >/dev/null 2>&1 || true" EXIT
  # apt with one source, the repository at the published place, as a user adds it.
  published=$work/published
  apt_with_kestrum() {  # with `later` set (+31d), on a clock moved on by that much
    local clock=()
    [ -z "${later:-}" ] || clock=(faketime -f "$later")
    "${clock[@]}" apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources.list.d" \
      -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User=root "$@"
  }
  publish() {  # publish REPOSITORY: it replaces what is published, and apt forgets what it read
    rm -rf "$published" "$work/lists" "$work/cache"
    cp -r "$work/$1" "$published"
    mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sources.list.d"
  }
  publish repository-1
  cat >"$work/sources.list.d/kestrum.sources" <<SOURCES
Types: deb
URIs: file:$published
Suites: stable
Components: main
Signed-By: $work/kestrum-archive-keyring.gpg
SOURCES

  # Refused: changed after signing, or signed by another key. Nothing to install from them.
  for bad in repository-packages-changed repository-inrelease-changed repository-other-key; do
    publish "$bad"
    if apt_with_kestrum update >"$work/apt.txt" 2>&1; then
      grep -q "^E:" "$work/apt.txt" || fail "apt update took $bad: $(cat "$work/apt.txt")"
    fi
    if apt_with_kestrum install -y -qq kestrum >>"$work/apt.txt" 2>&1; then
      fail "Kestrum was installed from $bad"
    fi
    dpkg-query -W kestrum >/dev/null 2>&1 && fail "Kestrum was installed from $bad"
    echo "$bad: refused: $(grep -m 1 "^E:" "$work/apt.txt" || grep -m 1 "^W:" "$work/apt.txt")"
  done

  # Refused once its Valid-Until has passed (the clock moved on 31 days), and taken again, at
  # that time, once the publisher has signed it again.
  source "$source_folder/scripts/packages.sh"
  install_missing faketime >/dev/null
  publish repository-1
  if later=+31d apt_with_kestrum update >"$work/apt.txt" 2>&1; then
    grep -q "^E:" "$work/apt.txt" || fail "apt update took an expired repository: $(cat "$work/apt.txt")"
  fi
  echo "repository-1 31 days on: refused: $(grep -m 1 "^E:" "$work/apt.txt")"
  grep -q "expired" "$work/apt.txt" || fail "not refused as expired: $(cat "$work/apt.txt")"
  publish repository-signed-again
  later=+31d apt_with_kestrum update >"$work/apt.txt" 2>&1 ||
    fail "apt update 31 days on, signed again: $(cat "$work/apt.txt")"
  ! grep -q "^[EW]:" "$work/apt.txt" || fail "apt update 31 days on, signed again: $(grep "^[EW]:" "$work/apt.txt")"

  # Installed, used, and upgraded when the next version is published.
  publish repository-1
  apt_with_kestrum update >"$work/apt.txt" 2>&1 || fail "apt update: $(cat "$work/apt.txt")"
  ! grep -q "^[EW]:" "$work/apt.txt" || fail "apt update: $(grep "^[EW]:" "$work/apt.txt")"
  apt_with_kestrum install -y -qq --no-install-recommends kestrum >"$work/apt.txt" 2>&1 ||
    fail "apt install kestrum: $(cat "$work/apt.txt")"
  [ "$(dpkg-query -W -f="\${Version}" kestrum)" = 1.0.0.1-1 ] || fail "installed $(dpkg-query -W kestrum)"
  bash "$source_folder/tests/e2e/desktop_test.sh" /usr/bin/kestrum "$artefacts" || fail "the window end to end"
  publish repository-2
  apt_with_kestrum update >"$work/apt.txt" 2>&1 || fail "apt update: $(cat "$work/apt.txt")"
  apt_with_kestrum upgrade -y -qq >"$work/apt.txt" 2>&1 || fail "apt upgrade: $(cat "$work/apt.txt")"
  [ "$(dpkg-query -W -f="\${Version}" kestrum)" = 1.0.0.2-1 ] || fail "after apt upgrade: $(dpkg-query -W kestrum)"
  echo "Debian 13: 1.0.0.1 installed with apt from the signed repository and used, then upgraded to 1.0.0.2"
' "$source_folder" "$work" "$artefacts"
echo "apt repository: signed; installs, upgrades; changed or foreign-signed repositories refused; no key, no repository"
