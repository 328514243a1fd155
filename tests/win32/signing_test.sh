#!/usr/bin/env bash
# Signed Windows releases (scripts/package-windows with keys), with throwaway keys made here.
# SHA256SUMS.asc verifies with the publisher's public key alone, and fails for a changed
# SHA256SUMS. Both programs in the zip, the setup, and the uninstaller that the setup writes when
# it installs silently under Wine carry Authenticode signatures that osslsigncode verifies against
# the test's certificate authority; a signed program changed afterwards fails. The signed setup
# installs, and the installed Kestrum starts. A key or certificate that cannot sign (none there,
# expired, a missing file, no password, a wrong one), or a version that is none, stops the
# release in one line before anything is built, and the output folder keeps what it held.
# Usage: signing_test.sh SOURCE-FOLDER ARTEFACT-FOLDER
set -euo pipefail
source_folder=$(realpath "$1")
artefacts=$2
mkdir -p "$artefacts"
here=$(realpath "$(dirname "$0")")
source "$here/../e2e/common.sh"
source "$here/../package/keys.sh"
run() { bash "$here/../../cmake/wine-run" "$@"; }  # run 32|64 PROGRAM ARGUMENTS...
export WINEPREFIX=$work/prefix WINEDEBUG=-all
run 32 --version >/dev/null || exit 77  # the setup is 32-bit; no Wine here runs it (wine-run says so): skipped
trap 'end_wine_programs; GNUPGHOME=$work/gnupg gpgconf --kill all 2>/dev/null; cleanup' EXIT

code_signing_ca "$work"
code_signing_pfx "$work" "pass word" 2
code_signing_pfx "$work" "pass word" 0
openpgp_key "$work/gnupg" publisher
openpgp_key "$work/gnupg" expired seconds=1
wait_for sh -c "! openssl x509 -noout -checkend 0 -in '$work/signer-0.pem'" || fail "the certificate did not expire"
wait_for sh -c "GNUPGHOME='$work/gnupg' gpg --with-colons --list-keys expired@kestrum.invalid | grep -q '^pub:e:'" ||
  fail "the OpenPGP key did not expire"

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$source_folder" log -1 --format=%ct 2>/dev/null || true)}
copy_sources "$source_folder" "$work/kestrum"
cd "$work/kestrum"
dist=$work/dist
mkdir "$dist"
echo kept >"$dist/earlier.txt"
# scripts/package-windows into dist with only the settings given: package VAR=VALUE...; run
# under the command in `watch` where that is set.
watch=()
package() {
  "${watch[@]}" env -u KESTRUM_SIGNING_KEY -u KESTRUM_SIGNING_PFX -u KESTRUM_SIGNING_PASSWORD \
    -u KESTRUM_TIMESTAMP_URL -u KESTRUM_VERSION GNUPGHOME="$work/gnupg" "$@" \
    bash scripts/package-windows "$dist"
}

# Refused, each in one line matching PATTERN, with nothing made: refuses PATTERN VAR=VALUE...
refuses() {
  local status=0
  package "${@:2}" >"$work/out.txt" 2>"$work/error.txt" || status=$?
  [ $status != 0 ] || fail "released with ${*:2}"
  [[ "$(cat "$work/error.txt")" == scripts/package-windows:\ $1\;\ nothing\ made ]] ||
    fail "with ${*:2} it said: $(cat "$work/error.txt")"
  [ "$(ls "$dist")" = earlier.txt ] || fail "with ${*:2} it left $(ls "$dist" | xargs)"
}
refuses "KESTRUM_VERSION is '1.0', not four numbers from 0 to 65535 such as 1.0.0.2" KESTRUM_VERSION=1.0
refuses "no secret key 'nobody@kestrum.invalid' in $work/gnupg" KESTRUM_SIGNING_KEY=nobody@kestrum.invalid
refuses "the key 'expired@kestrum.invalid' expired on ????-??-??" KESTRUM_SIGNING_KEY=expired@kestrum.invalid
refuses "cannot read KESTRUM_SIGNING_PFX ($work/none.pfx)" KESTRUM_SIGNING_PFX="$work/none.pfx" \
  KESTRUM_SIGNING_PASSWORD="pass word"
refuses "KESTRUM_SIGNING_PFX is given without KESTRUM_SIGNING_PASSWORD" \
  KESTRUM_SIGNING_PFX="$work/signer-2.pfx"
refuses "KESTRUM_SIGNING_PASSWORD does not open KESTRUM_SIGNING_PFX, or it is no PKCS#12 file" \
  KESTRUM_SIGNING_PFX="$work/signer-2.pfx" KESTRUM_SIGNING_PASSWORD=wrong
refuses "the certificate in KESTRUM_SIGNING_PFX expired on * GMT" \
  KESTRUM_SIGNING_PFX="$work/signer-0.pfx" KESTRUM_SIGNING_PASSWORD="pass word"

# Signed both ways (a password with a space in it), every program started on the way watched:
# none but the release script itself is handed the password, in its environment or its
# arguments (cmake, the compilers, makensis, osslsigncode and the rest read it from its file).
watch=(strace -f -qq -z -v -s 65536 -e trace=execve -e signal=none -o "$work/programs.log")
package KESTRUM_SIGNING_KEY=publisher@kestrum.invalid KESTRUM_SIGNING_PFX="$work/signer-2.pfx" \
  KESTRUM_SIGNING_PASSWORD="pass word" >"$work/package.log" 2>&1 ||
  fail "the signed release: $(tail -n 20 "$work/package.log")"
watch=()
started=$(grep -c 'execve("' "$work/programs.log")
handed=$(grep 'execve("' "$work/programs.log" | grep -v 'execve("[^"]*", \["env", "-u"\|execve("[^"]*", \["bash", "scripts/package-windows"' |
  grep -F "pass word" | sed 's/^[0-9]* *execve("\([^"]*\)".*/\1/' | sort -u | xargs || true)
[ "$started" -gt 100 ] || fail "only $started programs were seen started"
[ -z "$handed" ] || fail "handed the password: $handed"
[ "$(ls "$dist" | xargs)" = "Kestrum-1.0.0.1-setup.exe Kestrum-1.0.0.1-windows.zip SHA256SUMS SHA256SUMS.asc earlier.txt" ] ||
  fail "dist holds $(ls "$dist" | xargs)"
! grep -q "pass word" "$work/package.log" || fail "the password was printed"

# The sums' signature, checked as a user does, with the publisher's public key alone.
GNUPGHOME=$work/gnupg gpg --armor --export publisher@kestrum.invalid >"$work/publisher.asc"
verifier=(gpg --homedir "$work/verifier" --batch)
mkdir -m 700 "$work/verifier"
"${verifier[@]}" --import "$work/publisher.asc" 2>/dev/null
"${verifier[@]}" --verify "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS" 2>"$work/gpg.txt" ||
  fail "gpg --verify: $(cat "$work/gpg.txt")"
(cd "$dist" && sha256sum --check --strict SHA256SUMS >/dev/null) || fail "SHA256SUMS does not verify"
sed 's/^./0/' "$dist/SHA256SUMS" >"$work/SHA256SUMS"
"${verifier[@]}" --verify "$dist/SHA256SUMS.asc" "$work/SHA256SUMS" 2>/dev/null &&
  fail "gpg --verify took a changed SHA256SUMS"

# Authenticode, against the test's authority: signed() tells whether PROGRAM verifies.
signed() {  # signed PROGRAM
  osslsigncode verify -CAfile "$work/ca.pem" -in "$1" >"$work/verify.txt" 2>&1 &&
    grep -q "Signature verification: ok" "$work/verify.txt"
}
unzip -q "$dist/Kestrum-1.0.0.1-windows.zip" -d "$work/zip"
for program in "$dist/Kestrum-1.0.0.1-setup.exe" "$work/zip/x86_64/Kestrum.exe" "$work/zip/i686/Kestrum.exe"; do
  signed "$program" || fail "$(basename "$(dirname "$program")")/$(basename "$program") does not verify: $(cat "$work/verify.txt")"
done
cp "$work/zip/x86_64/Kestrum.exe" "$work/changed.exe"
printf 'X' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc status=none
signed "$work/changed.exe" && fail "a signed program changed afterwards verifies"

# The signed setup installs silently; what it installed is signed, the uninstaller too, and the
# installed Kestrum starts.
mkdir -p "$WINEPREFIX"
start_x_server
run 64 wineboot -i >/dev/null 2>&1 || true
run 32 "$dist/Kestrum-1.0.0.1-setup.exe" /S >"$work/setup.log" 2>&1 ||
  fail "the signed setup did not install: $(cat "$work/setup.log")"
user=$(ls "$WINEPREFIX/drive_c/users" | grep -vx Public | head -n 1)
installed=$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Kestrum
for program in Kestrum.exe uninstall.exe; do
  signed "$installed/$program" || fail "the installed $program does not verify: $(cat "$work/verify.txt")"
done
run 64 "C:\\users\\$user\\AppData\\Local\\Programs\\Kestrum\\Kestrum.exe" >"$work/kestrum.log" 2>&1 &
timeout=600 wait_for xdotool search --onlyvisible --name '^Kestrum$' ||
  fail "the installed Kestrum shows no window: $(cat "$work/kestrum.log")"
import -window root "$artefacts/signed-installed.png"
echo "signed release: SHA256SUMS.asc verifies (and not for a changed SHA256SUMS); setup, both programs and the uninstaller verify (a changed program does not); installed and started; a bad version and six bad keys refused in one line"
