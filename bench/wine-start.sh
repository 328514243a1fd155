#!/usr/bin/env bash
# Time from starting Kestrum.exe under Wine to its window on the screen, in a virtual X server
# with a window manager, once the Wine prefix exists and its server runs: the median of several
# runs. Usage: bench/wine-start.sh [RUNS] (after bash scripts/build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
kestrum=$PWD/dist/windows/x86_64/Kestrum.exe
source tests/e2e/common.sh
start_x_server
export WINEPREFIX=$PWD/build/wine-bench WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
bash cmake/wine-run server -p
bash cmake/wine-run 64 wineboot -i >/dev/null 2>&1
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  bash cmake/wine-run 64 "$kestrum" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name '^Kestrum$' >/dev/null 2>&1; do sleep 0.01; done
  times+=($(( ($(date +%s%N) - start) / 1000000 )))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  while xdotool search --onlyvisible --name '^Kestrum$' >/dev/null 2>&1; do sleep 0.01; done
done
bash cmake/wine-run server -k
echo "start to window shown under Wine, ms: ${times[*]}"
printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR]=$1} END {print "median: " v[int((NR+1)/2)] " ms"}'
