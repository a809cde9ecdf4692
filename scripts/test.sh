#!/usr/bin/env bash
# Installs what is missing, checks the layers of the tree (scripts/check_layers.py),
# builds everything and runs every test: once as built,
# once under AddressSanitizer and UndefinedBehaviorSanitizer (skip that with --quick).
# Then clang builds the whole tree as well (build-clang), so that the code stays
# what both compilers take; its tests are the ones run above, so the clang tree is
# only built, unoptimised and without debug information, which builds fastest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang
# The layers first: cheap, and no build is needed to see a line that reaches too far.
python3 scripts/check_layers.py
jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  scripts/build.sh "$dir" "$@"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
}
run_suite build
if [ "${1:-}" != "--quick" ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DVDLX_SANITIZE=ON -DVDLX_BENCH=OFF
fi
CC=clang CXX=clang++ scripts/build.sh build-clang -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 \
  -DCMAKE_CXX_FLAGS_DEBUG=-O0
