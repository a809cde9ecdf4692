#!/usr/bin/env bash
# Runs the link races many times over: another program exchanging a folder of the
# driver with a link (or an empty folder), or its settings INI with a link to (or a
# second name of) a private file or a link to an empty file, while the platform, the
# common library and each verb that writes settings work there: the settings module's
# set, refused and taken, on the common settings INI and on a terminal server user's
# own copy among them; and a print whose stamp text is read from the settings INI
# while it flips. The test suite runs the other races a few rounds each (the
# settings module's set meets a link planted at each of its steps in turn there
# instead); this runs them ROUNDS times (default 40) per writer and kind of link, in
# the tree given (default build), and prints what each race met.
#   scripts/flip_links.sh [ROUNDS] [TREE]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-40}
tree=${2:-build}
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "flip_links.sh: ROUNDS is a number of rounds" >&2
  exit 2
fi
for program in test_platform test_common_system test_host; do
  if [ ! -x "$tree/bin/$program" ]; then
    echo "flip_links.sh: $tree/bin/$program is missing: build the tree first (scripts/build.sh $tree)" >&2
    exit 2
  fi
done
export VDLX_FLIP_ROUNDS=$rounds
status=0
run() {  # run PROGRAM FILTER: one race, its result in one line
  local out
  if out=$(eatmydata "$tree/bin/$1" --gtest_filter="$2" 2>&1); then
    echo "flip_links.sh: $2: passed"
  else
    status=1
    echo "flip_links.sh: $2: FAILED"
    echo "$out" | grep -E -A6 'Failure|FAILED' | head -40
    # Which writer and kind of link each failure met, counted.
    echo "$out" | grep -A1 'Google Test trace' | grep -v -e 'Google Test trace' -e '^--' | sort | uniq -c || true
  fi
  echo "$out" | grep '^flip: ' || true
}
run test_platform 'FolderHoldTest.AFolderFlippingWithALinkIsMetAsWhatTheHandleHolds'
run test_common_system 'FolderHoldTest.AFileFlippingWithALinkIsNeverReadIntoIt'
run test_host 'FolderFlipTest.*'
exit $status
