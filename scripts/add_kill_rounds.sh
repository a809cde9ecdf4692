#!/usr/bin/env bash
# Kills many printer adds at random moments and checks each printer after its next use
# against an add that was not killed (the test suite runs a few rounds of the same test):
#   scripts/add_kill_rounds.sh [ROUNDS] [BUILD]     (default 75 rounds, build/)
# Prints how many adds ended before the printer was there, how many were finished at
# the next use and how many were whole already; exits non-zero on any difference.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-75}
build=${2:-build}
VDLX_ADD_KILL_ROUNDS=$rounds exec "$build/bin/test_host" \
    --gtest_filter='PrinterAddKillTest.APrinterWhoseAddWasKilledIsSetUpAtItsNextUse'
