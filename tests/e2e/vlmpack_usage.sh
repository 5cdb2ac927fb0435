#!/usr/bin/env bash
# vlmpack's command line by the GNU conventions: every usage error says in one line what was
# wrong, then where to read the usage, with exit status 2, nothing on standard output and
# nothing made; options go anywhere among the operands, as --name=value or --name value,
# short ones alone or together (a value joined to its letter or the next word: -j4, -j 4),
# and '--' ends them; --quiet and --verbose; an error from the
# system gives the system's reason.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack

mkdir -p "$WORK/run/files"
printf 'hello\n' >"$WORK/run/files/a.txt"
printf 'source files\ndisk 1\narchive A.VLM number 1 mask 0x4\n  member a.txt A.TXT\n' >"$WORK/run/m.manifest"
printf 'x' >"$WORK/run/a.vlm"
ls -A "$WORK/run" >"$WORK/before"

# ARGUMENTS|REASON: the arguments split at blanks.
while IFS='|' read -r args reason; do
    [ -z "$args$reason" ] && continue
    # shellcheck disable=SC2086
    (cd "$WORK/run" && "$bin" $args >"$WORK/out" 2>"$WORK/err" </dev/null); status=$?
    expected=$(printf 'vlmpack: %s\nTry '"'"'vlmpack --help'"'"'.' "$reason")
    if [ $status != 2 ] || [ -s "$WORK/out" ] || [ "$(cat "$WORK/err")" != "$expected" ]; then
        echo "FAILED: vlmpack $args gave status $status, standard output [$(cat "$WORK/out")]" \
            "and standard error:"
        cat "$WORK/err"
        failed=1
    fi
    ls -A "$WORK/run" | cmp -s - "$WORK/before" || { echo "FAILED: vlmpack $args made something"; failed=1; }
done <<'CASES'
|missing command
frob|unknown command 'frob'
BUILD m.manifest out|unknown command 'BUILD'
--frob|unrecognized option '--frob'
build --frob m.manifest out|unrecognized option '--frob'
build --force=yes m.manifest out|option '--force' doesn't allow an argument
build --bes m.manifest out|unrecognized option '--bes'
-x|invalid option -- 'x'
build -qx m.manifest out|invalid option -- 'x'
build m.manifest out --images|option '--images' requires an argument
build --images=1000 m.manifest out|1000 is no floppy image size (360, 720, 1200, 1440 or 2880)
build --images 1000 m.manifest out|1000 is no floppy image size (360, 720, 1200, 1440 or 2880)
build --images= m.manifest out| is no floppy image size (360, 720, 1200, 1440 or 2880)
list --best a.vlm|option '--best' does not go with the list command
test --force a.vlm|option '--force' does not go with the test command
list -f a.vlm|option '-f' does not go with the list command
extract --allow-incomplete a.vlm x|option '--allow-incomplete' does not go with the extract command
build -j 0 m.manifest out|0 is no job count (1 to 256)
build --jobs=0 m.manifest out|0 is no job count (1 to 256)
build -j257 m.manifest out|257 is no job count (1 to 256)
build --jobs x m.manifest out|x is no job count (1 to 256)
build -j 4x m.manifest out|4x is no job count (1 to 256)
build -j -1 m.manifest out|-1 is no job count (1 to 256)
build -j +2 m.manifest out|+2 is no job count (1 to 256)
build --jobs= m.manifest out| is no job count (1 to 256)
build m.manifest out -j|option requires an argument -- 'j'
build m.manifest out -qj|option requires an argument -- 'j'
build m.manifest out --jobs|option '--jobs' requires an argument
list -j 2 a.vlm|option '-j' does not go with the list command
test --jobs=0 a.vlm|0 is no job count (1 to 256)
extract -j257 a.vlm x|257 is no job count (1 to 256)
build --best --fast m.manifest out|--fast and --best cannot be used together
build m.manifest --fast out --best|--fast and --best cannot be used together
-q -v list a.vlm|--quiet and --verbose cannot be used together
list a.vlm -qv|--quiet and --verbose cannot be used together
build|missing MANIFEST
build m.manifest|missing OUTDIR
-- build m.manifest|missing OUTDIR
build m.manifest out extra|extra operand 'extra'
list|missing ARCHIVE or IMAGE
list a.vlm b.vlm|extra operand 'b.vlm'
test|missing ARCHIVE or DISK
extract|missing ARCHIVE or IMAGE
extract a.vlm|missing DIR
extract a.vlm x y|extra operand 'y'
build m.manifest out -- --best|extra operand '--best'
CASES

# Help and version, short and long, wherever they stand.
for args in "--help" "-h" "help" "build --help" "list a.vlm -h" "-qh"; do
    # shellcheck disable=SC2086
    "$bin" $args >"$WORK/out" 2>"$WORK/err"; status=$?
    check '[ $status = 0 ] && grep -q "^usage: vlmpack build" "$WORK/out" && [ ! -s "$WORK/err" ] # $args'
done
for args in "--version" "-V" "test -V"; do
    # shellcheck disable=SC2086
    "$bin" $args >"$WORK/out" 2>"$WORK/err"; status=$?
    check '[ $status = 0 ] && grep -Eqx "vlmpack [0-9]+\.[0-9]+\.[0-9]+" "$WORK/out" # $args'
done
check '"$bin" --help | grep -q -- "--allow-incomplete" && "$bin" --help | grep -q -- "-q, --quiet"'
check '"$bin" --help | grep -q -- "-j, --jobs=N"'
check '"$bin" --help | grep -q -- "expand N members at once"'

# The same build written four ways: options before, among and after the operands, a value
# joined by '=' or given as the next word, short options together.
cd "$WORK/run" || exit 1
for way in "build --allow-incomplete --best m.manifest o1" \
    "build m.manifest --best o2 --allow-incomplete" \
    "--best build m.manifest o3 --allow-incomplete -q" \
    "build -qf --best --allow-incomplete -- m.manifest o4" \
    "build -qj3 --best m.manifest --jobs 2 o7 --allow-incomplete"; do
    # shellcheck disable=SC2086
    "$bin" $way >"$WORK/out" 2>"$WORK/err"; status=$?
    check '[ $status = 0 ] # $way'
done
check 'cmp -s o1/disk1/A.VLM o2/disk1/A.VLM && cmp -s o1/disk1/A.VLM o3/disk1/A.VLM && cmp -s o1/disk1/A.VLM o4/disk1/A.VLM'
check 'cmp -s o1/disk1/A.VLM o7/disk1/A.VLM'
check '[ ! -s "$WORK/out" ] # -q: nothing on standard output'
"$bin" build --allow-incomplete m.manifest o5 >"$WORK/out" 2>"$WORK/err"
check 'grep -qx "o5/disk1/A.VLM: 1 member, [0-9]* bytes" "$WORK/out" && grep -qx "o5: 1 disk, 1 archive, no images" "$WORK/out"'
check '! grep -q "1 members" "$WORK/out"'
"$bin" build -v --allow-incomplete m.manifest o6 >"$WORK/out" 2>"$WORK/err"
check 'grep -qx "  A.TXT: 6 bytes, record of [0-9]*" "$WORK/out" && grep -q "^disk 1, o6/disk1: 1 archive, " "$WORK/out"'
# A name that begins with '-' is an operand after '--'.
"$bin" build --allow-incomplete -- m.manifest -dash >/dev/null 2>"$WORK/err"; status=$?
check '[ $status = 0 ] && [ -f -dash/disk1/A.VLM ]'
"$bin" test -- -dash/disk1/A.VLM >"$WORK/out" 2>&1; status=$?
check '[ $status = 0 ] && grep -q "1 member, all sound" "$WORK/out"'
"$bin" -q test -dash/disk1/A.VLM >"$WORK/out" 2>&1; status=$?
check '[ $status = 2 ] && grep -q "invalid option -- .d." "$WORK/out"'

# Errors from the system name their reason.
"$bin" build nosuch.manifest out >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && [ "$(cat "$WORK/err")" = "vlmpack: cannot read the manifest nosuch.manifest: No such file or directory" ]'
"$bin" build files out >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && [ "$(cat "$WORK/err")" = "vlmpack: cannot read the manifest files: Is a directory" ]'
"$bin" test nosuch.vlm >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -qx "vlmpack: cannot open nosuch.vlm: No such file or directory" "$WORK/err"'
printf 'source files\ndisk 1\narchive A.VLM number 1 mask 0x4\n  member gone.txt A.TXT\n' >gone.manifest
"$bin" build gone.manifest out >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -qx "vlmpack: cannot read member file .*files/gone.txt (manifest line 4): No such file or directory" "$WORK/err"'
exit $failed
