#!/usr/bin/env bash
# The driver's 20-page jobs at 600 dpi beside Ghostscript's PCL XL device
# (pxlmono) printing the same documents as a raster peer, in one run:
#   - the banded print job (bench_print_job): text and a picture a page;
#   - the rendering workload in vector mode (bench_render_workload): 100,000
#     coloured strokes, 6,000 text runs and 4,000 rectangles, its text as
#     downloaded glyphs (/1) and by name (/0).
# Pages per second and bytes per page of each; for the workload also objects
# per second, and the state records the driver wrote per drawing object beside
# the state changes the drawing asks for. Installs Ghostscript when it is missing.
#   bench/print_peer.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/deps.sh ghostscript
scripts/build.sh "$build" -- bench_print_job bench_render_workload >/dev/null
work=$(mktemp -d /tmp/vdlx-print-peer-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The peer on one PostScript document: the mean of three runs.
peer() {
  local name=$1 ps=$2 runs=3
  local start end
  start=$(date +%s.%N)
  for _ in $(seq $runs); do
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pxlmono -r600 -sPAPERSIZE=a4 -sOutputFile="$work/job.pxl" "$ps"
  done
  end=$(date +%s.%N)
  local pages bytes objects
  pages=$(grep -c '^%%Page:' "$ps")
  bytes=$(stat -c %s "$work/job.pxl")
  objects=$(grep -c -E ' (L|T|rectfill)$' "$ps" || true)
  awk -v n="$name" -v s="$start" -v e="$end" -v r="$runs" -v p="$pages" -v b="$bytes" -v o="$objects" 'BEGIN {
    t = (e - s) / r
    printf "%-28s %10s %12s %12s %12s\n", "", "ms/job", "pages/s", "objects/s", "bytes/page"
    printf "%-28s %10.0f %12.2f %12s %12.0f\n", n, t * 1000, p / t, o ? sprintf("%.0f", o / t) : "-", b / p
  }'
}

echo "== VDLX driver, banded, 600 dpi (bench_print_job)"
VDLX_BENCH_PS="$work/job.ps" "$build/bin/bench_print_job" --benchmark_min_time=3 \
  --benchmark_counters_tabular=true
echo
echo "== Ghostscript pxlmono, 600 dpi, the same document"
peer "gs pxlmono" "$work/job.ps"

echo
echo "== VDLX driver, vector, 600 dpi, rendering workload (bench_render_workload)"
VDLX_BENCH_PS="$work/render.ps" "$build/bin/bench_render_workload" --benchmark_min_time=3 \
  --benchmark_counters_tabular=true
echo
echo "== Ghostscript pxlmono, 600 dpi, the same drawing"
peer "gs pxlmono" "$work/render.ps"
