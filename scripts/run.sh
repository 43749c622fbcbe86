#!/usr/bin/env bash
# Installs what is needed, builds, and starts the station from build/station.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --station
scripts/build.sh
exec "${BUILD_DIR:-build}/station/station"
