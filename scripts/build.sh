#!/usr/bin/env bash
# Configures and builds the station and its tests into build/ (or $BUILD_DIR); further arguments
# go to the configure step (e.g. -DSTATION_SANITIZE=ON). TARGETS (blank-separated) builds only
# those targets and what they need; JOBS sets the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# A compiler cache, where the machine has one, makes rebuilds of several checkouts cheap.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${LAUNCHER[@]}" "$@"
TARGET_ARGS=()
for t in ${TARGETS:-}; do
  TARGET_ARGS+=(--target "$t")
done
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" "${TARGET_ARGS[@]}"
