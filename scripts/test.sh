#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (widgets on the offscreen platform).
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/test.sh [--sanitize] [--no-build] [--dry-run] [--help] [ctest arguments...] [-- ctest arguments...]

Installs the Debian packages the tests need, builds, and runs the tests with ctest.

  --sanitize   build into build-asan/ with AddressSanitizer + UndefinedBehaviorSanitizer;
               a memory error, a leak or undefined behaviour fails its test
  --no-build   run the tests of the existing build as they are (no install, no build)
  --dry-run    print what would be done and do nothing
  --help       this text

The options may stand anywhere; every other argument goes to ctest (e.g. -R GridHotKey).
Any other "--" option is refused, so that a misspelt one cannot pass unnoticed; ctest's own
long options go after "--" (e.g. -- --repeat until-fail:3). A -R that matches no test fails
the run. BUILD_DIR sets the build folder, JOBS the build's and the tests' parallelism. The
tests run with a temporary folder (TMPDIR) of their own; a run that leaves anything in it
fails.
USAGE
}

SANITIZE=0
BUILD=1
DRY_RUN=0
CTEST_ARGS=()
PASS_ON=0
for arg in "$@"; do
  if [ "$PASS_ON" = 1 ]; then
    CTEST_ARGS+=("$arg")
    continue
  fi
  case "$arg" in
    --sanitize) SANITIZE=1 ;;
    --no-build) BUILD=0 ;;
    --dry-run) DRY_RUN=1 ;;
    -h|--help) usage; exit 0 ;;
    --) PASS_ON=1 ;;
    --*)
      echo "scripts/test.sh: unknown option $arg" >&2
      usage >&2
      exit 2
      ;;
    *) CTEST_ARGS+=("$arg") ;;
  esac
done

cd "$(dirname "$0")/.."
ROOT=$PWD
export QT_QPA_PLATFORM=offscreen
BUILD_ARGS=()
if [ "$SANITIZE" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  BUILD_ARGS=(-DSTATION_SANITIZE=ON)
fi
export BUILD_DIR=${BUILD_DIR:-build}
# A typo in -R must not pass as "no tests, nothing failed".
CTEST=(ctest --test-dir "$BUILD_DIR" --no-tests=error --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 600
       "${CTEST_ARGS[@]}")

# A command line that can be pasted into a shell as it is.
shell_line() {
  local line
  printf -v line '%q ' "$@"
  echo "${line% }"
}
if [ "$DRY_RUN" = 1 ]; then
  [ "$BUILD" = 1 ] && echo "scripts/install-deps.sh"
  [ "$BUILD" = 1 ] && echo "BUILD_DIR=$(printf '%q' "$BUILD_DIR") $(shell_line scripts/build.sh "${BUILD_ARGS[@]}")"
  shell_line "${CTEST[@]}"
  exit 0
fi

if [ "$BUILD" = 1 ]; then
  scripts/install-deps.sh
  scripts/build.sh "${BUILD_ARGS[@]}"
fi

# The tests' own temporary folder: what a test leaves behind (an office's scratch folders, a
# socket) shows here and fails the run instead of piling up on the machine.
RUN_TMP=$(mktemp -d "${TMPDIR:-/tmp}/station-tests.XXXXXX")
# Open to others as the temporary folder is: some tests run a program as another user.
chmod 755 "$RUN_TMP"
# Without a runtime folder Qt makes one in the temporary folder; give the run its own instead.
RUN_RUNTIME=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  RUN_RUNTIME=$(mktemp -d "${TMPDIR:-/tmp}/station-runtime.XXXXXX")
  export XDG_RUNTIME_DIR=$RUN_RUNTIME
fi
status=0
TMPDIR=$RUN_TMP "${CTEST[@]}" || status=$?
left=$(find "$RUN_TMP" -mindepth 1 -maxdepth 1 2>/dev/null | sort)
if [ -n "$left" ]; then
  echo "The tests left these in their temporary folder:" >&2
  echo "$left" >&2
  [ "$status" = 0 ] && status=1
fi
rm -rf "$RUN_TMP" ${RUN_RUNTIME:+"$RUN_RUNTIME"}
exit "$status"
