#!/usr/bin/env bash
# The driver's 20-page jobs at 600 dpi beside Ghostscript's PCL XL device
# (pxlmono) printing the same documents, both monochrome:
#   - banded: the banded print job (bench_print_job), text and a picture a page;
#     the peer reads the picture's pixels from a file of raw RGB, as compact as
#     the driver gets them;
#   - vector: the rendering workload in vector mode (bench_render_workload/1):
#     100,000 strokes, 6,000 text runs and 4,000 rectangles, glyphs downloaded.
# In banded mode the driver sends each page as a raster of bands, where gs
# writes the page as a vector stream; the banded line says so.
# Both sides run as whole processes, one job each (the driver's process also
# sets up its simulated machine and printer; it does not read its stream back to
# count its records), timed by /usr/bin/time, in turns
# (driver, peer, driver, peer, ...), both pinned to the same processor so that
# neither gets more of the machine than the other. Each line gives the medians of
# the runs: CPU time (user + system) and peak memory of each side and the ratios,
# with the load average before and after it: on a shared machine only the ratios
# of runs under the same load count.
#   bench/print_peer.sh [BUILD_DIR] [RUNS] [CPU]   (defaults: build, 5, 0)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cpu=${3:-0}
scripts/deps.sh ghostscript time
command -v taskset >/dev/null || { echo "print_peer.sh needs taskset (util-linux)" >&2; exit 1; }
scripts/build.sh "$build" -- bench_print_job bench_render_workload >/dev/null
work=$(mktemp -d /tmp/vdlx-print-peer-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The PostScript documents, written by one run of each benchmark.
VDLX_BENCH_PS="$work/job.ps" "$build/bin/bench_print_job" --benchmark_min_time=0.000001 >/dev/null 2>&1
VDLX_BENCH_PS="$work/render.ps" "$build/bin/bench_render_workload" --benchmark_filter='/1/' \
  --benchmark_min_time=0.000001 >/dev/null 2>&1

# One timed run: appends "cpu_seconds peak_kb" to FILE.
timed() {
  local file=$1
  shift
  taskset -c "$cpu" /usr/bin/time -o "$work/t" -f '%U %S %M' "$@" >/dev/null 2>&1
  awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$work/t" >>"$file"
}

# The medians of a file of runs: "cpu_ms peak_mb".
medians() {
  sort -n -k1,1 "$1" | awk '{ c[NR] = $1 } END { printf "%.0f ", c[int((NR + 1) / 2)] * 1000 }'
  sort -n -k2,2 "$1" | awk '{ m[NR] = $2 } END { printf "%.1f\n", m[int((NR + 1) / 2)] / 1024 }'
}

peer=(gs -q -dNOPAUSE -dBATCH -dSAFER "--permit-file-read=$work/" -sDEVICE=pxlmono -r600 -sPAPERSIZE=a4
      "-sOutputFile=$work/peer.pxl")

# The 1, 5 and 15 minute load averages.
load() { cut -d' ' -f1-3 /proc/loadavg; }

compare() {
  local name=$1 ps=$2 note=$3
  shift 3
  local before
  before=$(load)
  : >"$work/a" && : >"$work/b"
  for _ in $(seq "$runs"); do
    timed "$work/a" "$@"
    timed "$work/b" "${peer[@]}" "$ps"
  done
  read -r acpu apeak < <(medians "$work/a")
  read -r bcpu bpeak < <(medians "$work/b")
  awk -v n="$name" -v ac="$acpu" -v ap="$apeak" -v bc="$bcpu" -v bp="$bpeak" -v lb="$before" -v la="$(load)" \
    -v note="$note" 'BEGIN {
    printf "%-8s VDLX %6d ms CPU %7.1f MB peak | gs pxlmono %6d ms CPU %7.1f MB peak | ratio %.2fx CPU %.2fx peak | load %s -> %s%s\n",
      n, ac, ap, bc, bp, ac / bc, ap / bp, lb, la, note
  }'
}

echo "20 pages, 600 dpi, monochrome; medians of $runs runs each, whole processes in turns on processor $cpu"
compare banded "$work/job.ps" " (VDLX writes a page raster, gs a vector stream)" "$build/bin/bench_print_job" --benchmark_min_time=0.000001
compare vector "$work/render.ps" "" env VDLX_BENCH_NO_READBACK=1 "$build/bin/bench_render_workload" --benchmark_filter='/1/' \
  --benchmark_min_time=0.000001
