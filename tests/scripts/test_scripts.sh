#!/usr/bin/env bash
# The scripts' own cases, without building anything: test.sh's options wherever they stand,
# its help, and that a -R which matches no test is red (run against a tiny test folder of its
# own, not the build).
source "$(dirname "$0")/checks.sh"

# --help prints the usage and does nothing else (no install, no build: it would take minutes
# and print cmake's lines).
out=$("$ROOT/scripts/test.sh" -R x --help 2>&1)
rc=$?
check "--help ends with 0" test "$rc" = 0
check "--help prints the usage" grep -q '^Usage: scripts/test.sh' <<<"$out"
check "--help builds nothing" bash -c '! grep -q -- "-- Configuring\|Building\|apt-get\|Test project" <<<"$1"' _ "$out"

# An unknown "--" option (a misspelt --sanitize) is refused with the usage on standard error
# (the dry run keeps a regression from building); ctest's own long options pass after "--".
for args in "--dry-run --sanitise" "-R Foo --sanitise --dry-run" "--dry-run --no-biuld -R Foo"; do
  # shellcheck disable=SC2086
  out=$("$ROOT/scripts/test.sh" $args 2>&1 >/dev/null)
  rc=$?
  check "[$args] is refused with 2" test "$rc" = 2
  check "[$args] names the option and prints the usage" bash -c 'grep -q "unknown option --" <<<"$1" && grep -q "^Usage: scripts/test.sh" <<<"$1"' _ "$out"
done
out=$(env -u BUILD_DIR "$ROOT/scripts/test.sh" --dry-run -R Foo -- --repeat until-fail:3 --sanitize)
check "after --: ctest's own options, in order" grep -q '^ctest --test-dir build .*-R Foo --repeat until-fail:3 --sanitize$' <<<"$out"

# --sanitize is honoured wherever it stands; the other arguments go to ctest in their order.
for args in "--sanitize -R Foo" "-R Foo --sanitize" "-R --sanitize Foo"; do
  # shellcheck disable=SC2086
  out=$(env -u BUILD_DIR "$ROOT/scripts/test.sh" --dry-run $args)
  check "[$args] builds with the sanitizers" grep -q 'BUILD_DIR=build-asan scripts/build.sh -DSTATION_SANITIZE=ON' <<<"$out"
  check "[$args] runs ctest in build-asan with -R Foo" grep -q '^ctest --test-dir build-asan .*-R Foo$' <<<"$out"
done
out=$(env -u BUILD_DIR "$ROOT/scripts/test.sh" --dry-run -R Foo)
check "without --sanitize: build/" grep -q '^ctest --test-dir build .*--no-tests=error.* -R Foo$' <<<"$out"
check "without --sanitize: no sanitizers" bash -c '! grep -q SANITIZE <<<"$1"' _ "$out"

# The printed lines can be pasted: read back by the shell, each gives the same arguments.
regex="JsonRead|Grid Hot*Key's \$x"
out=$(BUILD_DIR="$WORK/a build" "$ROOT/scripts/test.sh" --dry-run -R "$regex")
eval "set -- $(grep '^ctest ' <<<"$out")"
check "--dry-run: the -R value reads back as given" test "${*: -1}" = "$regex"
check "--dry-run: the build folder reads back as given" test "${3-}" = "$WORK/a build"
line=$(grep 'scripts/build.sh' <<<"$out")
eval "set -- ${line#BUILD_DIR=}"
check "--dry-run: the build line's folder reads back as given" test "${1-}" = "$WORK/a build"

# A -R that matches nothing is red; one that matches is green; a failing test is red.
mkdir -p "$WORK/build"
cat >"$WORK/build/CTestTestfile.cmake" <<'CT'
add_test(passes /bin/true)
add_test(fails /bin/false)
CT
run() { BUILD_DIR="$WORK/build" JOBS=1 "$ROOT/scripts/test.sh" --no-build "$@" >"$WORK/out.txt" 2>&1; }
run -R passes
check "a matching -R is green" test $? = 0
run -R no_such_test_anywhere
check "a -R that matches no test is red" test $? != 0
run -R fails
check "a failing test is red" test $? != 0

# A test that leaves something in its temporary folder makes the run red.
cat >"$WORK/build/CTestTestfile.cmake" <<'CT'
add_test(litters /bin/sh -c "mkdir \"$TMPDIR/lu1234.tmp\"")
CT
run -R litters
check "a test that litters its temporary folder is red" test $? != 0
check "the litter is named" grep -q 'lu1234.tmp' "$WORK/out.txt"

[ "$failures" = 0 ]
