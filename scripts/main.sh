#!/usr/bin/env bash
# Installs what is missing, builds what the main job runs (the driver's modules, the
# platform and vdlx), and runs the main job on the default system root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -- driver
exec build/bin/vdlx demo
