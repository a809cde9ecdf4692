#!/usr/bin/env bash
# The main job: installs what is missing, builds only what `vdlx demo` and the
# README's recipes need (the driver's modules, the platform, vdlx and the
# remote-configuration stand-in; no tests, no benchmarks) in build-main,
# and runs the demo on the system root in force (VDLX_ROOT, else the default).
# One line a step; the build's output goes to build-main/build.log and the demo's
# to build-main/demo.log. VDLX_JOBS sets the build's jobs (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-main
jobs=${VDLX_JOBS:-$(nproc)}
started=$SECONDS
mkdir -p "$dir"
step() { printf '%-14s' "$1"; }
took() { echo "done ($(($SECONDS - $1)) s)"; }
# Tells the failed step's log: its last lines and where it is whole.
failed() {
  echo "failed"
  tail -n 20 "$1" >&2
  echo "main.sh: $2 failed; the whole output is in $1" >&2
  exit 1
}

t=$SECONDS; step dependencies
scripts/deps.sh >"$dir/deps.log" 2>&1 || failed "$dir/deps.log" "installing the dependencies"
took $t

t=$SECONDS; step configure
# Optimised without debug information and the libraries in unity batches: a third of
# the compiling of the test command's gcc tree for the same program.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVDLX_FAST_BUILD=ON -DVDLX_TESTS=OFF -DVDLX_BENCH=OFF \
  >"$dir/configure.log" 2>&1 || failed "$dir/configure.log" "configuring"
took $t

# The build's progress on one line: ninja's "[done/all]" of each step, the line
# written over on a terminal and once at the end elsewhere.
t=$SECONDS; step build
if ! cmake --build "$dir" -j "$jobs" --target driver 2>&1 | tee "$dir/build.log" | {
  progress=""
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      progress="${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} steps"
      [ -t 1 ] && printf '\r%-14s%s (%d jobs)\033[K' build "$progress" "$jobs"
    fi
  done
  [ -t 1 ] && printf '\r%-14s' build
  [ -n "$progress" ] && printf '%s, ' "$progress"
  true
}; then
  failed "$dir/build.log" "the build"
fi
took $t

t=$SECONDS; step demo
"$dir/bin/vdlx" demo >"$dir/demo.log" 2>&1 || failed "$dir/demo.log" "vdlx demo"
took $t

root=$(sed -n 's/^system root: //p' "$dir/demo.log" | head -n 1)
echo
echo "The pictures are in $root/demo: the printed pages (page-001.png ...), the"
echo "shapes page (shapes/page-001.png) and the printer's sheets (preferences.png,"
echo "properties.png). What the demo did: $dir/demo.log. In all $((SECONDS - started)) s."
