#!/usr/bin/env bash
# Builds the fuzz targets with clang (every library instrumented, under ASan and
# UBSan) and runs each for a while: scripts/fuzz.sh [seconds per target] [target...]
# (default 60 seconds, every target of fuzz/). A target starts from its seed corpus
# (fuzz/corpus/NAME) and what earlier runs found (build-fuzz/corpus/NAME); what
# makes it fail is written to fuzz/crashes/NAME/, where, once mended, it stays as a
# test that replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
scripts/deps.sh clang libclang-rt-dev
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DVDLX_FUZZ=ON -DVDLX_BENCH=OFF -- "${targets[@]/#/fuzz_}"
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "fuzz/crashes/$t"
  echo "fuzzing $t for ${seconds}s"
  build-fuzz/bin/"fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="fuzz/crashes/$t/" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" || status=1
done
exit $status
