#!/usr/bin/env bash
# The model compiler beside libcups' PPD reader, per KB of description: the
# compiler on the demo model (bench_model_compile's BM_CompileDemoModel) and on
# its 1 MB model (BM_CompileLargeModel), libcups (ppdOpenFile, bench/ppd_peer.c)
# on nine real PPD files, the first English PostScript description of each of
# nine makers in Debian's openprinting-ppds. Both sides measure in their own
# process (CPU time of the reads alone); each pair runs side by side, the
# compiler pinned to one processor and libcups to the other, the two swapped at
# every pair. Prints each pair, then the medians: µs per KB of each side and how
# many times faster the compiler reads a KB (libcups' µs/KB over the compiler's),
# with the load average before and after.
# The build is only read (bench_model_compile must be there: scripts/build.sh
# BUILD_DIR -- bench_model_compile); everything written goes to a temporary folder.
#   bench/model_peer.sh [BUILD_DIR] [PAIRS] [CPU] [PEER_CPU]   (defaults: build, 5, 0, 1)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pairs=${2:-5}
cpu=${3:-0}
peer_cpu=${4:-1}
[ "$cpu" != "$peer_cpu" ] || { echo "model_peer.sh: the compiler and libcups need a processor each" >&2; exit 2; }
bench=$build/bin/bench_model_compile
[ -x "$bench" ] || { echo "model_peer.sh: $bench is missing (scripts/build.sh $build -- bench_model_compile)" >&2; exit 1; }
scripts/deps.sh libcups2-dev openprinting-ppds
command -v taskset >/dev/null || { echo "model_peer.sh needs taskset (util-linux)" >&2; exit 1; }
work=$(mktemp -d /tmp/vdlx-model-peer-XXXXXX)
trap 'rm -rf "$work"' EXIT

cc -O2 -Wno-deprecated-declarations -o "$work/ppd_peer" bench/ppd_peer.c -lcups
# The nine descriptions, taken out of the package's archive side by side.
driver=/usr/lib/cups/driver/openprinting-ppds
"$driver" list 2>/dev/null | awk '$1 ~ /\.ppd"$/ && $2 == "en" && $3 ~ /^"(Brother|Canon|Epson|HP|Kyocera|Lexmark|Ricoh|Samsung|Sharp)"$/ && !seen[$3]++ { print $1 }' |
  tr -d '"' >"$work/uris"
[ "$(wc -l <"$work/uris")" -eq 9 ] || { echo "model_peer.sh: $driver lists no English PPD of some of the nine makers" >&2; exit 1; }
mkdir "$work/ppd"
while read -r uri; do "$driver" cat "$uri" >"$work/ppd/$(basename "$uri")" & done <"$work/uris"
wait
ppds=("$work"/ppd/*.ppd)

load() { cut -d' ' -f1-3 /proc/loadavg; }
before=$(load)
: >"$work/pairs"
for n in $(seq "$pairs"); do
  ca=$cpu cb=$peer_cpu
  if [ $((n % 2)) -eq 1 ]; then ca=$peer_cpu cb=$cpu; fi
  taskset -c "$ca" "$bench" --benchmark_filter='BM_Compile(Demo|Large)Model' --benchmark_min_time=0.5 \
    --benchmark_format=json >"$work/ours.json" 2>/dev/null &
  a=$!
  taskset -c "$cb" "$work/ppd_peer" 0.5 "${ppds[@]}" >"$work/peer.txt" &
  b=$!
  wait $a || { echo "model_peer.sh: $bench failed" >&2; exit 1; }
  wait $b || { echo "model_peer.sh: ppd_peer failed" >&2; exit 1; }
  # µs/KB of each of the compiler's models: its CPU time a compile over its KB.
  ours=$(python3 - "$work/ours.json" <<'EOF'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
for name in ("BM_CompileDemoModel", "BM_CompileLargeModel"):
    b = runs[name]
    print("%.3f" % (b["cpu_time"] * scale[b["time_unit"]] / (b["bytes"] / 1024)), end=" ")
EOF
)
  peer=$(sed -n 's/^all .*: \([0-9.]*\) us\/KB$/\1/p' "$work/peer.txt")
  echo "$ours$peer" >>"$work/pairs"
  awk -v n="$n" '{ printf "pair %d: demo model %.2f µs/KB, 1 MB model %.2f µs/KB, libcups %.2f µs/KB: %.2fx / %.2fx\n", n, $1, $2, $3, $3 / $1, $3 / $2 }' \
    <<<"$ours$peer"
done
median() { awk -v k="$1" '{ print $k }' "$work/pairs" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk '{ print $3 / $1, $3 / $2 }' "$work/pairs" >"$work/ratios"
rmedian() { awk -v k="$1" '{ print $k }' "$work/ratios" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f (pairs %.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
kb=$(du -cb "${ppds[@]}" | tail -n 1 | awk '{ printf "%.0f", $1 / 1024 }')
echo "medians of $pairs pairs side by side on processors $cpu and $peer_cpu; libcups on $kb KB of nine PPDs:"
echo "demo model $(median 1) µs/KB, 1 MB model $(median 2) µs/KB, libcups $(median 3) µs/KB;" \
  "the compiler $(rmedian 1) / $(rmedian 2) times faster a KB | load $before -> $(load)"
