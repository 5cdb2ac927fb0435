#!/usr/bin/env bash
# The conventions of a Unix command: --help and --version of both programs (exit status 0,
# the DOS switches untouched), the installer without a terminal says how to run it, and
# cmake --install puts both programs and their manual pages in place, which render with
# man -l.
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
# --help is read before the DOS switches, which keep their meaning: a second argument still
# asks for the configuration table.
"$VLMSETUP_BIN" --help x >"$WORK/out" 2>&1 </dev/null; status=$?
check '[ $status = 0 ] && grep -q "^usage: vlmsetup" "$WORK/out"'
"$VLMSETUP_BIN" /b x >"$WORK/out" 2>&1 </dev/null; status=$?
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

command -v man >/dev/null || { echo "man not installed: the pages were not rendered"; exit 77; }
render() { MANWIDTH=80 MANPAGER=cat PAGER=cat man --warnings -l "$1" 2>"$WORK/warn"; }
render "$man1/vlmsetup.1" >"$WORK/vlmsetup.txt"
check '[ ! -s "$WORK/warn" ] && [ $(awk "length > 80" "$WORK/vlmsetup.txt" | wc -l) = 0 ]'
for text in "^NAME" "^SYNOPSIS" "^OPTIONS" "^ENVIRONMENT" "^KEYS" "^EXIT STATUS" \
    "VLMSETUP_DRIVE_L=DIR" "VLMSETUP_DRIVE_SIZE_L=BYTES" "VLMSETUP_SCRIPT=FILE" \
    "VLMSETUP_SCREEN_LOG=FILE" "TEMP, TMP" "PATH" "INIT" "F12" "/b" "/m" "/\?" "--help" \
    "--version" "floppy image"; do
    check 'grep -q -- "$text" "$WORK/vlmsetup.txt"'
done
render "$man1/vlmpack.1" >"$WORK/vlmpack.txt"
check '[ ! -s "$WORK/warn" ] && [ $(awk "length > 80" "$WORK/vlmpack.txt" | wc -l) = 0 ]'
for text in "^COMMANDS" "^MANIFEST" "^EXIT STATUS" "\[--images SIZE\] MANIFEST OUTDIR" \
    "--fast|--best" "list ARCHIVE|IMAGE" "test DISK" "extract ARCHIVE DIR" "source DIR" "version N" "time T" \
    "disk N" "notice TEXT" "readme" "archive NAME number N" "member HOST"; do
    check 'grep -q -- "$text" "$WORK/vlmpack.txt"'
done
exit $failed
