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

# The note of a renamed copy names the copy that holds the site's values and the command that
# takes them back into the file the station reads; run, it does, owner-only.
site16le() { printf '\xff\xfe'; printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }
site16be() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16BE; }
SITE_TEXT=$'[INSTALLATION]\r\nOPERATORPASSWORD=135790\r\n'
site16le "$SITE_TEXT" >"$WORK/back-utf16.ini"
site16be "$SITE_TEXT" >"$WORK/back-utf16be.ini"
{ printf '\xef\xbb\xbf'; site16le "$SITE_TEXT"; } >"$WORK/back-marks.ini"
{ printf '%s' "$SITE_TEXT"; head -c 300 /dev/zero; } >"$WORK/back-nul.ini"
for kind in utf16 utf16be marks nul; do
  rm -rf "$SITE" "$SITE".unreadable-*
  cp "$WORK/back-$kind.ini" "$SITE"
  build
  aside=$(ls -d "$SITE".unreadable-* 2>/dev/null | head -n 1)
  note=$(tr -d '\n' <"$WORK/build.log" | sed 's/  */ /g')
  check "the note of a renamed copy ($kind) names the copy" grep -qF "站点的设置（密码、地址）在 $aside 中" <<<"$note"
  check "the note of a renamed copy ($kind) does not fix the file it replaced" \
    test -z "$(grep -oF "sed -i 's/\x00//g' '$SITE'" <<<"$note")"
  # The command stands on an indented line of its own after the words that announce it.
  command=$(awk '/请在终端运行：/ { found = 1; next } found && /^     *[^ ]/ { sub(/^ +/, ""); print; exit }' "$WORK/build.log")
  check "the note of a renamed copy ($kind) gives a command" test -n "$command"
  (cd "$WORK" && bash -c "$command") >"$WORK/command.log" 2>&1
  check "the command of the note ($kind) runs" test $? = 0
  check "the command of the note ($kind) brings the site's password back" grep -q '^OPERATORPASSWORD=135790' "$SITE"
  check "the command of the note ($kind) leaves a file the station reads" "$BUILD/src/foundation/station_ini_check" "$SITE"
  check "the command of the note ($kind) leaves the file owner-only" test "$(stat -c %a "$SITE")" = 600
  check "the command of the note ($kind) keeps the copy as it was" cmp -s "$WORK/back-$kind.ini" "$aside"
done
rm -rf "$SITE".unreadable-*

# The build run by a user who may not read the site's copy (not its owner; modes 0000 and 0200,
# readable text or UTF-16, or a link to such a file): the copy stays byte for byte, nothing is
# put aside, the build succeeds and says so, with what to do. A folder of mode 0000 and a FIFO in
# its place are put aside like any other thing that is no file: the build neither fails nor waits.
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent "$@"; }
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "skipped: the build as another user needs root and setpriv"
else
  chmod 755 "$WORK"
  chown -R 65534:65534 "$BUILD"
  if ! as_nobody test -r "$ROOT/cmake/InstallWhereMissing.cmake"; then
    echo "skipped: the user nobody cannot read the sources in $ROOT"
  else
    # Compared only as a file: reading a FIFO left in its place would wait for a writer.
    shipped_in_place() { test -f "$SITE" && cmp -s "$ROOT/data/bin/Installation.ini" "$SITE"; }
    build_as_nobody() {
      timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent \
        cmake --build "$BUILD" --target installation_settings >"$WORK/build.log" 2>&1
    }
    mkdir -p "$WORK/elsewhere"
    printf '[INSTALLATION]\r\nOPERATORPASSWORD=135790\r\nBACKOFFICEURL1=http://10.0.0.5:26000/\r\n' >"$WORK/text.ini"
    site16le "$SITE_TEXT" >"$WORK/utf16site.ini"
    for kind in text:0000 text:0200 utf16site:0000 utf16site:0200 link:0000 link:0200; do
      form=${kind%%:*} mode=${kind##*:}
      rm -rf "$SITE" "$SITE".unreadable-* "$WORK/elsewhere/site.ini"
      if [ "$form" = link ]; then
        cp "$WORK/text.ini" "$WORK/elsewhere/site.ini"
        chmod "$mode" "$WORK/elsewhere/site.ini"
        ln -s "$WORK/elsewhere/site.ini" "$SITE"
        kept="$WORK/elsewhere/site.ini" source="$WORK/text.ini"
      else
        cp "$WORK/$form.ini" "$SITE"
        chmod "$mode" "$SITE"
        kept="$SITE" source="$WORK/$form.ini"
      fi
      build_as_nobody
      status=$?
      check "a copy nobody may read ($kind): the build succeeds" test $status = 0
      check "a copy nobody may read ($kind) stays byte for byte" cmp -s "$source" "$kept"
      check "a copy nobody may read ($kind) keeps its mode" test "$(stat -c %04a "$kept")" = "$mode"
      if [ "$form" = link ]; then
        check "a link to a copy nobody may read stays that link" test "$(readlink "$SITE")" = "$kept"
      fi
      check "a copy nobody may read ($kind): nothing is put aside" test -z "$(ls -d "$SITE".unreadable-* 2>/dev/null)"
      note=$(tr -d '\n' <"$WORK/build.log" | sed 's/  */ /g')
      check "a copy nobody may read ($kind) is told as left as it is" grep -qF "$SITE" <<<"$note"
      check "a copy nobody may read ($kind) is told with what to do" grep -qF "chmod 600 '$kept'" <<<"$note"
    done
    rm -rf "$SITE" "$SITE".unreadable-*
    mkdir -p "$SITE/x"
    chmod 0000 "$SITE"
    build_as_nobody
    check "a folder of mode 0000: the build succeeds" test $? = 0
    check "a folder of mode 0000 is replaced by the shipped copy" shipped_in_place
    aside=$(ls -d "$SITE".unreadable-* 2>/dev/null | head -n 1)
    check "a folder of mode 0000 is kept aside whole" test -d "$aside/x"
    chmod 755 "$aside"
    rm -rf "$SITE" "$SITE".unreadable-*
    mkfifo "$SITE"
    build_as_nobody
    check "a FIFO: the build succeeds without waiting" test $? = 0
    check "a FIFO is replaced by the shipped copy" shipped_in_place
    aside=$(ls -d "$SITE".unreadable-* 2>/dev/null | head -n 1)
    check "a FIFO is kept aside" test -p "$aside"
    check "a FIFO is told" grep -qF "命名管道" "$WORK/build.log"
  fi
fi

# The station target (what scripts/run.sh builds) runs the rule: it is among the commands that
# building the station runs.
ninja -C "$BUILD" -t commands station >"$WORK/commands.log" 2>&1
check "building the station installs the settings where missing" grep -q 'InstallWhereMissing.cmake' "$WORK/commands.log"

if [ "$failures" != 0 ]; then
  echo "--- configure log"; tail -n 30 "$WORK/configure.log"
  echo "--- build log"; tail -n 30 "$WORK/build.log"
fi
exit $((failures != 0))
