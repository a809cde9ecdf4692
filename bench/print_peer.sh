#!/usr/bin/env bash
# The 20-page banded print job at 600 dpi beside Ghostscript's PCL XL device
# (pxlmono) printing the same document as a raster peer: pages per second and
# bytes per page of each. Installs Ghostscript when it is missing.
#   bench/print_peer.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/deps.sh ghostscript
scripts/build.sh "$build" -- bench_print_job >/dev/null
work=$(mktemp -d /tmp/vdlx-print-peer-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "== VDLX driver, banded, 600 dpi (bench_print_job)"
VDLX_BENCH_PS="$work/job.ps" "$build/bin/bench_print_job" --benchmark_min_time=3 \
  --benchmark_counters_tabular=true | tee "$work/vdlx.txt"

echo
echo "== Ghostscript pxlmono, 600 dpi, the same document"
runs=3
start=$(date +%s.%N)
for _ in $(seq $runs); do
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlmono -r600 -sPAPERSIZE=a4 -sOutputFile="$work/job.pxl" "$work/job.ps"
done
end=$(date +%s.%N)
pages=$(grep -c '^%%Page:' "$work/job.ps")
bytes=$(stat -c %s "$work/job.pxl")
awk -v s="$start" -v e="$end" -v r="$runs" -v p="$pages" -v b="$bytes" 'BEGIN {
  t = (e - s) / r
  printf "%-24s %10s %12s %12s\n", "", "ms/job", "pages/s", "bytes/page"
  printf "%-24s %10.0f %12.2f %12.0f\n", "gs pxlmono", t * 1000, p / t, b / p
}'
