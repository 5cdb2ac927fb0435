# Shared by the terminal tests: runs vlmsetup in a private tmux server and looks at its pane.
# Sourced, not run; the tests skip (exit 77) when tmux cannot be had.

set -u
# Characters, not bytes, in the checks of pane text.
export LC_ALL=C.UTF-8

if ! command -v tmux >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        apt-get install -y tmux >/dev/null 2>&1 || true
    fi
fi
if ! command -v tmux >/dev/null 2>&1; then
    echo "skipped: tmux is not installed (apt-get install tmux)"
    exit 77
fi
: "${VLMSETUP_BIN:?VLMSETUP_BIN must name the vlmsetup binary}"

unset TMUX # a private server, even when the tests run inside tmux
WORK=$(mktemp -d)
SOCKET="vlmsetup-test-$$"
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
    T kill-server >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# A terminal type with 256 colours that this machine's terminfo knows.
TERM256=tmux-256color
infocmp "$TERM256" >/dev/null 2>&1 || TERM256=xterm-256color

fail() {
    echo "FAIL: $*"
    echo "--- pane ---"
    T capture-pane -p -t main 2>/dev/null || true
    exit 1
}

# start COLS ROWS ENV...: runs the key test stage in a new session of that size. The
# wrapper records `stty -g` before and after, the program's pid and its exit status.
start() {
    local cols=$1 rows=$2
    shift 2
    cat >"$WORK/run.sh" <<SCRIPT
stty -g >"$WORK/before"
sh -c 'echo \$\$ >"$WORK/pid"; exec env $* VLMSETUP_TEST_STAGE=\${STAGE:-keys} "$VLMSETUP_BIN"'
echo \$? >"$WORK/status"
stty -g >"$WORK/after"
echo "AFTER-EXIT"
sleep 600
SCRIPT
    T new-session -d -s main -x "$cols" -y "$rows" "sh $WORK/run.sh"
}

pane() { T capture-pane -p -t main; }
pane_escapes() { T capture-pane -e -p -t main; }

# wait_for TEXT [SECONDS]: until the pane shows TEXT.
wait_for() {
    local text=$1 limit=${2:-10} i=0
    while [ $i -lt $((limit * 20)) ]; do
        if pane | grep -qF -- "$text"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    fail "the pane never showed \"$text\""
}

# wait_exit [SECONDS]: until the program has ended; prints its exit status.
wait_exit() {
    local limit=${1:-10} i=0
    while [ ! -s "$WORK/after" ] && [ $i -lt $((limit * 20)) ]; do
        sleep 0.05
        i=$((i + 1))
    done
    [ -s "$WORK/after" ] || fail "the program did not end"
    cat "$WORK/status"
}

program_pid() {
    local i=0
    while [ ! -s "$WORK/pid" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
    cat "$WORK/pid"
}

# The "last:" line of the key test stage.
last_event() { pane | sed -n '14p' | sed 's/^last: *//; s/ *$//'; }

# expect_last TEXT: the stage's last event becomes TEXT.
expect_last() {
    local want=$1 i=0
    while [ $i -lt 100 ]; do
        [ "$(last_event)" = "$want" ] && return 0
        sleep 0.02
        i=$((i + 1))
    done
    fail "last event is \"$(last_event)\", expected \"$want\""
}
