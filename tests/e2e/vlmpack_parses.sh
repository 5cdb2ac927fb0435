#!/usr/bin/env bash
# vlmpack build with its default parse, --fast and --best: every archive checks with
# vlmpack test, and the step-by-step baseline decoder expands every member to its file.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
baseline=${BASELINE_EXTRACT_BIN:-}
[ -n "$baseline" ] && [ -x "$baseline" ] || { echo "baseline_extract not built"; exit 77; }

# Files of many kinds, and sizes around the lookahead and the window.
f=$WORK/files
mkdir -p "$f"
: >"$f/empty"
printf 'x' >"$f/one"
head -c 100000 /dev/zero >"$f/zeros"
head -c 30000 /dev/urandom >"$f/random"
head -c 4096 /dev/urandom >"$f/unit" && cat "$f/unit" "$f/unit" "$f/unit" >"$f/window.rep" && rm "$f/unit"
for i in $(seq 1 4000); do echo "line $i: the installer expands every member of an archive"; done >"$f/text"
for n in 59 60 61 4095 4096 4097 4352 4413; do head -c $n "$f/text" >"$f/text.$n"; done
cat "$f/text" "$f/random" "$f/text" >"$f/mixed"

members=()
{
    echo "source files"
    echo "time 1992-01-01"
    echo "disk 1"
    echo "archive all.vlm number 1"
    for p in "$f"/*; do
        name=$(basename "$p")
        members+=("$name")
        # Member names are 8.3 DOS names; the host files' names (text.4095) need not be.
        echo "  member $name F${#members[@]}.DAT"
    done
} >"$WORK/manifest"

for parse in default --fast --best; do
    opt=$parse && [ "$parse" = default ] && opt=
    out=$WORK/out$parse
    "$bin" build --allow-incomplete $opt "$WORK/manifest" "$out" >"$WORK/log" 2>&1; status=$?
    check "[ $status = 0 ] # $parse"
    "$bin" test "$out/disk1/all.vlm" >/dev/null; status=$?
    check "[ $status = 0 ] # test $parse"
    mkdir -p "$WORK/x$parse"
    "$baseline" "$out/disk1/all.vlm" "$WORK/x$parse" >"$WORK/list$parse"; status=$?
    check "[ $status = 0 ] # baseline $parse"
    # The members come in the order of the manifest.
    i=0
    for name in "${members[@]}"; do
        i=$((i + 1))
        check "cmp -s '$f/$name' '$WORK/x$parse/$i' # $name $parse"
    done
done

# The default is one of the two parses, and the options are refused when unknown.
check 'cmp -s "$WORK/outdefault/disk1/all.vlm" "$WORK/out--fast/disk1/all.vlm" || cmp -s "$WORK/outdefault/disk1/all.vlm" "$WORK/out--best/disk1/all.vlm"'
"$bin" build --smallest "$WORK/manifest" "$WORK/outbad" >"$WORK/log" 2>&1; status=$?
check '[ $status = 2 ] && grep -q "^vlmpack: unrecognized option .--smallest.$" "$WORK/log" && [ ! -e "$WORK/outbad" ]'

# An archive that cannot be finished (its second member is missing) is not left behind: the
# build stops before it writes anything.
printf 'source files\ndisk 1\narchive part.vlm number 2\n  member text\n  member missing\n' \
    >"$WORK/broken.manifest"
"$bin" build --best "$WORK/broken.manifest" "$WORK/outbroken" >"$WORK/log" 2>&1; status=$?
check '[ $status = 1 ] && grep -q "cannot read member file" "$WORK/log"'
check '[ ! -e "$WORK/outbroken/disk1/part.vlm" ] && [ ! -e "$WORK/outbroken" ]'

exit $failed
