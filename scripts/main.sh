#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the default system root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
exec build/bin/vdlx demo
