#!/usr/bin/env bash
# The site's bin/Installation.ini survives every build: configure and build a fresh build folder,
# edit the site's copy, configure and build again as scripts/run.sh and scripts/test.sh do; the
# edit stays, the shipped defaults stay beside it, and the station target brings the rule along.
# Only a copy the station cannot read is replaced, and kept aside.
source "$(dirname "$0")/checks.sh"
BUILD="$WORK/build"
SITE="$BUILD/station/bin/Installation.ini"
DEFAULTS="$BUILD/station/bin/Installation.default.ini"
build() { # configure (as scripts/build.sh does at every run) and build the install rule
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DSTATION_BUILD_TESTS=OFF >"$WORK/configure.log" 2>&1 &&
    cmake --build "$BUILD" --target installation_settings >"$WORK/build.log" 2>&1
}

build
check "a fresh build folder configures and builds" test $? = 0
check "a fresh build folder gets the shipped defaults" cmp -s "$ROOT/data/bin/Installation.ini" "$SITE"
check "the shipped defaults stand beside them" cmp -s "$ROOT/data/bin/Installation.ini" "$DEFAULTS"
check "the site's copy is its owner's alone" test "$(stat -c %a "$SITE")" = 600

sed -i 's/^OPERATORPASSWORD=.*/OPERATORPASSWORD=135790/' "$SITE"
cp "$SITE" "$WORK/edited.ini"
build
check "the second build succeeds" test $? = 0
check "the edited copy stays byte for byte" cmp -s "$WORK/edited.ini" "$SITE"
check "the shipped defaults are still the sources'" cmp -s "$ROOT/data/bin/Installation.ini" "$DEFAULTS"

# A deleted copy comes back from the defaults.
rm "$SITE"
build
check "a missing copy is installed again" cmp -s "$ROOT/data/bin/Installation.ini" "$SITE"

# A copy the station cannot read (UTF-16, a NUL byte, a folder in its place) is kept aside under
# a name of its own and the shipped one takes its place: the fix the station names works. A copy
# in any form the station reads (CR line ends, UTF-8 without a mark) stays as it is.
printf '\xff\xfe[\0I\0' >"$WORK/utf16.ini"
printf '[INSTALLATION]\r\nOPERATORPASSWORD=1\0\r\n' >"$WORK/nul.ini"
for kind in utf16 nul folder; do
  rm -rf "$SITE" "$SITE".unreadable-*
  if [ "$kind" = folder ]; then mkdir -p "$SITE/x"; else cp "$WORK/$kind.ini" "$SITE"; fi
  build
  check "an unreadable copy ($kind): the build succeeds" test $? = 0
  check "an unreadable copy ($kind) is replaced by the shipped one" cmp -s "$ROOT/data/bin/Installation.ini" "$SITE"
  aside=$(ls -d "$SITE".unreadable-* 2>/dev/null | head -n 1)
  check "an unreadable copy ($kind) is kept aside" test -n "$aside"
  if [ "$kind" = folder ]; then
    check "the folder is kept whole" test -d "$aside/x"
  else
    check "the kept copy is the site's byte for byte" cmp -s "$WORK/$kind.ini" "$aside"
  fi
done
# At any size, and in the form with a UTF-8 mark followed by a UTF-16 one: the build asks the
# station's own reader, so that what it renames is what the station refuses.
big() { # size in KB: a readable copy of about that size
  { printf '[INSTALLATION]\r\nOPERATORPASSWORD=135790\r\n'
    for _ in $(seq 1 $(($1 * 1024 / 32))); do printf '; \xcc\xa9\xc9\xbd\xca\xaf\xd2\xb5 site note 0123456\r\n'; done; }
}
big 40 >"$WORK/big40.ini"
big 200 >"$WORK/big200.ini"
{ cat "$WORK/big40.ini"; head -c 64 /dev/zero; } >"$WORK/big40nul.ini"
{ printf '\xff\xfe'; sed 's/./&\x00/g' "$WORK/big200.ini"; } >"$WORK/big200utf16.ini"
printf '\xef\xbb\xbf\xff\xfe[\0I\0' >"$WORK/marks.ini"
for kind in big40 big200; do
  rm -rf "$SITE" "$SITE".unreadable-*
  cp "$WORK/$kind.ini" "$SITE"
  build
  check "a readable copy ($kind): the build succeeds" test $? = 0
  check "a readable copy ($kind) stays byte for byte" cmp -s "$WORK/$kind.ini" "$SITE"
  check "a readable copy ($kind): nothing is put aside" test -z "$(ls -d "$SITE".unreadable-* 2>/dev/null)"
done
for kind in big40nul big200utf16 marks; do
  rm -rf "$SITE" "$SITE".unreadable-*
  cp "$WORK/$kind.ini" "$SITE"
  build
  check "an unreadable copy ($kind): the build succeeds" test $? = 0
  check "an unreadable copy ($kind) is replaced by the shipped one" cmp -s "$ROOT/data/bin/Installation.ini" "$SITE"
  aside=$(ls -d "$SITE".unreadable-* 2>/dev/null | head -n 1)
  check "an unreadable copy ($kind) is kept aside byte for byte" cmp -s "$WORK/$kind.ini" "$aside"
done
rm -rf "$SITE".unreadable-*
printf '[INSTALLATION]\rOPERATORPASSWORD=135790\rCOMPANY=\xe7\xa3\x85\n' >"$WORK/readable.ini"
cp "$WORK/readable.ini" "$SITE"
build
check "a copy in a form the station reads stays byte for byte" cmp -s "$WORK/readable.ini" "$SITE"
check "and nothing is put aside" test -z "$(ls -d "$SITE".unreadable-* 2>/dev/null)"

# The station target (what scripts/run.sh builds) runs the rule: it is among the commands that
# building the station runs.
ninja -C "$BUILD" -t commands station >"$WORK/commands.log" 2>&1
check "building the station installs the settings where missing" grep -q 'InstallWhereMissing.cmake' "$WORK/commands.log"

if [ "$failures" != 0 ]; then
  echo "--- configure log"; tail -n 30 "$WORK/configure.log"
  echo "--- build log"; tail -n 30 "$WORK/build.log"
fi
exit $((failures != 0))
