#!/usr/bin/env bash
# Installs what is missing, checks the layers of the tree (scripts/check_layers.py),
# builds everything and runs every test in two trees:
#   build      gcc, as built (a normal build: every file its own unit, so a missing
#              include shows), warnings as errors;
#   build-san  clang with AddressSanitizer, UndefinedBehaviorSanitizer and the check of
#              calls through a mistyped function pointer, the libraries as unity builds
#              in batches and the test programs with precompiled GoogleTest headers.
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

phase deps scripts/deps.sh clang
# The layers first: cheap, and no build is needed to see a line that reaches too far.
phase layers python3 scripts/check_layers.py
# The tests run longest first, so that every core stays busy to the end: the slow
# tests a fresh tree knows of are listed in tests/slow_tests.txt; ctest then keeps
# the times it measured in each tree.
run_tests() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 300
}
phase "gcc: build" scripts/build.sh build -DVDLX_WERROR=ON
phase "gcc: tests" run_tests build
if [ "${1:-}" != "--quick" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0"
  # Optimised a little and with line tables only: the sanitizers' reports keep their
  # file and line, and the tree compiles and runs in far less time than at -O2 -g.
  san_flags="-O1 -gline-tables-only -DNDEBUG"
  phase "clang sanitizers: build" env CC=clang CXX=clang++ scripts/build.sh build-san -DVDLX_SANITIZE=ON \
    -DVDLX_FAST_BUILD=ON "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$san_flags" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$san_flags"
  phase "clang sanitizers: tests" run_tests build-san
fi
