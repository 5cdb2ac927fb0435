# A failed expectation, or a script that ends while the program waits, ends the run with
# status 2, the script line and the reason on standard error and a snapshot in the screen
# log; the snapshots have the screen log's format.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup

# run SCRIPT-TEXT: runs the key test stage on it; the status in $status.
run() {
    printf '%s\n' "$1" >"$WORK/script"
    rm -f "$WORK/log"
    run_stage keys
    status=$?
}

# check_snapshot NAME: the log holds exactly one snapshot of that name, well formed.
check_snapshot() {
    local name=$1
    [ "$(grep -c -- '^--- .* ---$' "$WORK/log")" = 2 ] || fail "$name: not one snapshot in the log"
    [ "$(sed -n 1p "$WORK/log")" = "--- $name ---" ] || fail "snapshot name: $(sed -n 1p "$WORK/log")"
    [ "$(sed -n 27p "$WORK/log")" = "--- attributes ---" ] || fail "$name: no attribute header"
    [ "$(wc -l <"$WORK/log")" = 52 ] || fail "$name: $(wc -l <"$WORK/log") lines"
    sed -n 2,26p "$WORK/log" | while IFS= read -r line; do
        [ "${#line}" = 80 ] || fail "$name: a screen row of ${#line} characters"
    done || exit 1
    sed -n 28,52p "$WORK/log" | grep -vqE '^[0-9A-F]{160}$' && fail "$name: a bad attribute row"
    [ "$(sed -n 2p "$WORK/log")" = "  VLMSETUP key test$(printf '%61s' '')" ] ||
        fail "$name: title row \"$(sed -n 2p "$WORK/log")\""
    local box
    box=$(sed -n 4p "$WORK/log")
    [ "${box:0:5}" = "  ╔══" ] || fail "$name: box row \"$box\""
    [ "$(sed -n 28p "$WORK/log")" = "$(printf '1F%.0s' $(seq 80))" ] || fail "$name: title attributes"
}

# cases: script, failing line number, words of the reason
run 'expect VLMSETUP key test
expect Not on this screen
key q'
[ "$status" = 2 ] || fail "expect: status $status"
grep -qF 'script line 2: expect Not on this screen: "Not on this screen" is not on the screen' \
    "$WORK/err" || fail "expect: message"
check_snapshot "line 2"

run 'key a
expect-at 13 6 key 1E62'
[ "$status" = 2 ] || fail "expect-at: status $status"
grep -qF 'script line 2: expect-at 13 6 key 1E62: row 13 column 6 shows "key 1E61"' "$WORK/err" ||
    fail "expect-at: message"
check_snapshot "line 2"

run '

expect-attr 0 0 1E'
[ "$status" = 2 ] || fail "expect-attr: status $status"
grep -qF 'script line 3: expect-attr 0 0 1E: the attribute at row 0 column 0 is 1F' "$WORK/err" ||
    fail "expect-attr: message"
check_snapshot "line 3"

# The script ends while the program waits for input.
run 'key a'
[ "$status" = 2 ] || fail "exhausted: status $status"
grep -qF 'the program waits for input and the script has ended' "$WORK/err" || fail "exhausted: message"
check_snapshot "end of script"

# snapshot lines append to the log, named or by line number.
run 'snapshot
snapshot the keys
key q'
[ "$status" = 0 ] || fail "snapshots: status $status"
[ "$(grep -c -- '^--- line 1 ---$' "$WORK/log")" = 1 ] || fail "default snapshot name"
[ "$(grep -c -- '^--- the keys ---$' "$WORK/log")" = 1 ] || fail "named snapshot"
[ "$(wc -l <"$WORK/log")" = 104 ] || fail "two snapshots: $(wc -l <"$WORK/log") lines"

# A line the driver cannot read stops the run before it starts.
run 'key Enter
click 3 x'
[ "$status" = 2 ] || fail "bad line: status $status"
grep -qF 'script line 2: click 3 x:' "$WORK/err" || fail "bad line: message"

echo "script_failures: status 2, messages and snapshots as expected"
