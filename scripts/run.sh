#!/usr/bin/env bash
# Installs what is needed, builds the station (only the program and what it needs at run time,
# not the tests) and starts it from build/station (or $BUILD_DIR/station).
set -euo pipefail
cd "$(dirname "$0")/.."
# The station shows windows: without a desktop session there is nothing to build it for.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "scripts/run.sh: a desktop session is needed (neither DISPLAY nor WAYLAND_DISPLAY is set)" >&2
  exit 1
fi
BUILD_DIR=${BUILD_DIR:-build}
scripts/install-deps.sh --station
# The station target brings the ticket templates it installs at start.
BUILD_DIR=$BUILD_DIR TARGETS="station" scripts/build.sh
exec "$BUILD_DIR/station/station"
