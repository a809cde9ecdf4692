#!/usr/bin/env bash
# Kills many printer renames at random moments and checks each printer through its next
# uses (an ordinary user's sheet and favourite, then an administrator's sheet); the test
# suite runs a few rounds of the same test:
#   scripts/rename_kill_rounds.sh [ROUNDS] [BUILD]     (default 40 rounds, build/)
# Prints how many renames ended before the spooler renamed the printer, how many were
# left unfinished and how many had finished; exits non-zero on anything lost.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-40}
build=${2:-build}
VDLX_RENAME_KILL_ROUNDS=$rounds exec "$build/bin/test_host" \
    --gtest_filter='PrinterRenameKillTest.ARenameKilledAtAnyMomentLosesNothing'
