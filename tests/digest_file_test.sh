#!/usr/bin/env bash
# digest-file against md5sum: the same lines for the same files (Chinese names included), an
# error line on standard error and exit status 1 for a file it cannot digest, the others still
# printed. The Windows build runs under Wine, which sees /a/b as Z:\a\b.
# Usage: digest_file_test.sh PATH-TO-DIGEST-FILE [EMULATOR COMMAND...]
set -uo pipefail
tool=$1
shift
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

: >"$work/empty"
head -c 4096 /dev/urandom >"$work/page.bin"
head -c 300001 /dev/urandom >"$work/校验 文件.bin"

source "$(dirname "$0")/names.sh"
under_wine=$([ ${#emulator[@]} -gt 0 ] && echo 1 || echo 0)

args=() expected=""
for file in "$work/empty" "$work/page.bin" "$work/校验 文件.bin" "$work/missing"; do
  args+=("$(name_for "$file")")
  [ -e "$file" ] && expected+="$(md5sum <"$file" | cut -d' ' -f1)  $(name_for "$file")"$'\n'
done

"${emulator[@]}" "$tool" "${args[@]}" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 77 ] && exit 77  # the emulator cannot run here
output=$(tr -d '\r' <"$work/out")$'\n'
errors=$(tr -d '\r' <"$work/err" | grep -v '^wine\|^[0-9a-f]*:\(err\|fixme\)' || true)

failures=0
if [ "$output" != "$expected" ]; then
  echo "FAIL: printed:"; printf '%s' "$output"; echo "expected:"; printf '%s' "$expected"
  failures=1
fi
missing=$(name_for "$work/missing")
if [ "$status" -ne 1 ] || [[ "$errors" != "digest-file: Cannot open file \"$missing\". "* ]]; then
  echo "FAIL: exit status $status, standard error: $errors"
  failures=1
fi
[ "$failures" -eq 0 ] && echo "digest-file agrees with md5sum; the missing file: $errors"
exit "$failures"
