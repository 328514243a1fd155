#!/usr/bin/env bash
# Measures Kestrum's digest against the tools people use, side by side in one run:
#  1. MD5 over 16 KiB buffers: md5_bench against `openssl speed -bytes 16384 md5`;
#  2. whole processes on a cached 1 GiB file: digest-file against md5sum and openssl dgst -md5.
# Each figure is the median of several interleaved runs. Usage: bench/compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing g++ make cmake libbenchmark-dev openssl coreutils
runs=${1:-7}

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKESTRUM_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --parallel "$(nproc)" --target md5_bench digest-file >/dev/null

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

echo "MD5 over 16 KiB buffers, MB/s (10^6 bytes), median of $runs interleaved runs"
ours=() theirs=()
for _ in $(seq "$runs"); do
  ours+=("$(build/bench/bench/md5_bench --benchmark_filter='BM_MD5/16384$' --benchmark_min_time=1 \
    --benchmark_format=csv 2>/dev/null | awk -F, '/BM_MD5/ {printf "%.1f", $6 / 1e6}')")
  theirs+=("$(openssl speed -bytes 16384 -seconds 1 md5 2>/dev/null | awk '/^md5/ {sub("k", "", $2); printf "%.1f", $2 / 1000}')")
done
o=$(printf '%s\n' "${ours[@]}" | median)
t=$(printf '%s\n' "${theirs[@]}" | median)
echo "  kestrum MD5Update   $o"
echo "  openssl speed md5   $t"
echo "  ratio               $(awk -v a="$o" -v b="$t" 'BEGIN {printf "%.3f", a / b}')"

file=${TMPDIR:-/tmp}/kestrum-compare-1GiB.bin
trap 'rm -f "$file"' EXIT
head -c $((1 << 30)) /dev/urandom >"$file"  # incompressible, as most files worth checking
cat "$file" >/dev/null

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f\n", b - a}'
}
declare -A times
tools=("build/bench/bench/digest-file" "md5sum" "openssl dgst -md5")
for _ in $(seq "$runs"); do
  for tool in "${tools[@]}"; do times[$tool]+="$(seconds $tool "$file") "; done
done
echo "Whole process on a cached 1 GiB file, seconds, median of $runs interleaved runs"
declare -A medians
for tool in "${tools[@]}"; do
  medians[$tool]=$(printf '%s\n' ${times[$tool]} | median)
  printf '  %-30s %s\n' "$tool" "${medians[$tool]}"
done
best=$(printf '%s\n' "${medians[${tools[1]}]}" "${medians[${tools[2]}]}" | sort -g | head -n 1)
echo "  speed-up over the faster tool $(awk -v a="${medians[${tools[0]}]}" -v b="$best" 'BEGIN {printf "%.3f", b / a}')"
echo "  digest-file agrees with md5sum: $( [ "$(build/bench/bench/digest-file "$file" | cut -d' ' -f1)" = "$(md5sum "$file" | cut -d' ' -f1)" ] && echo yes || echo NO)"
