#!/usr/bin/env bash
# digest-file on a file system that misbehaves the way real ones do (tests/fault_fs.c, mounted
# here with attribute caching off): for every fault, the right check code, or an error that names
# the file and no code, the same on Linux and for both Windows programs: a file that delivers
# more than its size gets the code of every byte, one that grows while read the error that it
# changed. The right code is Python's MD5 of the bytes the file holds. The Windows builds run
# under Wine, which sees /a/b as Z:\a\b.
# Usage: fault_fs_test.sh PATH-TO-DIGEST-FILE [EMULATOR COMMAND...]
set -uo pipefail
tool=$1
shift
emulator=("$@")
if [ ${#emulator[@]} -gt 0 ]; then
  "${emulator[@]}" --version >/dev/null || exit 77  # this Wine cannot run here: skipped, wine-run says why
fi
work=$(mktemp -d)
source "$(dirname "$0")/names.sh"
under_wine=$([ ${#emulator[@]} -gt 0 ] && echo 1 || echo 0)
source "$(dirname "$0")/fault_fs.sh"
trap 'unmount_fault_fs; wait; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
mount_fault_fs

# FILE, then what it must give: "code LENGTH", or "error VERB [REASON]" (Cannot VERB file "...").
cases=(
  "whole code 1048576"
  "short-reads code 1048576"
  "size-zero code 300000"
  "error-at-first error read"
  "error-in-middle error read"
  "error-at-last error read"
  "ends-early error read The file ended before the size it had when its reading began"
  "longer-at-block code 307200"
  "longer code 300000"
  "open-eio error open"
  "open-eacces error open"
  "grows error read The file changed while it was read"
)
failures=0
for case in "${cases[@]}"; do
  read -r file outcome detail <<<"$case"
  name=$(name_for "$mount_point/$file")
  "${emulator[@]}" "$tool" "$name" >"$work/out" 2>"$work/err"
  status=$?
  output=$(tr -d '\r' <"$work/out")
  errors=$(tr -d '\r' <"$work/err" | grep -v '^wine\|^[0-9a-f]*:\(err\|fixme\)')
  if [ "$outcome" = code ]; then
    expected="$(fault_fs_code "$detail")  $name"
    [ $status = 0 ] && [ "$output" = "$expected" ] ||
      fail "$file: exit status $status, printed '$output' '$errors', expected '$expected'"
  else
    read -r verb reason <<<"$detail"
    [ $status = 1 ] && [ -z "$output" ] && [[ "$errors" == "digest-file: Cannot $verb file \"$name\". $reason"* ]] ||
      fail "$file: exit status $status, printed '$output', error '$errors'"
  fi
done
[ $failures = 0 ] && echo "fault_fs: every fault gave the right code or an error naming the file (${#cases[@]} cases)"
[ $failures = 0 ]
