#!/usr/bin/env bash
# Builds the fuzz targets with clang (every library instrumented, under ASan and
# UBSan) and runs each for a while: scripts/fuzz.sh [-j N] [seconds per target] [target...]
# (default 60 seconds, every target of fuzz/). A target starts from its seed corpus
# (fuzz/corpus/NAME) and what earlier runs found (build-fuzz/corpus/NAME); what
# makes it fail is written to fuzz/crashes/NAME/, where, once mended, it stays as a
# test that replays it.
#
# -j N runs N fuzzing processes per target (libFuzzer's fork mode). An input that
# runs too long is no failure: it is recorded in build-fuzz/timeouts/NAME/ and the
# run goes on (in fork mode) or ends for that target, and the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."
# The address sanitizer's runtime is a shared library, which asks to come first among
# the libraries loaded: on a machine that preloads one ahead of it (eatmydata's, say),
# every target would stop at once. The preloaded library takes no allocation call, so
# the sanitizer still sees every one (as the test command runs the sanitizer tree).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
jobs=0
if [ "${1:-}" = "-j" ]; then
  if [ $# -lt 2 ] || ! [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz.sh: -j takes a number of processes" >&2
    exit 2
  fi
  jobs=$2
  shift 2
fi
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
  mkdir -p "build-fuzz/corpus/$t" "fuzz/crashes/$t" "build-fuzz/timeouts/$t"
  mode=()
  if [ "$jobs" -gt 0 ]; then
    mode=(-fork="$jobs" -ignore_timeouts=1)
    echo "fuzzing $t for ${seconds}s with $jobs processes"
  else
    echo "fuzzing $t for ${seconds}s"
  fi
  code=0
  started=$(mktemp)
  build-fuzz/bin/"fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="fuzz/crashes/$t/" \
    ${mode[@]+"${mode[@]}"} "build-fuzz/corpus/$t" "fuzz/corpus/$t" || code=$?
  # Slow inputs are kept apart from the reproducers the tests replay.
  timeouts=0
  for f in "fuzz/crashes/$t"/timeout-*; do
    [ -e "$f" ] || continue
    mv -f "$f" "build-fuzz/timeouts/$t/"
    timeouts=$((timeouts + 1))
  done
  if [ "$timeouts" -gt 0 ]; then
    echo "$t: $timeouts input(s) ran too long, recorded in build-fuzz/timeouts/$t/"
  fi
  others=$(find "fuzz/crashes/$t" -type f -newer "$started" | wc -l)
  rm -f "$started"
  if [ "$code" -ne 0 ] && { [ "$timeouts" -eq 0 ] || [ "$others" -gt 0 ]; }; then
    status=1
  fi
done
exit $status
