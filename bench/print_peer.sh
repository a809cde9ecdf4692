#!/usr/bin/env bash
# The driver's print jobs at 600 dpi beside Ghostscript's PCL XL device
# (pxlmono) printing the same documents, both monochrome:
#   - banded: the banded print job (bench_print_job), 20 pages of text and a
#     picture each; the peer reads the picture's pixels from a file of raw RGB,
#     as compact as the driver gets them;
#   - vector: the rendering workload in vector mode (bench_render_workload/1),
#     20 pages: 100,000 strokes, 6,000 text runs and 4,000 rectangles, glyphs
#     downloaded;
#   - text: `vdlx print --mode banded --colour off` of 10 pages of text (60 lines
#     of a report a page, a form feed after each) on the demo printer, as a user
#     prints it with the colour processing "Halftoned by the driver" chosen in
#     its sheet; the peer prints the same lines in a 10-point fixed-pitch face.
# In banded mode the driver sends each page as a raster of bands, where gs
# writes the page as a vector stream; those lines say so.
# Both sides run as whole processes, one job each, timed by /usr/bin/time (the
# driver's benchmark processes also set up their simulated machine and printer;
# they do not read their stream back). Each pair runs side by side, the driver
# pinned to one processor and gs to the other, the two swapped at every pair,
# so that both sides of a pair meet the same load. Each line gives the medians
# of the runs (CPU time, user + system, and peak memory of each side), the
# median of the pairs' CPU ratios with their range, the ratio of the peaks, the
# bytes each side wrote, and the load average before and after: on a shared
# machine only the ratios of paired runs count.
# The build is only read: it is neither built nor written to (the benchmarks and
# vdlx need bench_print_job, bench_render_workload and the driver's modules
# there; scripts/build.sh BUILD_DIR -- bench_print_job bench_render_workload
# driver makes them); everything written goes to a temporary folder.
#   bench/print_peer.sh [BUILD_DIR] [RUNS] [CPU] [PEER_CPU]   (defaults: build, 5, 0, 1)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cpu=${3:-0}
peer_cpu=${4:-1}
[ "$cpu" != "$peer_cpu" ] || { echo "print_peer.sh: the driver and gs need a processor each" >&2; exit 2; }
for program in bin/bench_print_job bin/bench_render_workload bin/vdlx lib/vdlxgr.dll lib/Kepla.dll; do
  [ -x "$build/$program" ] || [ -f "$build/$program" ] || {
    echo "print_peer.sh: $build/$program is missing (scripts/build.sh $build -- bench_print_job" \
      "bench_render_workload driver builds it)" >&2
    exit 1
  }
done
scripts/deps.sh ghostscript time
command -v taskset >/dev/null || { echo "print_peer.sh needs taskset (util-linux)" >&2; exit 1; }
work=$(mktemp -d /tmp/vdlx-print-peer-XXXXXX)
trap 'rm -rf "$work"' EXIT
vdlx=(env "VDLX_ROOT=$work/root" "$build/bin/vdlx")

# The PostScript documents of the two benchmarks, written by one run of each.
VDLX_BENCH_PS="$work/job.ps" "$build/bin/bench_print_job" --benchmark_min_time=0.000001 >/dev/null 2>&1
VDLX_BENCH_PS="$work/render.ps" "$build/bin/bench_render_workload" --benchmark_filter='/1/' \
  --benchmark_min_time=0.000001 >/dev/null 2>&1

# The text job: the text file, the demo printer in a root of its own, and the same
# lines as PostScript (60 a page from the top margin, 12 points apart).
pages=10
awk -v pages=$pages 'BEGIN {
  for (p = 0; p < pages; ++p) {
    for (l = 0; l < 60; ++l) printf "Page %04d line %02d: quarterly figures 1234.56 7890.12 and the remarks\n", p, l
    printf "\f"
  }
}' >"$work/text.txt"
awk -v pages=$pages 'BEGIN {
  printf "%%!PS-Adobe-3.0\n%%%%Pages: %d\n%%%%EndComments\n", pages
  for (p = 0; p < pages; ++p) {
    printf "%%%%Page: %d %d\n/Courier findfont 10 scalefont setfont\n", p + 1, p + 1
    for (l = 0; l < 60; ++l)
      printf "24 %d moveto (Page %04d line %02d: quarterly figures 1234.56 7890.12 and the remarks) show\n", 808 - l * 12, p, l
    print "showpage"
  }
  print "%%EOF"
}' >"$work/text.ps"
# The printer halftones its black and white pages in the driver, as gs does (one bit
# a pixel): the colour processing a user chooses in the sheet's colour settings.
{ "${vdlx[@]}" root init && "${vdlx[@]}" driver install && "${vdlx[@]}" printer add "VDLX Demo Printer" &&
  "${vdlx[@]}" properties "VDLX Demo Printer" --page 1006 --click "Colour settings" \
    --pick "Colour processing=Halftoned by the driver" --ok --ok; } \
  >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; exit 1; }

# One pair, side by side: the driver's command on one processor and gs on the
# other (swapped when the pair's number is odd). Appends "cpu_seconds peak_kb" to
# $work/a and $work/b.
pair() {
  local n=$1 ps=$2
  shift 2
  local ca=$cpu cb=$peer_cpu
  if [ $((n % 2)) -eq 1 ]; then ca=$peer_cpu cb=$cpu; fi
  taskset -c "$ca" /usr/bin/time -o "$work/ta" -f '%U %S %M' "$@" >"$work/a.out" 2>/dev/null &
  local a=$!
  taskset -c "$cb" /usr/bin/time -o "$work/tb" -f '%U %S %M' "${peer[@]}" "$ps" >/dev/null 2>&1 &
  local b=$!
  wait $a || { echo "print_peer.sh: the driver's run failed: $*" >&2; exit 1; }
  wait $b || { echo "print_peer.sh: gs failed on $ps" >&2; exit 1; }
  awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$work/ta" >>"$work/a"
  awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$work/tb" >>"$work/b"
}

# The median of column K of a file of numbers.
median() { sort -g -k"$2","$2" "$1" | awk -v k="$2" '{ v[NR] = $k } END { print v[int((NR + 1) / 2)] }'; }

peer=(gs -q -dNOPAUSE -dBATCH -dSAFER "--permit-file-read=$work/" -sDEVICE=pxlmono -r600 -sPAPERSIZE=a4
      "-sOutputFile=$work/peer.pxl")

# The 1, 5 and 15 minute load averages.
load() { cut -d' ' -f1-3 /proc/loadavg; }

# compare NAME PS NOTE BYTES-COMMAND -- DRIVER-COMMAND...: BYTES-COMMAND prints the
# bytes the driver's last run wrote.
compare() {
  local name=$1 ps=$2 note=$3 bytes=$4
  shift 5
  local before
  before=$(load)
  : >"$work/a" && : >"$work/b"
  for n in $(seq "$runs"); do pair "$n" "$ps" "$@"; done
  paste -d' ' "$work/a" "$work/b" | awk '{ print $1 / $3 }' >"$work/r"
  awk -v n="$name" -v ac="$(median "$work/a" 1)" -v ap="$(median "$work/a" 2)" -v bc="$(median "$work/b" 1)" \
    -v bp="$(median "$work/b" 2)" -v r="$(median "$work/r" 1)" -v rmin="$(sort -g "$work/r" | head -n 1)" \
    -v rmax="$(sort -g "$work/r" | tail -n 1)" -v ab="$(eval "$bytes")" -v bb="$(stat -c %s "$work/peer.pxl")" \
    -v lb="$before" -v la="$(load)" -v note="$note" 'BEGIN {
    printf "%-6s VDLX %5.0f ms CPU %6.1f MB peak %9d bytes | gs pxlmono %5.0f ms CPU %6.1f MB peak %9d bytes |",
      n, ac * 1000, ap / 1024, ab, bc * 1000, bp / 1024, bb
    printf " ratio %.2fx CPU (pairs %.2f-%.2f) %.2fx peak | load %s -> %s%s\n", r, rmin, rmax, ap / bp, lb, la, note
  }'
}

# The bytes the driver's benchmark wrote: its counter of bytes a page times the pages.
counted() { sed -n 's/.*"bytes\/page": \([0-9.e+]*\).*/\1/p' "$work/a.out" | head -n 1 | awk -v p="$1" '{ printf "%d", $1 * p }'; }

echo "600 dpi, monochrome; medians of $runs pairs, whole processes side by side on processors $cpu and $peer_cpu" \
  "(swapped at every pair)"
compare banded "$work/job.ps" " (VDLX writes a page raster, gs a vector stream)" "counted 20" -- \
  "$build/bin/bench_print_job" --benchmark_min_time=0.000001 --benchmark_format=json
compare vector "$work/render.ps" "" "counted 20" -- env VDLX_BENCH_NO_READBACK=1 "$build/bin/bench_render_workload" \
  --benchmark_filter='/1/' --benchmark_min_time=0.000001 --benchmark_format=json
compare text "$work/text.ps" " ($pages pages; VDLX writes a page raster, gs a vector stream)" \
  "stat -c %s '$work/text.vdlx'" -- "${vdlx[@]}" print "VDLX Demo Printer" "$work/text.txt" --mode banded --colour off \
  -o "$work/text.vdlx"
