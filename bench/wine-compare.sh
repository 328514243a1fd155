#!/usr/bin/env bash
# The Windows digest-file under Wine against the Linux one, on the same cached 1 GiB file in the
# same run: medians of several interleaved whole-process runs, Wine's server kept running so
# that its own start-up is not counted. Usage: bench/wine-compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
bash scripts/build-windows >/dev/null
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKESTRUM_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --parallel "$(nproc)" --target digest-file >/dev/null

file=${TMPDIR:-/tmp}/kestrum-compare-1GiB.bin
[ "$(stat -c %s "$file" 2>/dev/null)" = 1073741824 ] || head -c 1073741824 /dev/urandom >"$file"
cat "$file" >/dev/null  # into the page cache

export WINEPREFIX=$PWD/build/wine-bench WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
bash cmake/wine-run server -p
bash cmake/wine-run 64 wineboot -i >/dev/null 2>&1
trap 'bash cmake/wine-run server -k' EXIT

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
linux=() wine=()
for _ in $(seq "$runs"); do
  linux+=("$(seconds build/bench/bench/digest-file "$file")")
  wine+=("$(seconds bash cmake/wine-run 64 dist/windows/x86_64/digest-file.exe "Z:${file//\//\\}")")
done
l=$(printf '%s\n' "${linux[@]}" | median)
w=$(printf '%s\n' "${wine[@]}" | median)
echo "digest-file on a cached 1 GiB file, seconds, median of $runs interleaved runs"
echo "  Linux                 $l"
echo "  Windows x86_64, Wine  $w"
echo "  ratio                 $(awk -v a="$w" -v b="$l" 'BEGIN {printf "%.3f", a / b}')"
