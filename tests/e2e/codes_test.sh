#!/usr/bin/env bash
# The check codes Kestrum shows, against md5sum's, for files of the sizes where MD5's padding and
# Kestrum's reads turn (empty, one byte, either side of a block's last 8 bytes, one block, either
# side of a read, and several MiB), each name typed into the one window, computed and copied as
# a person does.
# Usage: codes_test.sh PATH-TO-KESTRUM ARTEFACT-FOLDER
set -euo pipefail
kestrum=$1
artefacts=$2
mkdir -p "$artefacts"
source "$(dirname "$0")/common.sh"
start_x_server

start_kestrum "$kestrum"

first=1
for size in 0 1 55 56 64 4095 4096 4097 3145728; do
  file="$work/file of $size bytes.bin"
  head -c "$size" /dev/urandom >"$file"
  expected=$(md5sum "$file" | cut -d' ' -f1)
  # From the result field back to the name, which Tab selects whole, to type over it.
  [ $first = 1 ] || xdotool key shift+Tab
  first=0
  xdotool type --delay 5 "$file"
  xdotool key Tab Tab Tab space Tab Tab
  copied=$(copy_result "$expected")
  [ "$copied" = "$expected" ] || fail "$size bytes: Kestrum showed '$copied', md5sum says '$expected'"
done
echo "check codes: files of 0 bytes to 3 MiB, each as md5sum has it"
