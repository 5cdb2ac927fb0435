#!/usr/bin/env bash
# The conventions of a Unix command: --help and --version of both programs (exit status 0,
# the DOS switches untouched), the installer without a terminal says how to run it, and
# cmake --install puts both programs, their manual pages and the documents the pages point
# to (share/doc/vlmsetup) in place; the pages render with man -l.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
need_vlmpack
build=${VLM_BINARY_DIR:?}

for prog in "$VLMSETUP_BIN" "$bin"; do
    name=$(basename "$prog")
    "$prog" --help >"$WORK/out" 2>"$WORK/err" </dev/null; status=$?
    check '[ $status = 0 ] && grep -q "^usage: $name " "$WORK/out" && [ ! -s "$WORK/err" ]'
    "$prog" --version >"$WORK/out" 2>"$WORK/err" </dev/null; status=$?
    check '[ $status = 0 ] && grep -Eq "^$name [0-9]+\.[0-9]+\.[0-9]+$" "$WORK/out"'
done
check 'grep -q "VLMSETUP_DRIVE_" <("$VLMSETUP_BIN" --help) && grep -q "F12" <("$VLMSETUP_BIN" --help)'
check 'grep -q "VLMSETUP_DRIVE_C=IMAGE\[@N\]" <("$VLMSETUP_BIN" --help)'
check 'grep -q "VLMSETUP_JOBS=N " <("$VLMSETUP_BIN" --help)'
# --help is read before the DOS switches, which keep their meaning: a second argument that is
# no long option still asks for the configuration table.
"$VLMSETUP_BIN" --help x >"$WORK/out" 2>&1 </dev/null; status=$?
check '[ $status = 0 ] && grep -q "^usage: vlmsetup" "$WORK/out"'
"$VLMSETUP_BIN" /b x >"$WORK/out" 2>&1 </dev/null; status=$?
check '[ $status = 1 ] && grep -q "^Configuration:" "$WORK/out"'
# A long option the installer does not know is a usage error wherever it stands: one line
# naming it, where to read the usage, status 2, and no installation started (nothing on
# standard output, no terminal needed). After a lone "--" the words are DOS switches again.
for args in "--frob" "/b --frob" "--verbose /m" "--help=yes"; do
    # shellcheck disable=SC2086
    (cd "$WORK" && env -u VLMSETUP_SCRIPT "$VLMSETUP_BIN" $args >"$WORK/out" 2>"$WORK/err" </dev/null)
    status=$?
    word=$(printf '%s\n' $args | grep -m1 '^--')
    check '[ $status = 2 ] && [ ! -s "$WORK/out" ] # $args'
    check '[ "$(cat "$WORK/err")" = "vlmsetup: unrecognized option '"'"'$word'"'"'
Try '"'"'vlmsetup --help'"'"'." ] # $args'
done
"$VLMSETUP_BIN" /b --help >"$WORK/out" 2>&1 </dev/null; status=$?
check '[ $status = 0 ] && grep -q "^usage: vlmsetup" "$WORK/out"'
"$VLMSETUP_BIN" -- --frob >"$WORK/out" 2>&1 </dev/null; status=$?
check '[ $status = 1 ] && grep -q "^Configuration:" "$WORK/out"'

# No terminal: a new session has no controlling terminal, and standard input is no terminal
# either; the message says what was tried.
if command -v setsid >/dev/null; then
    (cd "$WORK" && env -u VLMSETUP_SCRIPT setsid -w "$VLMSETUP_BIN" </dev/null >"$WORK/out" 2>"$WORK/err")
    status=$?
    check '[ $status = 1 ] && grep -q "no terminal to run in" "$WORK/err" && grep -q "VLMSETUP_SCRIPT=FILE" "$WORK/err"'
    check 'grep -qF "(/dev/tty: No such device or address; standard input is not a terminal)" "$WORK/err"'
fi

# cmake --install into a scratch prefix.
cmake --install "$build" --prefix "$WORK/prefix" >"$WORK/out" 2>&1 || fail "cmake --install"
check '[ -x "$WORK/prefix/bin/vlmsetup" ] && [ -x "$WORK/prefix/bin/vlmpack" ]'
man1="$WORK/prefix/share/man/man1"
check '[ -f "$man1/vlmsetup.1" ] && [ -f "$man1/vlmpack.1" ]'
check '"$WORK/prefix/bin/vlmpack" --version | grep -q "^vlmpack "'
# The documents the manual pages point to, beside each other.
for doc in README.md MANIFEST.md vlmpack-build.md script-driver.md; do
    check '[ -s "$WORK/prefix/share/doc/vlmsetup/$doc" ] # $doc'
done

command -v man >/dev/null || { echo "man not installed: the pages were not rendered"; exit 77; }
render() { MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$1" 2>"$WORK/warn"; }
render "$man1/vlmsetup.1" >"$WORK/vlmsetup.txt"
check '[ ! -s "$WORK/warn" ] && [ $(awk "length > 80" "$WORK/vlmsetup.txt" | wc -l) = 0 ]'
for text in "^NAME" "^SYNOPSIS" "^OPTIONS" "^ENVIRONMENT" "^KEYS" "^EXIT STATUS" \
    "VLMSETUP_DRIVE_L=DIR" "VLMSETUP_DRIVE_SIZE_L=BYTES" "VLMSETUP_SCRIPT=FILE" \
    "VLMSETUP_SCREEN_LOG=FILE" "VLMSETUP_JOBS=N" "TEMP, TMP" "PATH" "INIT" "F12" "/b" "/m" "/\?" \
    "--help" "--version" "floppy image" "VLMSETUP_DRIVE_C=IMAGE\[@N\]" "vlmsetup-work"; do
    check 'grep -q -- "$text" "$WORK/vlmsetup.txt"'
done
render "$man1/vlmpack.1" >"$WORK/vlmpack.txt"
check '[ ! -s "$WORK/warn" ] && [ $(awk "length > 80" "$WORK/vlmpack.txt" | wc -l) = 0 ]'
for text in "^COMMANDS" "^OPTIONS" "^MANIFEST" "^FILES" "^EXIT STATUS" "\[--force\] MANIFEST OUTDIR" \
    "--fast|--best" "--images=SIZE" "--allow-incomplete" "-q, --quiet" "-v, --verbose" \
    "-f, --force" "-j N, --jobs=N" "SOURCE_DATE_EPOCH" "list ARCHIVE|IMAGE" "test \[-j N\] DISK" "extract \[--force\] \[-j N\] ARCHIVE|IMAGE DIR" \
    "source DIR" "version N" "time T" "disk N" "notice TEXT" "readme" "archive NAME number N" \
    "member HOST" "share/doc/vlmsetup/MANIFEST.md" "progress"; do
    check 'grep -q -- "$text" "$WORK/vlmpack.txt"'
done
exit $failed
