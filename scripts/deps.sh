#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing:
# scripts/deps.sh [more packages...]
# Dialogs are drawn with DejaVu Sans Condensed (fonts-dejavu-extra), read from its file.
# When another install holds the package lock, it waits for it (up to 10 minutes,
# saying so once); a failure is told in one line.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
          libsqlite3-dev libpng-dev python3 libfreetype-dev libfontconfig1-dev fonts-dejavu-core fonts-dejavu-extra ccache "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "deps.sh: cannot install ${missing[*]}: not root and no sudo (install them as root, then run again)" >&2
    exit 1
  fi
  SUDO=(sudo)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
lock_wait=600
# Runs apt-get with its output kept; while another install holds the package lock
# it tries again every 5 seconds until lock_wait runs out.
apt() {
  local waited=0 told=0
  while true; do
    if DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get "$@" >"$log" 2>&1; then return 0; fi
    if ! grep -qE "Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock" "$log"; then
      return 1
    fi
    if [ $waited -ge $lock_wait ]; then
      echo "deps.sh: the package lock was still held after $((lock_wait / 60)) minutes (another install runs; try again when it is done)" >&2
      exit 1
    fi
    if [ $told -eq 0 ]; then
      echo "waiting for the package lock (another install holds it; up to $((lock_wait / 60)) minutes)"
      told=1
    fi
    sleep 5
    waited=$((waited + 5))
  done
}
# The one line that says why apt-get failed: its last error, else its last line.
explain() {
  local why
  why=$(grep -E '^(E|Err):' "$log" | tail -n 1)
  [ -n "$why" ] || why=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1)
  echo "deps.sh: $1: ${why:-apt-get failed}" >&2
  exit 1
}
apt update -qq || explain "cannot read the package lists"
apt install -y -qq "${missing[@]}" || explain "cannot install ${missing[*]}"
