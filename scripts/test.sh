#!/usr/bin/env bash
# Installs what is missing, checks the layers of the tree (scripts/check_layers.py),
# builds everything and runs every test in two trees:
#   build      gcc, as built (a normal build: every file its own unit, so a missing
#              include shows), line tables only, warnings as errors;
#   build-san  clang with AddressSanitizer, UndefinedBehaviorSanitizer and the check of
#              calls through a mistyped function pointer, the libraries as unity builds
#              in batches, warnings as errors.
# In both, the test programs' own files are compiled unoptimised with precompiled
# GoogleTest and C++ library headers, and each program's tests run in shards (one
# process a shard).
# So both compilers see every file. --quick builds and runs the gcc tree only.
# VDLX_JOBS sets the jobs of the builds and of ctest (default: the cores).
# Each phase's time is printed when it ends, and all of them again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VDLX_JOBS:-$(nproc)}
export VDLX_JOBS=$jobs
phases=()
started=$SECONDS
phase() {  # phase NAME COMMAND...: runs the command and keeps its time
  local name=$1; shift
  local t0=$SECONDS status=0
  "$@" || status=$?
  local line
  line="$(printf '%-26s %5d s' "$name" $((SECONDS - t0)))$([ $status -eq 0 ] || echo ' (failed)')"
  phases+=("$line")
  echo "test.sh: $line"
  return $status
}
report() {
  echo
  echo "test.sh: time of each phase (${jobs} jobs)"
  printf '  %s\n' "${phases[@]}"
  printf '  %-26s %5d s\n' total $((SECONDS - started))
}
trap report EXIT

phase deps scripts/deps.sh clang eatmydata
# The layers first: cheap, and no build is needed to see a line that reaches too far.
phase layers python3 scripts/check_layers.py
# The tests run longest first, so that every core stays busy to the end: in a fresh
# tree the host's shards (whose tests start whole programs) by their COST; ctest then
# keeps the times it measured in each tree.
# The tests run under eatmydata: fsync and its kin (which the platform's FlushFileBuffers
# and its replacement of a file whole call) return at once, with the same answers (a
# closed handle still fails). That a write reached the disk cannot be seen in a test,
# and waiting for the disk was the most of the time of the tests that write files.
run_tests() {
  eatmydata ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 300
}
# Line tables instead of full debug information, and the test programs' own files
# unoptimised: the driver's code is compiled as a release is, in half the time.
gcc_flags="-O2 -g1 -DNDEBUG"
phase "gcc: build" scripts/build.sh build -DVDLX_WERROR=ON "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$gcc_flags" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$gcc_flags" -DVDLX_TEST_FLAGS=-O0 -DVDLX_TEST_SHARDS=ON
phase "gcc: tests" run_tests build
if [ "${1:-}" != "--quick" ]; then
  # The address sanitizer's runtime is a shared library, which asks to come first
  # among the libraries loaded; eatmydata's comes before it (it takes no allocation
  # call, so the sanitizer still sees every one).
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0"
  # Optimised a little and with line tables only: the sanitizers' reports keep their
  # file and line, and the tree compiles and runs in far less time than at -O2 -g.
  san_flags="-O1 -gline-tables-only -DNDEBUG"
  phase "clang sanitizers: build" env CC=clang CXX=clang++ scripts/build.sh build-san -DVDLX_SANITIZE=ON \
    -DVDLX_FAST_BUILD=ON -DVDLX_WERROR=ON "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$san_flags" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$san_flags" -DVDLX_TEST_FLAGS=-O0 -DVDLX_TEST_SHARDS=ON
  phase "clang sanitizers: tests" run_tests build-san
fi
