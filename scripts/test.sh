#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (widgets on the offscreen platform).
#   scripts/test.sh             build/ as usual
#   scripts/test.sh --sanitize  build-asan/ with AddressSanitizer + UndefinedBehaviorSanitizer;
#                               a memory error, a leak or undefined behaviour fails its test
# Further arguments go to ctest (e.g. -R GridHotKey).
set -euo pipefail
cd "$(dirname "$0")/.."
SANITIZE=0
if [ "${1:-}" = "--sanitize" ]; then
  SANITIZE=1
  shift
fi
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
if [ "$SANITIZE" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  scripts/build.sh -DSTATION_SANITIZE=ON
else
  scripts/build.sh
fi
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
